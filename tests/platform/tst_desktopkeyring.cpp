// The desktop keyring on a desktop without one: a session bus of the test's own where no keyring
// service answers. Nothing is read, a write fails saying so, and the secret lands in no file:
// QtKeychain's plain-file fallback stays off. A keyring that takes the call and never answers is
// waited for with the window alive, and Escape gives up.
#include "error.h"
#include "keyring.h"
#include "waiting.h"

#include <QDirIterator>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace qvpvr;

class TestDesktopKeyring : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_home;
    QProcess m_bus;

private Q_SLOTS:
    void initTestCase();
    void withoutKeyringNothingIsKept();
    void aSilentKeyringIsNotWaitedForForever();
    void cleanupTestCase();
};

void TestDesktopKeyring::initTestCase()
{
    QVERIFY(m_home.isValid());
    // Every place a fallback could write to is the test's own.
    qputenv("HOME", m_home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", m_home.filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", m_home.filePath(QStringLiteral("data")).toLocal8Bit());
    qunsetenv("DISPLAY");
    // The KWallet side: the one where QtKeychain falls back to a plain file when asked to.
    qputenv("XDG_CURRENT_DESKTOP", "KDE");
    qputenv("KDE_SESSION_VERSION", "5");
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty())
        QSKIP("dbus-daemon is not installed");
    m_bus.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    QVERIFY(m_bus.waitForStarted(20000));
    QTRY_VERIFY_WITH_TIMEOUT(m_bus.canReadLine(), 20000);
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_bus.readLine().trimmed());
}

void TestDesktopKeyring::withoutKeyringNothingIsKept()
{
    const QString secret = QStringLiteral("never-in-a-file-7Q");
    const std::shared_ptr<Keyring> keyring = makeDesktopKeyring();
    QVERIFY(!keyring->read(QStringLiteral("rpass")).has_value());
    try {
        keyring->write(QStringLiteral("rpass"), secret);
        QFAIL("a write without a keyring succeeded");
    } catch (const PlatformError &e) {
        QVERIFY(!e.message().isEmpty());
        QVERIFY(!e.message().contains(secret));
    }
    QVERIFY(!keyring->read(QStringLiteral("rpass")).has_value());
    QDirIterator files(m_home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY2(!file.readAll().contains(secret.toUtf8()), qPrintable(file.fileName()));
    }
}

void TestDesktopKeyring::aSilentKeyringIsNotWaitedForForever()
{
    test::SilentObject silent;
    QDBusConnection service = QDBusConnection::connectToBus(QString::fromLocal8Bit(qgetenv("DBUS_SESSION_BUS_ADDRESS")),
                                                            QStringLiteral("silent keyring"));
    QVERIFY(service.registerService(QStringLiteral("org.kde.kwalletd5")));
    QVERIFY(service.registerVirtualObject(QStringLiteral("/modules/kwalletd5"), &silent));
    test::LiveWindow w;
    QVERIFY(w.active());
    int ticksDuring = 0;
    test::duringWait([&](QWidget *) {
        // Once the keyring has the call, however long the bus took to carry it.
        QTRY_VERIFY_WITH_TIMEOUT(silent.calls > 0, 20000);
        ticksDuring = w.ticks;
        QTest::keyClick(w.field, Qt::Key_Escape);
    });
    QString why;
    try {
        makeDesktopKeyring()->write(QStringLiteral("rpass"), QStringLiteral("never-kept"));
    } catch (const PlatformError &e) {
        why = e.message();
    }
    service.unregisterObject(QStringLiteral("/modules/kwalletd5"));
    service.unregisterService(QStringLiteral("org.kde.kwalletd5"));
    QDBusConnection::disconnectFromBus(QStringLiteral("silent keyring"));
    QCOMPARE(why, QStringLiteral("The keyring was not waited for."));
    QVERIFY(silent.calls > 0);
    QVERIFY(ticksDuring > 0);
}

void TestDesktopKeyring::cleanupTestCase()
{
    if (m_bus.state() != QProcess::NotRunning) {
        m_bus.kill();
        m_bus.waitForFinished(20000);
    }
}

QTEST_MAIN(TestDesktopKeyring)
#include "tst_desktopkeyring.moc"
