// The player view and the quick preview with the real player (libmpv, null audio and video
// output) on clips the test makes with ffmpeg: a row played by double-click and by Enter, the
// 30-second skips landing on the second, the handover at 310.4 seconds continuing at 310, the
// full-screen item refused while stopped, and a file that is no video.
#include "clips.h"
#include "libraryfixture.h"
#include "mpvplayer.h"

#include <QImage>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>

using namespace qvpvr;
using namespace qvpvr::test;

namespace {

const QString kClip = QStringLiteral("Clip_0704_2004_2130_0001QV.mpg");     // 60 s, MPEG-2 program stream
const QString kLong = QStringLiteral("Long_0705_2004_2000_0006QV.avi");     // 320 s, one frame a second
const QString kBroken = QStringLiteral("Broken_0706_2004_2000_0030QV.mpg"); // a text

QString g_clips; // the clips, made once

struct MpvWindow : LibraryWindow
{
    QList<QPointer<Player>> made;

    explicit MpvWindow(bool showVideo = false)
    {
        for (const QString &name : {kClip, kLong})
            QFile::copy(QDir(g_clips).filePath(name), QDir(lib).filePath(name));
        put(kBroken, QByteArray("This is a shopping list, not a recording.\n").repeated(50));
        t.services.makePlayer = [this, showVideo](PlayerRole role, QWidget *parent) {
            auto player = makeMpvPlayer(role, parent, MpvSettings{showVideo, QStringLiteral("null")});
            made.append(player.get());
            return player;
        };
    }
    Player *player(PlayerRole role) const
    {
        for (auto it = made.crbegin(); it != made.crend(); ++it)
            if (*it
                && (*it)->widget()->objectName()
                       == (role == PlayerRole::Full ? QLatin1String("WindowsMediaPlayer1")
                                                    : QLatin1String("WindowsMediaPlayer2")))
                return *it;
        return nullptr;
    }
    QListWidget *media() const { return child<QListWidget>("ListMedia"); }
    QScrollBar *bar() const { return child<QScrollBar>("HScroll1"); }
    QMenu *menu() const { return child<QMenu>("libpre"); }
    QRect cell(const QString &file) const { return library()->visualRect(model()->index(rowOf(file), 0)); }
    void trigger(const char *entry) const
    {
        menu()->hide();
        menu()->findChild<QAction *>(QLatin1String(entry))->trigger();
    }
    void clickMedia(int item) const
    {
        QTest::mouseClick(media()->viewport(), Qt::LeftButton, {},
                          media()->visualItemRect(media()->item(item - 1)).center());
    }
    QWidget *picture(Player *p) const { return p->widget()->findChild<QWidget *>(QStringLiteral("picture")); }
    // Enter on the row of file, as the remote plays it; the player view's player.
    Player *enter(const QString &file) const
    {
        select(file);
        QTest::keyClick(library(), Qt::Key_Return);
        return player(PlayerRole::Full);
    }
};

bool near(double actual, double expected)
{
    return std::abs(actual - expected) <= 0.05;
}

} // namespace

class TestPlayerViewMpv : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase();
    void playsByDoubleClickAndEnter_data();
    void playsByDoubleClickAndEnter();
    void skipsLandOnTheSecond();
    void handoverContinuesAtTheRoundedPosition_data();
    void handoverContinuesAtTheRoundedPosition();
    void fullScreenItemWhileStopped();
    void fullScreenKeepsTheRemote();
    void rightClickMenuOnThePicture();
    void fileThatIsNoVideo();
    void previewAndPlayerShowTheirPicture_data();
    void previewAndPlayerShowTheirPicture();
    void screenshot();
};

void TestPlayerViewMpv::initTestCase()
{
    QVERIFY(m_dir.isValid());
    g_clips = m_dir.path();
    QVERIFY(makeMpegClip(m_dir.filePath(kClip), 60));
    QVERIFY(makeSparseClip(m_dir.filePath(kLong), 320));
}

void TestPlayerViewMpv::playsByDoubleClickAndEnter_data()
{
    QTest::addColumn<bool>("enter");
    QTest::newRow("double-click") << false;
    QTest::newRow("Enter") << true;
}

void TestPlayerViewMpv::playsByDoubleClickAndEnter()
{
    QFETCH(bool, enter);
    MpvWindow f;
    QVERIFY(f.openLibrary());
    f.select(kClip);
    if (enter)
        QTest::keyClick(f.library(), Qt::Key_Return);
    else
        QTest::mouseDClick(f.library()->viewport(), Qt::LeftButton, {}, f.cell(kClip).center());
    Player *p = f.player(PlayerRole::Full);
    QVERIFY(p);
    QCOMPARE(p->url(), QDir(f.lib).filePath(kClip));
    QVERIFY(f.child<QWidget>("PictureMedia")->isVisible());
    QVERIFY(!f.library()->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(p->playState(), PlayState::Playing, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(p->currentPosition() > 0.2, 20000); // it plays
}

void TestPlayerViewMpv::skipsLandOnTheSecond()
{
    MpvWindow f;
    QVERIFY(f.openLibrary());
    f.select(kClip);
    QTest::mouseClick(f.library()->viewport(), Qt::RightButton, {}, f.cell(kClip).center());
    f.trigger("libpreview");
    Player *p = f.player(PlayerRole::Preview);
    QVERIFY(p);
    QTRY_COMPARE_WITH_TIMEOUT(p->playState(), PlayState::Playing, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(f.bar()->maximum(), 60, 20000);
    QTest::mouseClick(f.picture(p), Qt::LeftButton); // pauses the preview
    QCOMPARE(p->playState(), PlayState::Paused);
    f.bar()->setValue(25); // more than 20 seconds away: seeks
    QTRY_VERIFY2_WITH_TIMEOUT(near(p->currentPosition(), 25), qPrintable(QString::number(p->currentPosition())), 20000);
    const struct
    {
        const char *entry;
        double landsAt;
    } steps[] = {{"libskipprev", 55}, {"libprevprev", 25}, {"libprevprev", 0}, {"libskipprev", 30}};
    for (const auto &step : steps) {
        f.trigger(step.entry);
        QTRY_VERIFY2_WITH_TIMEOUT(near(p->currentPosition(), step.landsAt),
                                  qPrintable(QStringLiteral("%1 after %2, not %3")
                                                 .arg(p->currentPosition())
                                                 .arg(QLatin1String(step.entry))
                                                 .arg(step.landsAt)),
                                  20000);
    }
    f.trigger("libstopprev");
    QCOMPARE(p->url(), QString());
    QVERIFY(!f.bar()->isVisible());
}

void TestPlayerViewMpv::handoverContinuesAtTheRoundedPosition_data()
{
    QTest::addColumn<bool>("enter"); // Enter on the list's row, else a double-click on the preview
    QTest::newRow("double-click") << false;
    QTest::newRow("Enter") << true;
}

void TestPlayerViewMpv::handoverContinuesAtTheRoundedPosition()
{
    QFETCH(bool, enter);
    MpvWindow f;
    QVERIFY(f.openLibrary());
    f.select(kLong);
    QTest::mouseClick(f.library()->viewport(), Qt::RightButton, {}, f.cell(kLong).center());
    f.trigger("libpreview");
    Player *preview = f.player(PlayerRole::Preview);
    QTRY_COMPARE_WITH_TIMEOUT(preview->playState(), PlayState::Playing, 20000);
    preview->pause();
    preview->setCurrentPosition(310.4);
    QTRY_VERIFY2_WITH_TIMEOUT(near(preview->currentPosition(), 310.4),
                              qPrintable(QString::number(preview->currentPosition())), 20000);

    if (enter)
        QTest::keyClick(f.library(), Qt::Key_Return);
    else
        QTest::mouseDClick(f.picture(preview), Qt::LeftButton);
    Player *full = f.player(PlayerRole::Full);
    QVERIFY(full);
    QCOMPARE(full->url(), QDir(f.lib).filePath(kLong));
    QCOMPARE(preview->url(), QString());
    QVERIFY(f.child<QWidget>("PictureMedia")->isVisible());
    // It goes on from 310, not from 310.4 and not from the start.
    QTRY_COMPARE_WITH_TIMEOUT(full->playState(), PlayState::Playing, 20000);
    f.clickMedia(2); // pause, to read where it is
    QCOMPARE(full->playState(), PlayState::Paused);
    QTRY_VERIFY2_WITH_TIMEOUT(full->currentPosition() >= 310 && full->currentPosition() < 315,
                              qPrintable(QString::number(full->currentPosition())), 20000);
}

void TestPlayerViewMpv::fullScreenItemWhileStopped()
{
    MpvWindow f;
    QVERIFY(f.openLibrary());
    f.select(kClip);
    QTest::mouseDClick(f.library()->viewport(), Qt::LeftButton, {}, f.cell(kClip).center());
    Player *p = f.player(PlayerRole::Full);
    QTRY_COMPARE_WITH_TIMEOUT(p->playState(), PlayState::Playing, 20000);
    f.clickMedia(3);
    QCOMPARE(p->playState(), PlayState::Stopped);
    f.clickMedia(5);
    QVERIFY(!p->fullScreen());
    f.clickMedia(1);
    QCOMPARE(p->playState(), PlayState::Playing);
    f.clickMedia(5);
    QVERIFY(p->fullScreen());
    QVERIFY(QTest::qWaitForWindowActive(p->widget()));
    QTest::keyClick(p->widget(), Qt::Key_Escape); // back in the player view, not the library
    QVERIFY(!p->fullScreen());
    QVERIFY(f.child<QWidget>("PictureMedia")->isVisible());
    QCOMPARE(p->widget()->parentWidget(), f.child<QWidget>("PictureMedia"));
}

void TestPlayerViewMpv::fullScreenKeepsTheRemote()
{
    // The full-screen window has the keyboard; the media menu's keys still work there.
    MpvWindow f;
    QVERIFY(f.openLibrary());
    Player *p = f.enter(kClip);
    QTRY_COMPARE_WITH_TIMEOUT(p->playState(), PlayState::Playing, 20000);
    f.media()->setCurrentRow(4); // "Full screen"
    QTest::keyClick(f.media(), Qt::Key_Return);
    QVERIFY(p->fullScreen());
    QVERIFY(QTest::qWaitForWindowActive(p->widget()));
    const int volume = p->volume();
    QTest::keyClick(p->widget(), Qt::Key_Right);
    QCOMPARE(p->volume(), volume + 5);
    QTest::keyClick(p->widget(), Qt::Key_Left);
    QTest::keyClick(p->widget(), Qt::Key_Left);
    QCOMPARE(p->volume(), volume - 5);
    QTest::keyClick(p->widget(), Qt::Key_VolumeMute);
    QVERIFY(p->mute());
    QTest::keyClick(p->widget(), Qt::Key_Return); // the full-screen item again: out of full screen
    QVERIFY(!p->fullScreen());
    QCOMPARE(p->playState(), PlayState::Playing);
    QTRY_COMPARE(QApplication::focusWidget(), f.media());
}

void TestPlayerViewMpv::rightClickMenuOnThePicture()
{
    MpvWindow f;
    QVERIFY(f.openLibrary());
    Player *p = f.enter(kClip);
    QTRY_COMPARE_WITH_TIMEOUT(p->playState(), PlayState::Playing, 20000);
    QTest::mousePress(f.picture(p), Qt::RightButton);
    auto *menu = f.child<QMenu>("playmenu");
    QVERIFY(menu);
    QTRY_VERIFY(menu->isVisible());
    QStringList texts;
    for (QAction *a : menu->actions())
        texts << a->text();
    QCOMPARE(texts, (QStringList{"Play or pause", "Stop", "Sound off or on", "Full screen", "Return to Library"}));
    const auto choose = [&](const char *name) {
        menu->hide();
        menu->findChild<QAction *>(QLatin1String(name))->trigger();
    };
    choose("playmenu1");
    QCOMPARE(p->playState(), PlayState::Paused);
    choose("playmenu1");
    QCOMPARE(p->playState(), PlayState::Playing);
    choose("playmenu4");
    QVERIFY(p->mute());
    choose("playmenu3");
    QCOMPARE(p->playState(), PlayState::Stopped);
    choose("playmenu6");
    QVERIFY(f.library()->isVisible());
}

void TestPlayerViewMpv::fileThatIsNoVideo()
{
    MpvWindow f;
    QVERIFY(f.openLibrary());
    const qsizetype before = f.t.prompter->shown.size();
    f.select(kBroken);
    QTest::mouseDClick(f.library()->viewport(), Qt::LeftButton, {}, f.cell(kBroken).center());
    QTRY_COMPARE_WITH_TIMEOUT(f.t.prompter->shown.size(), before + 1, 20000);
    QVERIFY2(f.t.prompter->shown.last().text.startsWith(QStringLiteral("The video %1 cannot be played: ").arg(kBroken)),
             qPrintable(f.t.prompter->shown.last().text));
    QVERIFY(f.library()->isVisible());
    // The next file plays.
    Player *p = f.enter(kClip);
    QTRY_COMPARE_WITH_TIMEOUT(p->playState(), PlayState::Playing, 20000);
}

namespace {

// Whether image holds more than a few pixels that are not black.
bool showsAPicture(const QImage &image)
{
    int lit = 0;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            if (qGray(image.pixel(x, y)) > 40)
                ++lit;
    return lit > 50;
}

} // namespace

void TestPlayerViewMpv::previewAndPlayerShowTheirPicture_data()
{
    QTest::addColumn<bool>("preview");
    QTest::newRow("preview") << true;
    QTest::newRow("player view") << false;
}

void TestPlayerViewMpv::previewAndPlayerShowTheirPicture()
{
    // A picture that is not black and that moves, in the quick preview and in the player view.
    QFETCH(bool, preview);
    MpvWindow f(true);
    const QString film = QStringLiteral("Moving_1212_2026_2015_0001QV.mpg");
    QVERIFY(runFfmpeg({"-f", "lavfi", "-i", "testsrc2=duration=20:size=320x240:rate=25", "-c:v", "mpeg2video",
                       "-f", "vob", QDir(f.lib).filePath(film)}));
    QVERIFY(f.openLibrary());
    f.select(film);
    QWidget *area = nullptr;
    if (preview) {
        f.trigger("libpreview");
        area = f.child<QWidget>("Picture3");
    } else {
        QTest::keyClick(f.library(), Qt::Key_Return);
        area = f.child<QWidget>("PictureMedia");
    }
    QVERIFY(area->isVisible());
    QImage first;
    QTRY_VERIFY_WITH_TIMEOUT(showsAPicture(first = area->grab().toImage()), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(area->grab().toImage() != first, 5000);
}

// With QVPVR_SHOT_DIR set: the player view showing a frame of a video, for the README.
void TestPlayerViewMpv::screenshot()
{
    const QString folder = qEnvironmentVariable("QVPVR_SHOT_DIR");
    if (folder.isEmpty())
        QSKIP("QVPVR_SHOT_DIR names the folder for the screenshots");
    MpvWindow f(true);
    const QString film = QStringLiteral("Evening Film_1212_2026_2015_0095QV.mpg");
    QVERIFY(runFfmpeg({"-f", "lavfi", "-i", "testsrc2=duration=20:size=640x480:rate=25", "-f", "lavfi", "-i",
                       "sine=duration=20:frequency=440", "-c:v", "mpeg2video", "-b:v", "3M", "-c:a", "mp2", "-f", "vob",
                       QDir(f.lib).filePath(film)}));
    QVERIFY(f.openLibrary());
    f.select(film);
    QTest::keyClick(f.library(), Qt::Key_Return);
    Player *p = f.player(PlayerRole::Full);
    QSignalSpy shown(p, &Player::FirstFrame);
    QTRY_COMPARE_WITH_TIMEOUT(p->playState(), PlayState::Playing, 20000);
    p->pause();
    p->setCurrentPosition(7);
    QTRY_VERIFY_WITH_TIMEOUT(shown.count() > 0, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(near(p->currentPosition(), 7), 20000);
    // The picture of the new position and the controls' next update: the window looks the same
    // in two grabs in a row.
    QImage last;
    const auto settled = [&] {
        const QImage now = f.w->grab().toImage();
        const bool same = now == last;
        last = now;
        return same;
    };
    QTRY_VERIFY_WITH_TIMEOUT(settled(), 20000);
    QVERIFY(f.w->grab().save(QDir(folder).filePath(QStringLiteral("player-view.png"))));

    // The quick preview of the same film over the library list.
    f.clickMedia(6);
    QTRY_VERIFY(f.library()->isVisible());
    f.select(film);
    f.trigger("libpreview");
    Player *preview = f.player(PlayerRole::Preview);
    QTRY_COMPARE_WITH_TIMEOUT(preview->playState(), PlayState::Playing, 20000);
    preview->pause();
    preview->setCurrentPosition(12);
    QTRY_VERIFY_WITH_TIMEOUT(near(preview->currentPosition(), 12), 20000);
    last = QImage();
    QTRY_VERIFY_WITH_TIMEOUT(settled() && showsAPicture(f.child<QWidget>("Picture3")->grab().toImage()), 20000);
    QVERIFY(f.w->grab().save(QDir(folder).filePath(QStringLiteral("quick-preview.png"))));
}

QTEST_MAIN(TestPlayerViewMpv)
#include "tst_playerview_mpv.moc"
