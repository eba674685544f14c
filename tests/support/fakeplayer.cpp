#include "fakeplayer.h"

namespace qvpvr::test {

FakePlayer::FakePlayer(PlayerRole role, QWidget *parent) : role(role), m_widget(new QWidget(parent))
{
    m_widget->setObjectName(role == PlayerRole::Full ? QStringLiteral("WindowsMediaPlayer1")
                                                     : QStringLiteral("WindowsMediaPlayer2"));
}

FakePlayer::~FakePlayer() = default; // the widget belongs to the window it was placed in

void FakePlayer::setUrl(const QString &path)
{
    calls.append(QStringLiteral("url ") + path);
    openedUrl = path;
    position = 0;
    state = path.isEmpty() ? PlayState::Undefined : PlayState::Transitioning;
}

void FakePlayer::close()
{
    calls.append(QStringLiteral("close"));
    openedUrl.clear();
    position = 0;
    length = 0;
    state = PlayState::Undefined;
}

void FakePlayer::play()
{
    calls.append(QStringLiteral("play"));
    if (!openedUrl.isEmpty())
        state = PlayState::Playing;
}

void FakePlayer::pause()
{
    calls.append(QStringLiteral("pause"));
    if (!openedUrl.isEmpty())
        state = PlayState::Paused;
}

void FakePlayer::stop()
{
    calls.append(QStringLiteral("stop"));
    if (!openedUrl.isEmpty())
        state = PlayState::Stopped;
    position = 0;
}

void FakePlayer::setCurrentPosition(double seconds)
{
    seeks.append(seconds);
    position = seconds;
}

void FakePlayer::load(double seconds)
{
    length = seconds;
    state = PlayState::Playing;
    Q_EMIT MediaChange();
}

FakePlayer *FakePlayers::last(PlayerRole role) const
{
    for (auto it = made.crbegin(); it != made.crend(); ++it)
        if ((*it)->role == role)
            return *it;
    return nullptr;
}

PlayerFactory FakePlayers::factory()
{
    return [this](PlayerRole role, QWidget *parent) {
        auto player = std::make_unique<FakePlayer>(role, parent);
        made.append(player.get());
        return player;
    };
}

} // namespace qvpvr::test
