// The player view and the quick preview of Library mode, with the player double: playing a row by
// double-click and Enter, the media menu and its keys, the image buttons, the preview menu, the
// 30-second skips, the position bar's 20-second rule, the handover to the full player, and files
// the player cannot play.
#include "fakeplayer.h"
#include "libraryfixture.h"
#include "playerplugin.h"

#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QScrollBar>

using namespace qvpvr;
using namespace qvpvr::test;

namespace {

// A second file in the library next to kNews, for tests that need two rows.
const QString kOther = QStringLiteral("Film_0705_2004_2000_0120QV.mpg");

// Adds both files to the library fixture and gives helpers that find the window's widgets by
// object name and drive them with mouse and keys as a user would; renaming a widget breaks these
// lookups.
struct PlayerWindow : LibraryWindow
{
    PlayerWindow()
    {
        put(kNews);
        put(kOther);
    }
    // The double made last in each role, so after a new player is made these return the new one.
    FakePlayer *full() const { return t.players.last(PlayerRole::Full); }
    FakePlayer *preview() const { return t.players.last(PlayerRole::Preview); }
    // Full path of a library file, the form the double records in its "url" call and in openedUrl.
    QString pathOf(const QString &file) const { return QDir(lib).filePath(file); }
    QWidget *view() const { return child<QWidget>("PictureMedia"); }
    QListWidget *media() const { return child<QListWidget>("ListMedia"); }
    QScrollBar *bar() const { return child<QScrollBar>("HScroll1"); }
    QMenu *menu() const { return child<QMenu>("libpre"); }
    // The library view: the list, the side menu and the folder controls, no player view.
    bool libraryView() const
    {
        // True only when the list, the side menu and both folder controls show and the player view
        // is hidden; playerView below asks for the exact opposite.
        return library()->isVisible() && child<QWidget>("ListView2")->isVisible()
               && child<QWidget>("TxtLibPath")->isVisible() && child<QWidget>("CmdChgPath")->isVisible()
               && !view()->isVisible();
    }
    bool playerView() const
    {
        return view()->isVisible() && !library()->isVisible() && !child<QWidget>("ListView2")->isVisible()
               && !child<QWidget>("TxtLibPath")->isVisible() && !child<QWidget>("CmdChgPath")->isVisible();
    }
    void doubleClick(const QString &file) const
    {
        // The row is selected first, then double-clicked at the centre of its cell in column 0.
        select(file);
        const QRect cell = library()->visualRect(model()->index(rowOf(file), 0));
        QTest::mouseDClick(library()->viewport(), Qt::LeftButton, {}, cell.center());
    }
    // Plays a row and lets the double open it.
    void play(const QString &file, double seconds = 600) const
    {
        doubleClick(file);
        // The 600 s default length is what the skip and bar tests reckon against, e.g. a forward
        // skip from 590 stops at 600.
        full()->load(seconds);
    }
    void rightClick(const QString &file) const
    {
        const QRect cell = library()->visualRect(model()->index(rowOf(file), 0));
        // A right-click on the row's cell opens the "libpre" menu.
        QTest::mouseClick(library()->viewport(), Qt::RightButton, {}, cell.center());
    }
    // Starts the quick preview of a row from its right-click menu; the double opens it.
    void startPreview(const QString &file, double seconds = 600) const
    {
        // The row is selected before the right-click, and the entry is then triggered by its
        // object name rather than clicked.
        select(file);
        rightClick(file);
        trigger("libpreview");
        preview()->load(seconds);
    }
    void trigger(const char *entry) const
    {
        // Finds the menu entry by object name; when it is absent the test fails with the name as
        // the message. The menu is hidden before the action runs, as a real choice would leave it.
        QAction *action = menu()->findChild<QAction *>(QLatin1String(entry));
        QVERIFY2(action, entry);
        menu()->hide();
        action->trigger();
    }
    void clickMedia(int item) const
    {
        // Items are counted from 1, as the tests name them (item 6 returns to the library), so
        // item - 1 is the list row.
        const QRect r = media()->visualItemRect(media()->item(item - 1));
        QTest::mouseClick(media()->viewport(), Qt::LeftButton, {}, r.center());
    }
    // Image buttons are QLabels found by object name and clicked at their centre.
    void clickImage(const char *name) const { QTest::mouseClick(child<QLabel>(name), Qt::LeftButton); }
};

} // namespace

// Each test builds its own PlayerWindow with the player double, so no state carries from one test
// to the next.
class TestPlayerView : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void doubleClickAndEnterPlay_data();
    void doubleClickAndEnterPlay();
    void emptyListDoesNothing();
    void backToTheLibrary_data();
    void backToTheLibrary();
    void mediaMenu_data();
    void mediaMenu();
    void fullScreenOnlyWhilePlaying_data();
    void fullScreenOnlyWhilePlaying();
    void fullScreenImage();
    void mediaMenuKeys_data();
    void mediaMenuKeys();
    void itemClickMarksTheItem();
    void previewMenu();
    void previewShowsAndStops();
    void skips_data();
    void skips();
    void barRangeAndTick();
    void barThreshold_data();
    void barThreshold();
    void previewClickPausesAndResumes();
    void handoverAtTheRoundedPosition();
    void stopPreviewWhereverTheListIsLeft_data();
    void stopPreviewWhereverTheListIsLeft();
    void unplayableFile_data();
    void unplayableFile();
    void unplayableFileNamedWhenItFailed();
    void withoutPlaybackTheLibraryStays_data();
    void withoutPlaybackTheLibraryStays();
};

void TestPlayerView::doubleClickAndEnterPlay_data()
{
    // Both rows must lead to the same opening of the file in the full player.
    QTest::addColumn<bool>("enter");
    QTest::newRow("double-click") << false;
    QTest::newRow("Enter") << true;
}

void TestPlayerView::doubleClickAndEnterPlay()
{
    QFETCH(bool, enter);
    PlayerWindow f;
    QVERIFY(f.openLibrary());
    QVERIFY(f.libraryView());
    if (enter) {
        f.select(kOther);
        QTest::keyClick(f.library(), Qt::Key_Return);
    } else {
        f.doubleClick(kOther);
    }
    QVERIFY(f.full());
    // The double records exactly one call, opening the chosen file by its full library path.
    QCOMPARE(f.full()->calls, QStringList{QStringLiteral("url ") + f.pathOf(kOther)});
    QVERIFY(f.playerView());
    QCOMPARE(f.full()->widget()->parentWidget(), f.view());
    QVERIFY(f.full()->widget()->isVisible());
    // The picture fills the view to the right of the media menu.
    QCOMPARE(f.full()->widget()->geometry().right(), f.view()->width() - 1);
    // The picture starts at or right of the media menu's right edge.
    QVERIFY(f.full()->widget()->x() >= f.media()->geometry().right());
    QCOMPARE(f.full()->widget()->height(), f.view()->height());
    QVERIFY(f.media()->hasFocus()); // the remote's keys go to the media menu
}

void TestPlayerView::emptyListDoesNothing()
{
    // With no files the list is empty, so Enter, a double-click and a right-click on the empty
    // viewport must each do nothing.
    LibraryWindow f;
    QVERIFY(f.openLibrary());
    QCOMPARE(f.rows(), 0);
    f.library()->setFocus();
    QTest::keyClick(f.library(), Qt::Key_Return);
    QTest::mouseDClick(f.library()->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
    QTest::mouseClick(f.library()->viewport(), Qt::RightButton, {}, QPoint(20, 10));
    QVERIFY(!f.child<QMenu>("libpre")->isVisible());
    // A player may already exist, but if one does it has opened nothing.
    QVERIFY(f.t.players.made.isEmpty() || f.t.players.last(PlayerRole::Full)->openedUrl.isEmpty());
    QVERIFY(!f.child<QWidget>("PictureMedia")->isVisible());
}

void TestPlayerView::backToTheLibrary_data()
{
    // Two ways back to the library: the Image10 button and media item 6.
    QTest::addColumn<bool>("image");
    QTest::newRow("Image10") << true;
    QTest::newRow("media item 6") << false;
}

void TestPlayerView::backToTheLibrary()
{
    QFETCH(bool, image);
    PlayerWindow f;
    QVERIFY(f.openLibrary());
    f.play(kNews);
    QVERIFY(f.playerView());
    if (image)
        f.clickImage("Image10");
    else
        f.clickMedia(6);
    QVERIFY(f.libraryView());
    // Leaving the player view closes the file, so the double's last call is "close" and it holds
    // no URL.
    QCOMPARE(f.full()->calls.last(), QStringLiteral("close"));
    QCOMPARE(f.full()->openedUrl, QString());
    // The tooltips of both image buttons are checked in either row.
    QCOMPARE(f.child<QLabel>("Image10")->toolTip(), QStringLiteral("Return to Library"));
    QCOMPARE(f.child<QLabel>("Image11")->toolTip(), QStringLiteral("Play Video in Full Screen"));
}

void TestPlayerView::mediaMenu_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("item");
    QTest::addColumn<int>("stateAfter");
    QTest::addColumn<QString>("call");
    // Item 2 toggles: it pauses a playing file and resumes a paused one, and on a stopped file it
    // pauses rather than plays.
    const int playing = int(PlayState::Playing), paused = int(PlayState::Paused), stopped = int(PlayState::Stopped);
    QTest::newRow("1 play") << stopped << 1 << playing << "play";
    QTest::newRow("2 pauses a playing file") << playing << 2 << paused << "pause";
    QTest::newRow("2 resumes a paused one") << paused << 2 << playing << "play";
    QTest::newRow("2 on a stopped one pauses") << stopped << 2 << paused << "pause";
    QTest::newRow("3 stop") << playing << 3 << stopped << "stop";
}

void TestPlayerView::mediaMenu()
{
    QFETCH(int, state);
    QFETCH(int, item);
    QFETCH(int, stateAfter);
    QFETCH(QString, call);
    PlayerWindow f;
    QVERIFY(f.openLibrary());
    f.play(kNews);
    // The state is set straight on the double and its calls are cleared, so only the call made by
    // the clicked item is compared.
    f.full()->state = PlayState(state);
    f.full()->calls.clear();
    f.clickMedia(item);
    QCOMPARE(f.full()->calls, QStringList{call});
    QCOMPARE(int(f.full()->state), stateAfter);
    QVERIFY(f.playerView());
}

void TestPlayerView::fullScreenOnlyWhilePlaying_data()
{
    // Item 5 enters full screen while a file plays, is paused or is opening, and not when it is
    // stopped or nothing is open.
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("toggles");
    QTest::newRow("playing") << int(PlayState::Playing) << true;
    QTest::newRow("paused") << int(PlayState::Paused) << true;
    QTest::newRow("opening") << int(PlayState::Transitioning) << true;
    QTest::newRow("stopped") << int(PlayState::Stopped) << false;
    QTest::newRow("nothing open") << int(PlayState::Undefined) << false;
}

void TestPlayerView::fullScreenOnlyWhilePlaying()
{
    QFETCH(int, state);
    QFETCH(bool, toggles);
    PlayerWindow f;
    QVERIFY(f.openLibrary());
    f.play(kNews);
    f.full()->state = PlayState(state);
    f.clickMedia(5);
    QCOMPARE(f.full()->full, toggles);
    f.clickMedia(5);
    QCOMPARE(f.full()->full, false); // item 5 again leaves full screen
    QVERIFY(f.media()->hasFocus());
    QVERIFY(f.playerView());
}

void TestPlayerView::fullScreenImage()
{
    PlayerWindow f;
    QVERIFY(f.openLibrary());
    f.play(kNews);
    // The prompt count is taken before, so the checks below see only the prompts the Image11
    // clicks cause.
    const qsizetype before = f.t.prompter->shown.size();
    f.full()->state = PlayState::Stopped;
    f.clickImage("Image11");
    QVERIFY(!f.full()->full); // refused while stopped, without a word
    QCOMPARE(f.t.prompter->shown.size(), before);
    f.full()->state = PlayState::Playing;
    f.clickImage("Image11");
    QVERIFY(f.full()->full);
    // Going full screen by Image11 shows exactly one prompt, while going full screen by item 5 is
    // not checked for one.
    QCOMPARE(f.t.prompter->shown.size(), before + 1);
    const PromptRecord &box = f.t.prompter->shown.last();
    QCOMPARE(box.text, QStringLiteral("Press Escape to return to normal mode"));
    // The prompt's text, style and title are all fixed values.
    QCOMPARE(box.style, 64);
    QCOMPARE(box.title, QStringLiteral("DU ZUR Ozureruza"));
}

void TestPlayerView::mediaMenuKeys_data()
{
    // Volume moves in steps of 5 and stays within 0 to 100: 98 + 5 = 103 is kept at 100, and 3 − 5
    // = −2 is kept at 0.
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("volume");
    QTest::addColumn<int>("volumeAfter");
    QTest::addColumn<bool>("mutedAfter");
    QTest::newRow("Right +5") << int(Qt::Key_Right) << 50 << 55 << false;
    QTest::newRow("Left -5") << int(Qt::Key_Left) << 50 << 45 << false;
    QTest::newRow("Right stops at 100") << int(Qt::Key_Right) << 98 << 100 << false;
    QTest::newRow("Left stops at 0") << int(Qt::Key_Left) << 3 << 0 << false;
    // Shift mutes and leaves the volume where it was.
    QTest::newRow("Shift mutes") << int(Qt::Key_Shift) << 50 << 50 << true;
}

void TestPlayerView::mediaMenuKeys()
{
    QFETCH(int, key);
    QFETCH(int, volume);
    QFETCH(int, volumeAfter);
    QFETCH(bool, mutedAfter);
    PlayerWindow f;
    QVERIFY(f.openLibrary());
    f.play(kNews);
    f.full()->vol = volume;
    QVERIFY(f.media()->hasFocus());
    const int row = f.media()->currentRow();
    QTest::keyClick(f.media(), Qt::Key(key));
    QCOMPARE(f.full()->vol, volumeAfter);
    QCOMPARE(f.full()->muted, mutedAfter);
    QCOMPARE(f.media()->currentRow(), row); // the arrows do not move through the icons
    // A second Shift unmutes.
    if (key == Qt::Key_Shift) {
        QTest::keyClick(f.media(), Qt::Key_Shift);
        QVERIFY(!f.full()->muted);
    }
}

void TestPlayerView::itemClickMarksTheItem()
{
    PlayerWindow f;
    QVERIFY(f.openLibrary());
    f.play(kNews);
    QListWidget *media = f.media();
    // Lists, counted from 1, the items whose 32-pixel icon matches the marked icon from
    // artwork::mediaIcon(i, true).
    const auto marked = [media] {
        QList<int> out;
        for (int i = 1; i <= media->count(); ++i)
            if (media->item(i - 1)->icon().pixmap(32).toImage() == artwork::mediaIcon(i, true).pixmap(32).toImage())
                out << i;
        return out;
    };
    QCOMPARE(marked(), QList<int>{1}); // as the menus are made
    // Clicking item 4 moves the mark to it, leaves no item selected and mutes the player.
    f.clickMedia(4);
    QCOMPARE(marked(), QList<int>{4});
    QVERIFY(media->selectedItems().isEmpty());
    QVERIFY(f.full()->muted);
    // Down and Up move through the icons one by one; Enter runs the item.
    QTest::keyClick(media, Qt::Key_Down);
    QCOMPARE(marked(), QList<int>{5});
    QTest::keyClick(media, Qt::Key_Up);
    QTest::keyClick(media, Qt::Key_Up);
    QTest::keyClick(media, Qt::Key_Up);
    // From 5, three presses of Up go 4, 3, 2, so item 2 is marked.
    QCOMPARE(marked(), QList<int>{2});
    f.full()->calls.clear();
    QTest::keyClick(media, Qt::Key_Return);
    // Enter runs the marked item 2, which records a pause.
    QCOMPARE(f.full()->calls, QStringList{QStringLiteral("pause")});
}

void TestPlayerView::previewMenu()
{
    PlayerWindow f;
    QVERIFY(f.openLibrary());
    f.rightClick(kNews);
    QMenu *menu = f.menu();
    QTRY_VERIFY_WITH_TIMEOUT(menu->isVisible(), 20000);
    QStringList entries;
    for (QAction *a : menu->actions())
        entries << (a->isSeparator() ? QStringLiteral("-") : a->text());
    // Separators show as "-", so both the order of the entries and the place of each separator are
    // checked.
    QCOMPARE(entries, (QStringList{"Quick Preview", "-", "Forward 30 seconds", "Previous 30 seconds", "Stop Preview",
                                   "-", "Cancel"}));
    // "can2" is the object name of Cancel; choosing it closes the menu and makes no player.
    f.trigger("can2"); // Cancel does nothing
    QVERIFY(!menu->isVisible());
    QVERIFY(f.t.players.made.isEmpty());
}

void TestPlayerView::previewShowsAndStops()
{
    PlayerWindow f;
    QVERIFY(f.openLibrary());
    // The preview opens the file by its full path in its own double, in the Picture3 box at its
    // top-left corner, with the position bar shown.
    f.startPreview(kOther);
    FakePlayer *p = f.preview();
    QCOMPARE(p->calls, QStringList{QStringLiteral("url ") + f.pathOf(kOther)});
    QWidget *box = f.child<QWidget>("Picture3");
    QVERIFY(box->isVisible());
    QVERIFY(f.bar()->isVisible());
    QCOMPARE(p->widget()->parentWidget(), box);
    QCOMPARE(p->widget()->pos(), QPoint(0, 0));
    QVERIFY(f.libraryView()); // over the library view, which stays
    f.trigger("libstopprev");
    // Stop Preview records stop, then close, after the opening call.
    QCOMPARE(p->calls.mid(1), (QStringList{"stop", "close"}));
    QVERIFY(!box->isVisible());
    QVERIFY(!f.bar()->isVisible());
    f.trigger("libstopprev"); // harmless when none runs
    QVERIFY(!box->isVisible());
}

void TestPlayerView::skips_data()
{
    QTest::addColumn<double>("position");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<double>("landsAt");
    // Skips move 30 s and stay within the file: 590 + 30 = 620 is kept at the 600 s length, 12.5 −
    // 30 = −17.5 is kept at 0.
    QTest::newRow("forward") << 100.0 << "libskipprev" << 130.0;
    QTest::newRow("back") << 100.0 << "libprevprev" << 70.0;
    QTest::newRow("forward near the end stops at the end") << 590.0 << "libskipprev" << 600.0;
    QTest::newRow("back near the start stops at the start") << 12.5 << "libprevprev" << 0.0;
}

void TestPlayerView::skips()
{
    QFETCH(double, position);
    QFETCH(QString, entry);
    QFETCH(double, landsAt);
    PlayerWindow f;
    QVERIFY(f.openLibrary());
    f.startPreview(kNews, 600);
    f.preview()->position = position;
    f.trigger(qPrintable(entry));
    // Each skip makes exactly one seek.
    QCOMPARE(f.preview()->seeks, QList<double>{landsAt});
}

void TestPlayerView::barRangeAndTick()
{
    PlayerWindow f;
    QVERIFY(f.openLibrary());
    // A length of 320.4 s gives a maximum of 320, and a position of 57.6 s shows as 58, so the
    // value is the rounded position.
    f.startPreview(kNews, 320.4);
    QCOMPARE(f.bar()->maximum(), 320);
    QCOMPARE(f.bar()->value(), 0);
    // The clock's tick follows the preview; its updates never seek.
    f.preview()->position = 57.6;
    // The bar follows the preview on a clock's tick, so the value is polled.
    QTRY_COMPARE_WITH_TIMEOUT(f.bar()->value(), 58, 20000);
    QVERIFY(f.preview()->seeks.isEmpty());
    // A recording being written grows: so does the bar.
    f.preview()->length = 400;
    f.preview()->position = 330.2;
    QTRY_COMPARE_WITH_TIMEOUT(f.bar()->value(), 330, 20000);
    QCOMPARE(f.bar()->maximum(), 400);
    QVERIFY(f.preview()->seeks.isEmpty());
}

void TestPlayerView::barThreshold_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("seeks");
    // Moving the bar seeks only when the new value is more than 20 s from the position: at 100.0
    // the values 120 and 80 differ by exactly 20 and do not seek, while 121 and 79 seek to that
    // value.
    QTest::newRow("120 at 100.0") << 120 << false;
    QTest::newRow("121 at 100.0") << 121 << true;
    QTest::newRow("80 at 100.0") << 80 << false;
    QTest::newRow("79 at 100.0") << 79 << true;
}

void TestPlayerView::barThreshold()
{
    QFETCH(int, value);
    QFETCH(bool, seeks);
    PlayerWindow f;
    QVERIFY(f.openLibrary());
    f.startPreview(kNews, 600);
    f.preview()->position = 100.0;
    f.bar()->setValue(value);
    QCOMPARE(f.preview()->seeks, seeks ? QList<double>{double(value)} : QList<double>{});
}

void TestPlayerView::previewClickPausesAndResumes()
{
    PlayerWindow f;
    QVERIFY(f.openLibrary());
    f.startPreview(kNews);
    FakePlayer *p = f.preview();
    // A click on the preview pauses it, and a second click plays it again.
    Q_EMIT p->Click();
    QCOMPARE(p->state, PlayState::Paused);
    Q_EMIT p->Click();
    QCOMPARE(p->state, PlayState::Playing);
}

void TestPlayerView::handoverAtTheRoundedPosition()
{
    PlayerWindow f;
    QVERIFY(f.openLibrary());
    f.startPreview(kOther, 320);
    FakePlayer *p = f.preview();
    // 310.4 s is rounded to 310, and the full player seeks there twice while the preview is closed
    // and its box hidden.
    p->position = 310.4;
    Q_EMIT p->DoubleClick();
    FakePlayer *full = f.full();
    QVERIFY(full);
    QCOMPARE(full->openedUrl, f.pathOf(kOther));
    QCOMPARE(full->seeks, (QList<double>{310, 310})); // once more after the view is shown
    QCOMPARE(p->openedUrl, QString());
    QVERIFY(!f.child<QWidget>("Picture3")->isVisible());
    QVERIFY(f.playerView());
    // A preview that is not running hands nothing over.
    Q_EMIT p->DoubleClick();
    // The preview is closed by now, so a second double-click makes no further seek.
    QCOMPARE(full->seeks.size(), 2);
}

void TestPlayerView::stopPreviewWhereverTheListIsLeft_data()
{
    // Each row leaves the list in another way: side menu entry 5, the folder button, or playing
    // another row.
    QTest::addColumn<QString>("how");
    QTest::newRow("side menu") << "side menu";
    QTest::newRow("change folder") << "change folder";
    QTest::newRow("play") << "play";
}

void TestPlayerView::stopPreviewWhereverTheListIsLeft()
{
    QFETCH(QString, how);
    PlayerWindow f;
    QVERIFY(f.openLibrary());
    f.startPreview(kNews);
    if (how == QLatin1String("side menu"))
        f.clickEntry(5);
    else if (how == QLatin1String("change folder"))
        QTest::mouseClick(f.child<QWidget>("CmdChgPath"), Qt::LeftButton); // cancelled: "" from the picker
    else
        f.doubleClick(kOther);
    // Each way closes the preview's file and hides its box and the position bar.
    QVERIFY(f.preview()->calls.contains(QStringLiteral("close")));
    QVERIFY(!f.child<QWidget>("Picture3")->isVisible());
    QVERIFY(!f.bar()->isVisible());
}

void TestPlayerView::unplayableFile_data()
{
    // A media error is handled the same in the full player and in the preview.
    QTest::addColumn<bool>("inPreview");
    QTest::newRow("player view") << false;
    QTest::newRow("preview") << true;
}

void TestPlayerView::unplayableFile()
{
    QFETCH(bool, inPreview);
    PlayerWindow f;
    QVERIFY(f.openLibrary());
    FakePlayer *p = nullptr;
    if (inPreview) {
        f.startPreview(kNews);
        p = f.preview();
    } else {
        f.doubleClick(kNews);
        p = f.full();
    }
    const qsizetype before = f.t.prompter->shown.size();
    // The error reason is put into the prompt with a full stop added and written to the log
    // without one.
    Q_EMIT p->MediaError(QStringLiteral("it is not a video"));
    // The prompt is polled, so it may come after the signal.
    QTRY_COMPARE_WITH_TIMEOUT(f.t.prompter->shown.size(), before + 1, 20000);
    QCOMPARE(f.t.prompter->shown.last().text,
             QStringLiteral("The video %1 cannot be played: it is not a video.").arg(kNews));
    QCOMPARE(f.t.prompter->shown.last().style, 48);
    // The library is there to be used again.
    QVERIFY(f.libraryView());
    QVERIFY(!f.child<QWidget>("Picture3")->isVisible());
    QVERIFY(f.logLines().contains(QStringLiteral("player: %1 cannot be played: it is not a video").arg(kNews)));
    f.doubleClick(kOther);
    QCOMPARE(f.full()->openedUrl, f.pathOf(kOther));
}

void TestPlayerView::unplayableFileNamedWhenItFailed()
{
    // The message comes once the player is done with the file; a file opened meanwhile stays.
    PlayerWindow f;
    QVERIFY(f.openLibrary());
    f.doubleClick(kNews);
    const qsizetype before = f.t.prompter->shown.size();
    // Here the error is followed at once by opening kOther, yet the prompt still names kNews, the
    // file that failed.
    Q_EMIT f.full()->MediaError(QStringLiteral("it is not a video"));
    f.full()->setUrl(f.pathOf(kOther));
    QTRY_COMPARE_WITH_TIMEOUT(f.t.prompter->shown.size(), before + 1, 20000);
    QCOMPARE(f.t.prompter->shown.last().text,
             QStringLiteral("The video %1 cannot be played: it is not a video.").arg(kNews));
    QVERIFY(f.playerView());
    // The file opened after the error stays open in the player view.
    QCOMPARE(f.full()->openedUrl, f.pathOf(kOther));
}

void TestPlayerView::withoutPlaybackTheLibraryStays_data()
{
    QTest::addColumn<bool>("plugin");
    QTest::addColumn<QString>("expected");
    // Without a player maker the prompt is the general message; with a loader whose plugin is
    // missing it is the loader's own problem text.
    QTest::newRow("no player at all") << false << "Playback is not installed.";
    QTest::newRow("plugin missing") << true << "Playback is not installed: /nowhere/qvplayer_mpv.so is missing.";
}

void TestPlayerView::withoutPlaybackTheLibraryStays()
{
    QFETCH(bool, plugin);
    QFETCH(QString, expected);
    PlayerWindow f;
    // Both lambdas share this one loader and keep it alive for as long as the services hold them.
    auto loader = std::make_shared<PlayerPluginLoader>(QStringLiteral("/nowhere/qvplayer_mpv.so"));
    // With no maker at all, the window has no way to make a player.
    f.t.services.makePlayer = nullptr;
    if (plugin) {
        f.t.services.makePlayer = [loader](PlayerRole role, QWidget *parent) { return loader->makePlayer(role, parent); };
        f.t.services.playerProblem = [loader] { return loader->problem(); };
    }
    QVERIFY(f.openLibrary());
    // The library still lists both files.
    QCOMPARE(f.rows(), 2); // the library lists all the same

    // Enter and a double-click each show one prompt, and the library view stays.
    for (const bool byEnter : {false, true}) {
        const qsizetype before = f.t.prompter->shown.size();
        if (byEnter) {
            f.select(kNews);
            QTest::keyClick(f.library(), Qt::Key_Return);
        } else {
            f.doubleClick(kNews);
        }
        QCOMPARE(f.t.prompter->shown.size(), before + 1);
        QCOMPARE(f.t.prompter->shown.last().text, expected);
        QVERIFY(f.libraryView());
    }

    // The preview's entries say so and cannot be chosen.
    f.rightClick(kNews);
    QTRY_VERIFY(f.menu()->isVisible());
    const QAction *preview = f.menu()->findChild<QAction *>(QStringLiteral("libpreview"));
    QCOMPARE(preview->text(), QStringLiteral("Quick Preview (playback is not installed)"));
    QVERIFY(!preview->isEnabled());
    // Stop Preview is disabled as well as Quick Preview.
    QVERIFY(!f.menu()->findChild<QAction *>(QStringLiteral("libstopprev"))->isEnabled());
    f.menu()->hide();
    QVERIFY(!f.child<QWidget>("Picture3")->isVisible());
}

QTEST_MAIN(TestPlayerView)
#include "tst_playerview.moc"
