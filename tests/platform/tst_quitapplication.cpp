// The program's end as the services give it: every event loop is left, a modal dialog's nested one
// too, so that the remote scheduler's end of the program does not wait for the dialogs under it.
#include "makeservices.h"

#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace qvpvr;

class TestQuitApplication : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void leavesEveryLoop();
};

void TestQuitApplication::leavesEveryLoop()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const Services services = makeServices(ServiceParts{dir.path(), dir.path(), nullptr, nullptr, nullptr, nullptr});
    QVERIFY(services.quitApplication);

    bool innerLeft = false;
    bool gaveUp = false;
    QEventLoop outer;
    // Should the hook leave no loop, the test ends the loops itself and fails, rather than hang.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        gaveUp = true;
        QCoreApplication::exit(1);
    });
    watchdog.start(30000);
    QTimer::singleShot(0, &outer, [&] {
        QEventLoop inner; // a modal dialog's loop, opened from the outer one
        QTimer::singleShot(0, &inner, [&] { services.quitApplication(); });
        inner.exec();
        innerLeft = true;
    });
    outer.exec();
    QVERIFY(innerLeft);
    QVERIFY(!gaveUp);
}

QTEST_GUILESS_MAIN(TestQuitApplication)
#include "tst_quitapplication.moc"
