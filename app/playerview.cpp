// The player view and the quick preview of Library mode. The player view PictureMedia holds the
// media menu ListMedia (play, pause or resume, stop, mute, full screen, back), the full player
// WindowsMediaPlayer1 and the two image buttons Image10 and Image11. The quick preview Picture3
// holds WindowsMediaPlayer2 over the library list, with its position bar HScroll1 and the
// right-click menu libpre. Both players come from Services::makePlayer; without one, the library
// stays, its preview entries say that playback is not installed and a play says why.
#include "qvpvrsched.h"

#include "remotekeys.h"

#include "artwork.h"
#include "enterkey.h"
#include "twips.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QTreeView>

#include <cmath>

using namespace qvpvr;

namespace {

// Sizes of the player view, in twips.
constexpr int ViewWidth = 9355;
constexpr int ViewHeight = 4750;
constexpr int PlayerRight = 9345; // WindowsMediaPlayer1 is this wide less the media menu's width
constexpr int MediaMenuWidth = 1380;

// The preview over the lower right of the library list, its position bar under it.
const QRect PreviewRect = twipsRect(5460, 660, 3780, 2160);
const QRect BarRect = twipsRect(5460, 2820, 3780, 240);

constexpr int SkipSeconds = 30;
constexpr int SeekThreshold = 20; // a bar value further than this from the position seeks

// Forwards one kind of event of a widget to a handler.
class EventTap : public QObject
{
public:
    using Handler = std::function<bool(QEvent *)>;
    static void install(QObject *target, Handler handler)
    {
        target->installEventFilter(new EventTap(target, std::move(handler)));
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override { return m_handler(event); }

private:
    EventTap(QObject *parent, Handler handler) : QObject(parent), m_handler(std::move(handler)) {}
    Handler m_handler;
};

// A position the player can take: not before the start, not after the end once the length is known.
double clampPosition(const Player &player, double seconds)
{
    seconds = std::max(0.0, seconds);
    const double length = player.duration();
    return length > 0 ? std::min(seconds, length) : seconds;
}

int wholeSeconds(double seconds)
{
    return int(std::lround(seconds));
}

// Nothing to show on full screen: no file open, or stopped.
bool idle(const Player &player)
{
    const PlayState state = player.playState();
    return state == PlayState::Stopped || state == PlayState::Undefined;
}

} // namespace

void qvpvrsched::buildPlayerView()
{
    // The player view covers the lists and the side menu, under the title band.
    PictureMedia->setGeometry(twipsRect(8, 600, ViewWidth, ViewHeight));
    ListMedia->setGeometry(twipsRect(0, 120, MediaMenuWidth, 3000));
    ListMedia->setFlow(QListView::TopToBottom);
    ListMedia->setWrapping(true);
    // Enter runs the item, as a click does (ListMedia_KeyPress).
    EnterKey::onEnter(ListMedia, [this] { m_guard.run([this] { ListMedia_Click(); }); });
    connect(ListMedia, &QListWidget::itemClicked, this, m_guard([this](QListWidgetItem *item) {
                ListMedia_ItemClick(item);
                ListMedia_Click();
            }));
    // Moving through the icons with the remote's arrows marks the item as a click does.
    connect(ListMedia, &QListWidget::currentItemChanged, this,
            m_guard([this](QListWidgetItem *item, QListWidgetItem *) {
                if (item)
                    ListMedia_ItemClick(item);
            }));
    // Left and Right are the volume here; Back or the last item lead out.
    qvpvr::remotekeys::keepArrows(ListMedia);
    EventTap::install(ListMedia, [this](QEvent *event) {
        if (event->type() != QEvent::KeyPress)
            return false;
        bool taken = false;
        m_guard.run([&] { taken = ListMedia_KeyDown(static_cast<QKeyEvent *>(event)->key()); });
        return taken;
    });

    const auto imageButton = [this](const char *name, const QIcon &icon, const QRect &geometry, const QString &tip) {
        auto *label = new QLabel(PictureMedia);
        label->setObjectName(QLatin1String(name));
        label->setGeometry(geometry);
        label->setPixmap(icon.pixmap(geometry.size()));
        label->setToolTip(tip);
        label->setAccessibleName(tip);
        label->setCursor(Qt::PointingHandCursor);
        return label;
    };
    Image10 = imageButton("Image10", artwork::mediaIcon(6, false), twipsRect(120, 3360, 480, 480),
                          QStringLiteral("Return to Library"));
    Image11 = imageButton("Image11", artwork::mediaIcon(5, false), twipsRect(720, 3360, 480, 480),
                          QStringLiteral("Play Video in Full Screen"));
    EventTap::install(Image10, [this](QEvent *event) {
        if (event->type() == QEvent::MouseButtonRelease
            && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            m_guard.run([this] { Image10_Click(); });
        return false;
    });
    EventTap::install(Image11, [this](QEvent *event) {
        if (event->type() == QEvent::MouseButtonRelease
            && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            m_guard.run([this] { Image11_Click(); });
        return false;
    });

    Picture3 = new QWidget(this);
    Picture3->setObjectName(QStringLiteral("Picture3"));
    Picture3->setAccessibleName(QStringLiteral("Quick Preview"));
    Picture3->setGeometry(PreviewRect);
    QPalette black = Picture3->palette();
    black.setColor(QPalette::Window, Qt::black);
    Picture3->setPalette(black);
    Picture3->setAutoFillBackground(true);
    Picture3->hide();
    HScroll1 = new QScrollBar(Qt::Horizontal, this);
    HScroll1->setObjectName(QStringLiteral("HScroll1"));
    HScroll1->setAccessibleName(QStringLiteral("Preview position"));
    HScroll1->setGeometry(BarRect);
    HScroll1->setRange(0, 0);
    HScroll1->setSingleStep(SkipSeconds); // every step of the arrows and the track is over the threshold
    HScroll1->setPageStep(300);
    HScroll1->hide();
    connect(HScroll1, &QScrollBar::valueChanged, this, m_guard(this, &qvpvrsched::HScroll1_Change));

    libpre = new QMenu(this);
    libpre->setObjectName(QStringLiteral("libpre"));
    const auto entry = [this](const char *name, const QString &text, void (qvpvrsched::*handler)()) {
        QAction *action = libpre->addAction(text);
        action->setObjectName(QLatin1String(name));
        if (handler)
            connect(action, &QAction::triggered, this, m_guard(this, handler));
    };
    entry("libpreview", QStringLiteral("Quick Preview"), &qvpvrsched::libpreview_Click);
    libpre->addSeparator();
    entry("libskipprev", QStringLiteral("Forward 30 seconds"), &qvpvrsched::libskipprev_Click);
    entry("libprevprev", QStringLiteral("Previous 30 seconds"), &qvpvrsched::libprevprev_Click);
    entry("libstopprev", QStringLiteral("Stop Preview"), &qvpvrsched::libstopprev_Click);
    libpre->addSeparator();
    entry("can2", QStringLiteral("Cancel"), nullptr); // closes the menu, nothing more

    EventTap::install(ListLibrary->viewport(), [this](QEvent *event) {
        if (event->type() == QEvent::MouseButtonRelease) {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            m_guard.run([&] { ListLibrary_MouseUp(mouse->button(), mouse->globalPosition().toPoint()); });
        }
        return false;
    });
}

Player *qvpvrsched::player1()
{
    if (!m_player1 && m_services.makePlayer) {
        m_player1 = m_services.makePlayer(PlayerRole::Full, PictureMedia);
        if (!m_player1)
            return nullptr;
        QWidget *picture = m_player1->widget();
        picture->setGeometry(twipsRect(MediaMenuWidth, 0, PlayerRight - MediaMenuWidth, ViewHeight));
        picture->show();
        Player *p = m_player1.get();
        connect(p, &Player::MouseDown, this,
                m_guard([this](Qt::MouseButton button, QPoint at) { WindowsMediaPlayer1_MouseDown(button, at); }));
        // In full screen the player's own window has the keyboard: the media menu's keys go on
        // working there. Escape stays the player's (it leaves full screen), and so does Back.
        EventTap::install(picture, [this](QEvent *event) {
            if (event->type() != QEvent::KeyPress || !m_player1 || !m_player1->fullScreen())
                return false;
            const auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_Escape)
                return false;
            if (key->key() == Qt::Key_Back) {
                m_player1->setFullScreen(false);
                ListMedia->setFocus();
                return true;
            }
            QKeyEvent same(QEvent::KeyPress, key->key(), key->modifiers(), key->text(), key->isAutoRepeat());
            QCoreApplication::sendEvent(ListMedia, &same);
            return true;
        });
        // Queued: the message waits until the player has finished with the file.
        connect(p, &Player::MediaError, this, [this, p](const QString &reason) { reportUnplayable(p, reason); });
    }
    return m_player1.get();
}

Player *qvpvrsched::player2()
{
    if (!m_player2 && m_services.makePlayer) {
        m_player2 = m_services.makePlayer(PlayerRole::Preview, Picture3);
        if (!m_player2)
            return nullptr;
        m_player2->widget()->setGeometry(QRect(QPoint(0, 0), Picture3->size()));
        m_player2->widget()->show(); // made after Picture3 was shown: it is not shown with it
        Player *p = m_player2.get();
        connect(p, &Player::MediaChange, this, m_guard(this, &qvpvrsched::WindowsMediaPlayer2_MediaChange));
        connect(p, &Player::Click, this, m_guard(this, &qvpvrsched::WindowsMediaPlayer2_Click));
        connect(p, &Player::DoubleClick, this, m_guard(this, &qvpvrsched::WindowsMediaPlayer2_DoubleClick));
        connect(p, &Player::MediaError, this, [this, p](const QString &reason) { reportUnplayable(p, reason); });
    }
    return m_player2.get();
}

QString qvpvrsched::videoPath(const QString &fileName) const
{
    return QDir(libraryFolder()).filePath(fileName);
}

void qvpvrsched::preparePlayers()
{
    player1();
    player2();
}

QString qvpvrsched::playbackMissing() const
{
    if (!m_services.makePlayer)
        return QStringLiteral("Playback is not installed.");
    return m_services.playerProblem ? m_services.playerProblem() : QString();
}

bool qvpvrsched::tellPlaybackMissing()
{
    const QString problem = playbackMissing();
    if (problem.isEmpty())
        return false;
    m_services.prompter->message(problem, MsgStyle::Exclamation, programTitle());
    return true;
}

void qvpvrsched::playVideo(const QString &path)
{
    Player *p = player1();
    if (!p && tellPlaybackMissing())
        return; // the library stays
    showPlayerView();
    if (p)
        p->setUrl(path); // playback starts by itself
}

void qvpvrsched::showPlayerView()
{
    if (Player *p = player1(); p && !p->fullScreen())
        p->widget()->setGeometry(twipsRect(MediaMenuWidth, 0, PlayerRight - MediaMenuWidth, ViewHeight));
    PictureMedia->setGeometry(twipsRect(8, 600, ViewWidth, ViewHeight));
    PictureMedia->show();
    PictureMedia->raise();
    PictureMedia->repaint();
    ListLibrary->hide();
    ListView2->hide();
    TxtLibPath->hide();
    CmdChgPath->hide();
    // The media menu takes the remote control's keys.
    ListMedia->setFocus();
}

void qvpvrsched::ListLibrary_MouseUp(Qt::MouseButton button, const QPoint &globalPosition)
{
    if (button != Qt::RightButton || ListLibrary->model()->rowCount() == 0)
        return;
    // Without a player the preview's entries say so instead of doing nothing.
    const bool playable = playbackMissing().isEmpty();
    for (const char *name : {"libpreview", "libskipprev", "libprevprev", "libstopprev"})
        libpre->findChild<QAction *>(QLatin1String(name))->setEnabled(playable);
    libpre->findChild<QAction *>(QStringLiteral("libpreview"))
        ->setText(playable ? QStringLiteral("Quick Preview") : QStringLiteral("Quick Preview (playback is not installed)"));
    libpre->popup(globalPosition);
}

void qvpvrsched::libpreview_Click()
{
    if (ListLibrary->model()->rowCount() == 0)
        return;
    const QString file = selectedLibraryFile();
    if (file.isEmpty())
        return; // rows but none selected
    Player *p = player2();
    if (!p) {
        tellPlaybackMissing();
        return;
    }
    Picture3->show();
    Picture3->raise();
    p->widget()->move(0, 0);
    p->setUrl(videoPath(file)); // the preview starts by itself
    HScroll1->show();
    HScroll1->raise();
}

void qvpvrsched::libskipprev_Click()
{
    if (Player *p = m_player2.get(); p && !p->url().isEmpty())
        p->setCurrentPosition(clampPosition(*p, p->currentPosition() + SkipSeconds));
}

void qvpvrsched::libprevprev_Click()
{
    if (Player *p = m_player2.get(); p && !p->url().isEmpty())
        p->setCurrentPosition(clampPosition(*p, p->currentPosition() - SkipSeconds));
}

void qvpvrsched::libstopprev_Click()
{
    if (Player *p = m_player2.get()) {
        p->stop();
        p->close();
    }
    HScroll1->hide();
    Picture3->hide();
}

void qvpvrsched::WindowsMediaPlayer2_MediaChange()
{
    // The bar's range is a whole number of seconds; an int holds any recording's length.
    const QSignalBlocker quiet(HScroll1); // a new range is no move of the bar
    HScroll1->setMaximum(wholeSeconds(m_player2->duration()));
    HScroll1->setValue(0);
}

void qvpvrsched::previewTick()
{
    if (HScroll1->isHidden() || !m_player2)
        return;
    // A recording still being written grows: the bar grows with it.
    const int length = wholeSeconds(m_player2->duration());
    if (length > HScroll1->maximum()) {
        const QSignalBlocker quiet(HScroll1);
        HScroll1->setMaximum(length);
    }
    HScroll1->setValue(wholeSeconds(m_player2->currentPosition()));
}

void qvpvrsched::HScroll1_Change(int value)
{
    Player *p = m_player2.get();
    if (!p)
        return;
    const double difference = value - p->currentPosition();
    if (difference > SeekThreshold || difference < -SeekThreshold)
        p->setCurrentPosition(clampPosition(*p, value));
}

void qvpvrsched::WindowsMediaPlayer2_Click()
{
    Player *p = m_player2.get();
    if (p->playState() == PlayState::Paused)
        p->play();
    else
        p->pause();
}

void qvpvrsched::WindowsMediaPlayer2_DoubleClick()
{
    Player *preview = m_player2.get();
    if (!preview || preview->url().isEmpty())
        return;
    const int position = wholeSeconds(preview->currentPosition());
    Player *full = player1();
    if (!full)
        return;
    full->setUrl(preview->url());
    full->setCurrentPosition(position);
    libstopprev_Click();
    showPlayerView();
    // Once more: the first setting may be lost while the file is still opening.
    full->setCurrentPosition(position);
}

void qvpvrsched::ListMedia_ItemClick(QListWidgetItem *item)
{
    const int clicked = ListMedia->row(item) + 1;
    for (int i = 1; i <= ListMedia->count(); ++i)
        ListMedia->item(i - 1)->setIcon(artwork::mediaIcon(i, i == clicked));
    ListMedia->clearSelection();
}

void qvpvrsched::ListMedia_Click()
{
    if (QListWidgetItem *item = ListMedia->currentItem())
        runMediaItem(ListMedia->row(item) + 1);
}

void qvpvrsched::runMediaItem(int mediaItem)
{
    Player *p = player1();
    if (!p)
        return;
    switch (mediaItem) {
    case 1: p->play(); break;
    case 2:
        if (p->playState() == PlayState::Paused)
            p->play();
        else
            p->pause();
        break;
    case 3: p->stop(); break;
    case 4: p->setMute(!p->mute()); break;
    case 5:
        if (idle(*p))
            return; // nothing to show on the full screen
        p->setFullScreen(!p->fullScreen());
        ListMedia->setFocus();
        break;
    case 6: Image10_Click(); break;
    }
}

bool qvpvrsched::ListMedia_KeyDown(int keyCode)
{
    switch (keyCode) {
    case Qt::Key_Right:
    case Qt::Key_VolumeUp: stepVolume(5); return true;
    case Qt::Key_Left:
    case Qt::Key_VolumeDown: stepVolume(-5); return true;
    // Shift, as designed, and the remote's media keys do what the menu's items do.
    case Qt::Key_Shift:
    case Qt::Key_VolumeMute: runMediaItem(4); return true;
    case Qt::Key_MediaPlay: runMediaItem(1); return true;
    case Qt::Key_MediaStop: runMediaItem(3); return true;
    case Qt::Key_MediaTogglePlayPause: playOrPause(); return true;
    case Qt::Key_MediaPause:
        if (Player *p = player1())
            p->pause();
        return true;
    // Back (Escape) leaves the player for the library, as the menu's last item does.
    case Qt::Key_Escape:
    case Qt::Key_Back:
        Image10_Click();
        return true;
    case Qt::Key_Down:
    case Qt::Key_Up: {
        // Through the icons one by one, whatever the columns they stand in.
        const int step = keyCode == Qt::Key_Down ? 1 : -1;
        const int row = std::clamp(ListMedia->currentRow() + step, 0, ListMedia->count() - 1);
        ListMedia->setCurrentRow(row);
        return true;
    }
    default: return false;
    }
}

void qvpvrsched::stepVolume(int step)
{
    if (Player *p = player1())
        p->setVolume(std::clamp(p->volume() + step, 0, 100));
}

void qvpvrsched::playOrPause()
{
    if (Player *p = player1())
        p->playState() == PlayState::Playing ? p->pause() : p->play();
}

void qvpvrsched::Image10_Click()
{
    if (Player *p = m_player1.get()) {
        p->setFullScreen(false);
        p->close();
    }
    ListLibrary->show();
    PictureMedia->hide();
    ListView2->show();
    TxtLibPath->show();
    CmdChgPath->show();
    ListLibrary->setFocus();
}

void qvpvrsched::Image11_Click()
{
    Player *p = m_player1.get();
    if (!p || idle(*p))
        return; // as the media menu's full-screen item does
    m_services.prompter->message(QStringLiteral("Press Escape to return to normal mode"), MsgStyle::Information,
                                 programTitle());
    p->setFullScreen(true);
}

void qvpvrsched::WindowsMediaPlayer1_MouseDown(Qt::MouseButton button, const QPoint &globalPosition)
{
    // A press on a drag handle with the origin at the window's corner; the picture moves nothing.
    m_dragStart = QPoint(0, 0);
    if (button != Qt::RightButton)
        return;
    // The player's own menu: play or pause, then the media menu's stop, sound, full screen and back.
    if (!playmenu) {
        playmenu = new QMenu(this);
        playmenu->setObjectName(QStringLiteral("playmenu"));
        QAction *toggle = playmenu->addAction(artwork::mediaIcon(1, false), QStringLiteral("Play or pause"));
        toggle->setObjectName(QStringLiteral("playmenu1"));
        connect(toggle, &QAction::triggered, this, m_guard(this, &qvpvrsched::playOrPause));
        for (int item = 3; item <= 6; ++item) {
            QAction *action = playmenu->addAction(artwork::mediaIcon(item, false), mediaEntries().at(item - 1));
            action->setObjectName(QStringLiteral("playmenu%1").arg(item));
            connect(action, &QAction::triggered, this, m_guard([this, item] { runMediaItem(item); }));
        }
    }
    playmenu->popup(globalPosition);
}

void qvpvrsched::reportUnplayable(Player *player, const QString &reason)
{
    // The message waits until the player has finished with the file; by then another file may
    // be open, so the file is named now.
    const QString path = player->url();
    QTimer::singleShot(0, this, m_guard([this, player, path, reason] { unplayable(player, path, reason); }));
}

void qvpvrsched::unplayable(Player *player, const QString &path, const QString &reason)
{
    const QString file = QFileInfo(path).fileName();
    writeLog(QStringLiteral("player: %1 cannot be played: %2").arg(file, reason));
    m_services.prompter->message(QStringLiteral("The video %1 cannot be played: %2.")
                                     .arg(file.isEmpty() ? QStringLiteral("file") : file, reason),
                                 MsgStyle::Exclamation, programTitle());
    // Back where the list can be used, unless the user has gone on to another file meanwhile.
    if (player->url() != path)
        return;
    if (player == m_player1.get() && !PictureMedia->isHidden())
        Image10_Click();
    else if (player == m_player2.get())
        libstopprev_Click();
}
