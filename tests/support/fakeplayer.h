#pragma once
// A scripted double of the media player: it plays nothing, records what it is asked and lets the
// test set the position, duration and state and raise the player's events.
#include "player.h"

#include <QList>
#include <QWidget>

namespace qvpvr::test {

class FakePlayer : public Player
{
public:
    FakePlayer(PlayerRole role, QWidget *parent);
    ~FakePlayer() override;

    PlayerRole role;
    QString openedUrl;
    double position = 0; // seconds
    double length = 0;   // seconds
    PlayState state = PlayState::Undefined;
    int vol = 50;
    bool muted = false;
    bool full = false;
    QList<double> seeks; // every position written, in order
    QStringList calls;   // "play", "pause", "stop", "close", "url <path>"

    QWidget *widget() override { return m_widget; }
    void setUrl(const QString &path) override;
    QString url() const override { return openedUrl; }
    void close() override;
    void play() override;
    void pause() override;
    void stop() override;
    double currentPosition() const override { return position; }
    void setCurrentPosition(double seconds) override;
    double duration() const override { return length; }
    PlayState playState() const override { return state; }
    int volume() const override { return vol; }
    void setVolume(int volume) override { vol = volume; }
    bool mute() const override { return muted; }
    void setMute(bool mute) override { muted = mute; }
    bool fullScreen() const override { return full; }
    void setFullScreen(bool on) override { full = on; }

    // The file opened: duration known, MediaChange raised.
    void load(double seconds);

private:
    QWidget *m_widget;
};

// The players a window made through the factory, by role, last made last.
struct FakePlayers
{
    QList<FakePlayer *> made;
    FakePlayer *last(PlayerRole role) const;
    PlayerFactory factory();
};

} // namespace qvpvr::test
