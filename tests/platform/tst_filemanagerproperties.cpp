// The Properties sheet over D-Bus against a bus of the test's own (a dbus-daemon with no services
// to start, so no real file manager can answer): the call a file manager receives, the failure
// when none answers, the wait for one that never answers, and the failure without a bus.
#include "error.h"
#include "filemanagerproperties.h"
#include "waiting.h"

#include <QDBusConnection>
#include <QPushButton>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

using namespace qvpvr;

namespace {

// Stands in for a file manager: records the items it was asked to show.
class FakeFileManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    // Holds the item list of the last ShowItemProperties call; each call replaces it, and the test
    // reads it only after the serving thread has stopped.
    QStringList uris;
    // The second argument of that call; the test expects it to arrive as an empty string.
    QString startupId;
public Q_SLOTS:
    // Becomes a method of the org.freedesktop.FileManager1 interface because the object is
    // registered with ExportAllSlots.
    void ShowItemProperties(const QStringList &items, const QString &id)
    {
        uris = items;
        startupId = id;
    }
};

} // namespace

// Every test runs against the private bus started in initTestCase, whose address is kept in
// m_address and handed to each FileManagerProperties.
class TestFileManagerProperties : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void noFileManagerAnswers();
    void theFileManagerIsAsked();
    void aSilentFileManagerIsNotWaitedForForever();
    void noBus();

private:
    // Holds the bus's socket and config and is also the folder whose Properties are asked for.
    QTemporaryDir m_dir;
    QProcess m_bus;
    // The address the daemon prints as its first line of output; empty if the daemon quit before
    // printing one.
    QString m_address;
};

void TestFileManagerProperties::initTestCase()
{
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty())
        QSKIP("dbus-daemon is not installed");
    QVERIFY(m_dir.isValid());
    // The config makes a session-type bus listening on a socket under m_dir and lists no service
    // directories. Its policy lets any connection send, receive and own any name, so the test's
    // own connections can claim org.freedesktop.FileManager1.
    QFile config(m_dir.filePath(QStringLiteral("bus.conf")));
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                 "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                 "<busconfig><type>session</type><listen>unix:dir="
                 + QFile::encodeName(m_dir.path())
                 + "</listen><auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\"/>"
                   "<allow receive_sender=\"*\"/><allow own=\"*\"/></policy></busconfig>\n");
    config.close();
    // With --nofork the daemon stays this QProcess's child so it can be stopped, and
    // --print-address=1 writes the address to standard output, where it is read below.
    m_bus.start(daemon, {QStringLiteral("--config-file=") + config.fileName(), QStringLiteral("--nofork"),
                         QStringLiteral("--print-address=1")});
    QVERIFY(m_bus.waitForStarted(20000));
    // The wait also ends when the daemon exits, so a rejected config fails at once with the
    // daemon's stderr instead of after twenty seconds.
    QTRY_VERIFY_WITH_TIMEOUT(m_bus.canReadLine() || m_bus.state() != QProcess::Running, 20000);
    m_address = QString::fromUtf8(m_bus.readLine()).trimmed();
    QVERIFY2(!m_address.isEmpty(), m_bus.readAllStandardError().constData());
}

void TestFileManagerProperties::cleanupTestCase()
{
    // The daemon is asked to end first and killed only if it is still running after twenty
    // seconds.
    if (m_bus.state() != QProcess::NotRunning) {
        m_bus.terminate();
        if (!m_bus.waitForFinished(20000)) {
            m_bus.kill();
            m_bus.waitForFinished(20000);
        }
    }
}

// Nothing owns the file manager's name on this bus, so showProperties must throw, and the message
// must name the folder.
void TestFileManagerProperties::noFileManagerAnswers()
{
    FileManagerProperties properties(m_address);
    try {
        properties.showProperties(m_dir.path());
        QFAIL("no file manager answered, and no failure was reported");
    } catch (const PlatformError &e) {
        QVERIFY2(e.message().contains(m_dir.path()), qPrintable(e.message()));
    }
}

void TestFileManagerProperties::theFileManagerIsAsked()
{
    // The file manager answers from a thread of its own while the caller waits.
    QThread thread;
    // The thread runs before the object moves to it, because the main thread is blocked inside
    // showProperties and only this second event loop can deliver the slot call.
    thread.start();
    // Deleted by hand at the end, once the thread it was moved to has stopped.
    auto *manager = new FakeFileManager;
    manager->moveToThread(&thread);
    QDBusConnection service = QDBusConnection::connectToBus(m_address, QStringLiteral("file manager"));
    QVERIFY(service.isConnected());
    QVERIFY(service.registerService(QStringLiteral("org.freedesktop.FileManager1")));
    QVERIFY(service.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), manager,
                                   QDBusConnection::ExportAllSlots));
    // The é and the blank exercise URI encoding: UTF-8 é becomes %C3%A9 and the blank becomes %20.
    const QString folder = m_dir.filePath(QStringLiteral("Récent shows"));
    QVERIFY(QDir().mkpath(folder));

    FileManagerProperties(m_address).showProperties(folder);

    // The name and object are withdrawn before the thread quits, so no later call can reach the
    // object.
    service.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
    service.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
    QDBusConnection::disconnectFromBus(QStringLiteral("file manager"));
    thread.quit();
    QVERIFY(thread.wait(20000));
    QCOMPARE(manager->uris, QStringList{QString::fromLatin1(QUrl::fromLocalFile(folder).toEncoded())});
    QVERIFY(manager->uris.first().startsWith(QStringLiteral("file:///")));
    QVERIFY(manager->uris.first().contains(QStringLiteral("R%C3%A9cent%20shows")));
    QCOMPARE(manager->startupId, QString());
    delete manager;
}

void TestFileManagerProperties::aSilentFileManagerIsNotWaitedForForever()
{
    // A file manager that takes the call and never answers: the window lives on and Cancel ends it.
    test::SilentObject silent;
    QDBusConnection service = QDBusConnection::connectToBus(m_address, QStringLiteral("silent file manager"));
    QVERIFY(service.registerService(QStringLiteral("org.freedesktop.FileManager1")));
    QVERIFY(service.registerVirtualObject(QStringLiteral("/org/freedesktop/FileManager1"), &silent));
    test::LiveWindow w;
    QVERIFY(w.active());
    bool moved = false;
    // The checks after the call depend on this callback running while showProperties waits.
    test::duringWait([&](QWidget *line) {
        moved = w.tabMoves();
        // Cancel is clicked only after the silent object holds the call, so the count checked
        // below is exactly one.
        QTRY_VERIFY_WITH_TIMEOUT(silent.calls > 0, 20000); // the file manager has the call
        QTest::mouseClick(line->findChild<QPushButton *>(Wait::CancelName), Qt::LeftButton);
    });
    QString why;
    // The error is caught into why rather than compared here, so the service is withdrawn before a
    // failing comparison ends the test.
    try {
        FileManagerProperties(m_address).showProperties(m_dir.path());
    } catch (const PlatformError &e) {
        why = e.message();
    }
    service.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
    service.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
    QDBusConnection::disconnectFromBus(QStringLiteral("silent file manager"));
    QCOMPARE(why, QStringLiteral("The Properties of %1 were not waited for.").arg(m_dir.path()));
    // Exactly one call: cancelling sends no second try.
    QCOMPARE(silent.calls, 1);
    QVERIFY(moved);
    QVERIFY(w.ticks > 0);
}

void TestFileManagerProperties::noBus()
{
    // No socket exists at this path, so connecting fails and showProperties must throw.
    FileManagerProperties properties(QStringLiteral("unix:path=") + m_dir.filePath(QStringLiteral("no-bus")));
    QVERIFY_THROWS_EXCEPTION(PlatformError, properties.showProperties(m_dir.path()));
}

QTEST_MAIN(TestFileManagerProperties)
#include "tst_filemanagerproperties.moc"
