// The windows at the size of a TV: the option "scale", read before the application object exists.
// On the window manager's full-HD desktop "auto" makes the windows as large as the tallest of them
// (420 pixels as designed) allows: 2.5 times; offscreen, where no screen can be measured, a number sets the factor.
// With QVPVR_SHOT_DIR set, the desktop run saves the screen as a viewer sees it.
#include "mainwindowfixture.h"

#include "qvkey.h"
#include "qvschednew.h"
#include "remotekeys.h"
#include "scaling.h"

#include <QLineEdit>
#include <QScreen>
#include <QTemporaryDir>

using namespace qvpvr;
using namespace qvpvr::test;

namespace {

bool onDesktop()
{
    return qEnvironmentVariableIsSet("QVPVR_WINDOW_MANAGER");
}

double g_factor = 0; // what the option set before the application was made

// The whole screen once the window shown has been drawn.
bool saveScreen(QWidget *shown, const QString &name)
{
    const QString folder = qEnvironmentVariable("QVPVR_SHOT_DIR");
    if (folder.isEmpty() || !onDesktop())
        return true;
    if (!QTest::qWaitForWindowExposed(shown))
        return false;
    QTest::qWait(200); // the window manager's frame and the first paint
    return shown->screen()->grabWindow(0).save(QDir(folder).filePath(name));
}

QString rectText(const QRect &r)
{
    return QStringLiteral("%1x%2+%3+%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
}

// Whether the window, with its frame, lies on its screen whole. Qt reads the frame's margins from the
// window manager's frame window and keeps them; read while that frame was still 0x0 (it happens
// under load), they make frameGeometry() an empty rect that no later placement corrects. A frame
// that does not hold the window is such a reading: the window itself is checked then.
bool wholeOnScreen(QWidget *w, QString *seen)
{
    const QRect screen = w->screen()->availableGeometry();
    const QRect frame = w->frameGeometry();
    *seen = QStringLiteral("frame %1, window %2 on %3")
                .arg(rectText(frame), rectText(w->geometry()), rectText(screen));
    return screen.contains(w->geometry()) && (!frame.contains(w->geometry()) || screen.contains(frame));
}

} // namespace

class TestTvScale : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void everyWindowAtTheFactor();
};

void TestTvScale::everyWindowAtTheFactor()
{
    QCOMPARE(g_factor, onDesktop() ? 2.5 : 1.5);
    Window f;
    addRecording(f.t, QStringLiteral("Evening News"), 4, QTime(18, 0), 30, TriggerType::Daily);
    addRecording(f.t, QStringLiteral("Film Classics"), 21, QTime(20, 15), 110, TriggerType::Weekly, true);
    QVERIFY(f.open());
    // The designed layout, drawn at the factor: the window's picture has its pixels.
    QCOMPARE(f.w->size(), QSize(624, 360));
    const QSize physical = f.w->size() * f.w->devicePixelRatioF();
    QCOMPARE(physical, QSize(624, 360) * g_factor);
    QCOMPARE(f.w->grab().size(), physical);
    // On the screen whole, once the window manager has framed and placed it.
    QString seen;
    if (onDesktop())
        QTRY_VERIFY2_WITH_TIMEOUT(wholeOnScreen(f.w.get(), &seen), qPrintable(seen), 20000);
    QVERIFY(saveScreen(f.w.get(), QStringLiteral("tv-main-window.png")));

    // The creator and the on-screen keyboard grow alike.
    qvschednew creator(f.t.services, f.w.get());
    creator.show();
    QVERIFY(QTest::qWaitForWindowExposed(&creator));
    QCOMPARE(creator.devicePixelRatioF(), f.w->devicePixelRatioF());
    if (onDesktop())
        QTRY_VERIFY2_WITH_TIMEOUT(wholeOnScreen(&creator, &seen), qPrintable(seen), 20000);
    creator.titlename->setFocus();
    QVERIFY(saveScreen(&creator, QStringLiteral("tv-schedule-creator.png")));
    qvkey keyboard(&creator);
    keyboard.Text1->setText(QStringLiteral("Evening News"));
    keyboard.show();
    QVERIFY(QTest::qWaitForWindowExposed(&keyboard));
    QCOMPARE(keyboard.devicePixelRatioF(), f.w->devicePixelRatioF());
    QVERIFY(saveScreen(&keyboard, QStringLiteral("tv-keyboard.png")));
}

int main(int argc, char **argv)
{
    // The option is read from the data folder before there is an application, as the program
    // reads it: "auto" on the desktop, a number offscreen.
    QTemporaryDir home;
    QFile ini(QDir(home.path()).filePath(QStringLiteral("qvsched.ini")));
    if (!home.isValid() || !ini.open(QIODevice::WriteOnly))
        return 2;
    ini.write(onDesktop() ? "[Options]\nscale=auto\n" : "[Options]\nscale=1.5\n");
    ini.close();
    qunsetenv("QT_SCALE_FACTOR");
    g_factor = applyScaleOption(argc, argv, home.path());
    QApplication app(argc, argv);
    TestTvScale test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_tvscale.moc"
