// A wait seen from the window: it repaints and moves its focus, starts no command, says what it
// waits for, and ends at done, at Escape or Cancel, or at its bound; work that tidies up first is
// asked to stop and waited for.
#include "wait.h"
#include "waitedwork.h"
#include "waiting.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

using namespace qvpvr;
using namespace std::chrono_literals;

using Window = test::LiveWindow;

class TestWait : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void windowLivesAndStartsNothing_data();
    void windowLivesAndStartsNothing();
    void endsAtItsBound();
    void workThatTidiesUpIsWaitedFor();
    void doneBeforeItStarts();
    void workOnAThreadOfItsOwn();
};

void TestWait::windowLivesAndStartsNothing_data()
{
    QTest::addColumn<bool>("byEscape"); // else the line's Cancel
    QTest::newRow("Escape") << true;
    QTest::newRow("Cancel") << false;
}

void TestWait::windowLivesAndStartsNothing()
{
    QFETCH(bool, byEscape);
    Window w;
    QVERIFY(w.active());

    QString shown;
    bool moved = false;
    bool stayedOpen = false;
    bool busyPointer = false;
    int ticksDuring = 0;
    test::duringWait([&](QWidget *line) {
        shown = line->findChild<QLabel *>()->text();
        busyPointer = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::BusyCursor;
        moved = w.tabMoves(); // the remote's keys move the focus as ever
        QTest::keyClick(w.command, Qt::Key_Return);
        QTest::keyClick(w.command, Qt::Key_Space);
        QTest::mouseClick(w.command, Qt::LeftButton);
        QCloseEvent close;
        QCoreApplication::sendEvent(&w.window, &close); // only the window manager's own counts
        QSpontaneKeyEvent::setSpontaneous(&close);
        QCoreApplication::sendEvent(&w.window, &close);
        stayedOpen = w.window.isVisible();
        QTimer::singleShot(50, [&, line] {
            ticksDuring = w.ticks;
            if (byEscape)
                QTest::keyClick(w.command, Qt::Key_Escape);
            else
                QTest::mouseClick(line->findChild<QPushButton *>(Wait::CancelName), Qt::LeftButton);
        });
    });
    Wait wait(QStringLiteral("Waiting for the other PC..."), 60s, &w.window);
    QCOMPARE(wait.exec(), WaitEnd::Cancelled);
    QCOMPARE(shown, QStringLiteral("Waiting for the other PC..."));
    QVERIFY(busyPointer);
    QVERIFY(moved);
    QVERIFY(stayedOpen);
    QVERIFY(ticksDuring > 0);
    QCOMPARE(w.commands, 0);
    // Afterwards: no line, the normal pointer, commands run again.
    QVERIFY(!w.window.findChild<QWidget *>(Wait::LineName));
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    QVERIFY(!Wait::running());
    QTest::keyClick(w.command, Qt::Key_Space);
    QCOMPARE(w.commands, 1);
}

void TestWait::endsAtItsBound()
{
    Window w;
    Wait wait(QStringLiteral("Waiting..."), 50ms, &w.window);
    QCOMPARE(wait.exec(), WaitEnd::TimedOut);
}

void TestWait::workThatTidiesUpIsWaitedFor()
{
    // Cancel asks the work to stop; the wait ends when the work says it is done, as cancelled.
    Window w;
    Wait wait(QStringLiteral("Copying..."), 60s, &w.window);
    bool asked = false;
    QString during;
    wait.setOnCancel([&] {
        asked = true;
        QTimer::singleShot(30, &wait, &Wait::done);
    });
    test::duringWait([&](QWidget *line) {
        QTest::keyClick(w.field, Qt::Key_Escape);
        during = line->findChild<QLabel *>()->text();
    });
    QCOMPARE(wait.exec(), WaitEnd::Cancelled);
    QVERIFY(asked);
    QCOMPARE(during, QStringLiteral("Stopping: Copying..."));
}

void TestWait::doneBeforeItStarts()
{
    Wait wait(QStringLiteral("Waiting..."), 60s);
    wait.done();
    QCOMPARE(wait.exec(), WaitEnd::Done);
}

void TestWait::workOnAThreadOfItsOwn()
{
    Window w;
    WaitedWork work(&w.window);
    // Done: run returns after it, and the work ran away from the window's thread.
    bool elsewhere = false;
    work.run(QStringLiteral("Working..."), [&](const StopFlag &) { elsewhere = QThread::currentThread() != qApp->thread(); });
    QVERIFY(elsewhere);
    // A failure of the work is the caller's.
    QVERIFY_THROWS_EXCEPTION(PlatformError,
                             work.run(QStringLiteral("Working..."), [](const StopFlag &) { throw PlatformError("no"); }));
    // Escape stops work that goes on until told, and run returns only once it has let go.
    std::atomic<bool> over{false};
    test::duringWait([&](QWidget *) { QTest::keyClick(w.field, Qt::Key_Escape); });
    QVERIFY_THROWS_EXCEPTION(Stopped, work.run(QStringLiteral("Copying..."), [&](const StopFlag &stop) {
                                 while (!stop)
                                     QThread::msleep(5);
                                 over = true;
                                 throw Stopped(QStringLiteral("stopped"));
                             }));
    QVERIFY(over);
    QVERIFY(!Wait::running());
}

QTEST_MAIN(TestWait)
#include "tst_wait.moc"
