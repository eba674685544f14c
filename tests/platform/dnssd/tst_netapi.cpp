// The PC listing over DNS-SD against an Avahi daemon of the test's own (loopback only), with the
// real task service announcing its PC, and without Avahi or without a system bus at all.
#include "avahifixture.h"
#include "netapi.h"
#include "servicefixture.h"

#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QRegularExpression>
#include <QSysInfo>
#include <QtTest>
#include <csignal>
#include <sys/prctl.h>

using namespace qvpvr;
using qvpvr::test::AvahiFixture;
using qvpvr::test::ServiceFixture;

namespace {

// Timeout in milliseconds for the QTRY waits on the service's log and on Avahi's listings.
constexpr int kWait = 60000;

// This is a macro rather than a function because QSKIP and QVERIFY2 return from the test function
// that expands it. A skip reason ends the test as skipped, any other reason fails it, and Avahi is
// started only when withAvahi is true, with its logs shown if that fails.
#define START_AVAHI(fixture, withAvahi)                                                                                \
    do {                                                                                                               \
        bool skip = false;                                                                                             \
        const QString why = (fixture).start(&skip);                                                                    \
        if (skip)                                                                                                      \
            QSKIP(qPrintable(why));                                                                                    \
        QVERIFY2(why.isEmpty(), qPrintable(why));                                                                      \
        if (withAvahi)                                                                                                 \
            QVERIFY2((fixture).startAvahi(), (fixture).logs().constData());                                            \
    } while (false)

// The version the task service announces: the running kernel's major.minor.
QString kernelVersion()
{
    // Takes the leading major.minor of the kernel version; for example, "6.8.0-45-generic" gives
    // "6.8". If there is no match, the result is just ".".
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^(\\d+)\\.(\\d+)")).match(QSysInfo::kernelVersion());
    return m.captured(1) + u'.' + m.captured(2);
}

} // namespace

class TestNetApi : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // QByteArrayList is registered once before any test, so TXT lists can be sent and received on
    // D-Bus.
    void initTestCase() { qDBusRegisterMetaType<QByteArrayList>(); }
    void listsTheTaskServicePc();
    void recordsOfOneHostMakeOnePc();
    void noAvahiGivesEmptyResults_data();
    void noAvahiGivesEmptyResults();
    void serviceWorksWithoutAvahi_data();
    void serviceWorksWithoutAvahi();
};

void TestNetApi::listsTheTaskServicePc()
{
    AvahiFixture avahi;
    START_AVAHI(avahi, true);
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QProcess service;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The service reaches the namespace's bus as its system bus and therefore publishes to the
    // test's Avahi.
    env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), avahi.busAddress());
    env.insert(QStringLiteral("QVPVR_HOME"), home.path());
    service.setProcessEnvironment(env);
    // A test that dies does not leave its service behind.
    service.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    // The port 2222 given here is what both the log line and the record's sshPort are checked
    // against.
    service.start(ServiceFixture::binary("qvtaskd"), {QStringLiteral("--store"), home.filePath(QStringLiteral("tasks")),
                                                      QStringLiteral("--ssh-port"), QStringLiteral("2222")});
    QVERIFY(service.waitForStarted(30000));
    // The guard stops the service on every exit from the test, including a failed check, and kills
    // it if it does not end within 30 s.
    const auto stop = qScopeGuard([&service] {
        service.terminate();
        if (!service.waitForFinished(30000))
            service.kill();
        service.waitForFinished(5000);
    });
    QByteArray log;
    // readAllStandardError drains the pipe, so the text is accumulated across retries. On failure,
    // the message shows the service's log followed by Avahi's.
    QTRY_VERIFY2_WITH_TIMEOUT(
        (log += service.readAllStandardError()).contains("this PC is listed on the network as qvtestpc"),
        (log + avahi.logs()).constData(), kWait);
    QVERIFY2(log.contains("SSH port 2222, version " + kernelVersion().toLatin1()), log.constData());

    clsNetAPI net(avahi.bus());
    // Each name is followed by a comma, so a single PC gives "qvtestpc,".
    QCOMPARE(net.EnumerateServers(-1, QString()), QStringLiteral("qvtestpc,"));
    QCOMPARE(net.GetServerVersion(QStringLiteral("qvtestpc")), QStringLiteral("V ") + kernelVersion());
    // The lookup also accepts leading backslashes and upper case and still yields the lower-case
    // name.
    const std::optional<ServerRecord> record = net.server(QStringLiteral("\\\\QVTESTPC"));
    QVERIFY(record);
    QCOMPARE(record->name, QStringLiteral("qvtestpc"));
    QCOMPARE(record->hostName, QStringLiteral("qvtestpc.local"));
    QCOMPARE(record->sshPort, quint16(2222));
    QVERIFY2(record->addresses.contains(QHostAddress(QHostAddress::LocalHost)),
             qPrintable(QDebug::toString(record->addresses)));
    // The domain as typed, in any case; a new object asks afresh.
    clsNetAPI fresh(avahi.bus());
    QCOMPARE(fresh.GetServerVersion(QStringLiteral("qvtestpc.local")), QStringLiteral("V ") + kernelVersion());
    QCOMPARE(fresh.EnumerateServers(-1, QStringLiteral("local")), QStringLiteral("qvtestpc,"));
    QVERIFY(fresh.resolveHost(QStringLiteral("qvtestpc")).contains(QHostAddress(QHostAddress::LocalHost)));
    QCOMPARE(fresh.GetServerVersion(QStringLiteral("nosuchpc")), QString());

    // A service that ends takes its PC off the list.
    service.terminate();
    QVERIFY(service.waitForFinished(30000));
    // A new object is built on every retry, so each check asks Avahi again instead of reusing
    // earlier results.
    QTRY_COMPARE_WITH_TIMEOUT(clsNetAPI(avahi.bus()).EnumerateServers(-1, QString()), QString(), kWait);

    // Avahi started after the service: the service follows.
    QVERIFY(avahi.stopAvahi());
    log.clear();
    service.start(ServiceFixture::binary("qvtaskd"),
                  {QStringLiteral("--store"), home.filePath(QStringLiteral("tasks"))});
    // The service first reports that Avahi is missing, then, after Avahi starts, reports the
    // listing without being restarted.
    QTRY_VERIFY2_WITH_TIMEOUT(
        (log += service.readAllStandardError()).contains("not listed on the network: Avahi is not running"),
        log.constData(), kWait);
    QVERIFY(avahi.startAvahi());
    QTRY_VERIFY2_WITH_TIMEOUT((log += service.readAllStandardError()).contains("listed on the network as qvtestpc"),
                              log.constData(), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(clsNetAPI(avahi.bus()).EnumerateServers(-1, QString()), QStringLiteral("qvtestpc,"),
                              kWait);
}

void TestNetApi::recordsOfOneHostMakeOnePc()
{
    AvahiFixture avahi;
    START_AVAHI(avahi, true);
    // Two services of Avahi's own host (both address families), two other PCs, one without a version.
    QVERIFY2(
        avahi.announce({{QStringLiteral("qvtestpc"), {}, {}, 22, {"version=6.1"}},
                        {QStringLiteral("second user on qvtestpc"), {}, {}, 22, {"version=6.1"}},
                        {QStringLiteral("Other"),
                         QStringLiteral("OtherPC.local"),
                         QStringLiteral("127.0.0.2"),
                         2200,
                         {"txtvers=1", "version= 4.0 "}},
                        {QStringLiteral("old"), QStringLiteral("aold.local"), QStringLiteral("127.0.0.3"), 22, {}}}),
        avahi.logs().constData());

    clsNetAPI net(avahi.bus());
    // Names come from the host, not the service; for example, the service "Other" on OtherPC.local
    // is listed as OtherPC. The two services of qvtestpc make one entry. The order aold, OtherPC,
    // qvtestpc is alphabetical ignoring case, whereas byte order would put OtherPC first.
    QCOMPARE(net.EnumerateServers(-1, QString()), QStringLiteral("aold,OtherPC,qvtestpc,"));
    QCOMPARE(net.GetServerVersion(QStringLiteral("qvtestpc")), QStringLiteral("V 6.1"));
    // The lookup ignores case, and the TXT value " 4.0 " comes back trimmed.
    QCOMPARE(net.GetServerVersion(QStringLiteral("otherpc")), QStringLiteral("V 4.0"));
    QCOMPARE(net.GetServerVersion(QStringLiteral("aold")), QString()); // left out of the dialog's list
    const QList<ServerRecord> servers = net.servers();
    // servers() still includes aold, so its order matches the one above and index 1 is OtherPC.
    QCOMPARE(servers.size(), 3);
    QCOMPARE(servers[1].hostName, QStringLiteral("OtherPC.local"));
    QCOMPARE(servers[1].sshPort, quint16(2200));
    QCOMPARE(servers[1].addresses, QList<QHostAddress>{QHostAddress(QStringLiteral("127.0.0.2"))});
    // Each address once, IPv4 first.
    const QList<QHostAddress> own = servers[2].addresses;
    QVERIFY(!own.isEmpty());
    QCOMPARE(own.first().protocol(), QAbstractSocket::IPv4Protocol);
    // The set is the same size as the list only when no address appears twice.
    QCOMPARE(QSet<QHostAddress>(own.begin(), own.end()).size(), own.size());
}

void TestNetApi::noAvahiGivesEmptyResults_data()
{
    QTest::addColumn<bool>("withBus");
    QTest::newRow("no system bus") << false;
    QTest::newRow("a bus without Avahi") << true;
}

void TestNetApi::noAvahiGivesEmptyResults()
{
    QFETCH(bool, withBus);
    AvahiFixture avahi;
    // The socket path does not exist, so the connection is left unconnected; that is the "no
    // system bus" row.
    QDBusConnection bus =
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("nowhere"));
    if (withBus) {
        START_AVAHI(avahi, false);
        bus = avahi.bus();
    }
    // With no bus, or a bus without Avahi, every query below gives an empty result rather than
    // failing.
    clsNetAPI net(bus);
    QCOMPARE(net.EnumerateServers(-1, QString()), QString());
    QCOMPARE(net.EnumerateServers(-1, QStringLiteral("example.org")), QString());
    QCOMPARE(net.GetServerVersion(QStringLiteral("qvtestpc")), QString());
    QVERIFY(!net.server(QStringLiteral("qvtestpc")));
    QVERIFY(net.resolveHost(QStringLiteral("qvtestpc")).isEmpty());
}

void TestNetApi::serviceWorksWithoutAvahi_data()
{
    QTest::addColumn<bool>("withBus");
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("no system bus") << false << QByteArray("this PC is not listed on the network: no system bus");
    QTest::newRow("a bus without Avahi") << true
                                         << QByteArray("this PC is not listed on the network: Avahi is not running");
}

void TestNetApi::serviceWorksWithoutAvahi()
{
    QFETCH(bool, withBus);
    QFETCH(QByteArray, line);
    AvahiFixture avahi;
    QString address = QStringLiteral("unix:path=/nonexistent/bus");
    if (withBus) {
        START_AVAHI(avahi, false);
        address = avahi.busAddress();
    }
    const QByteArray saved = qgetenv("DBUS_SYSTEM_BUS_ADDRESS");
    // The address is set in this process's environment, and the guard below restores the saved
    // value on any exit from the test.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", address.toLocal8Bit());
    const auto restore = qScopeGuard([&saved] { qputenv("DBUS_SYSTEM_BUS_ADDRESS", saved); });

    ServiceFixture f;
    f.addTask(QStringLiteral("Show_1204_2026_1830_0060QV"), f.recorder(), QStringLiteral("x"), TriggerType::Once,
              f.serviceNow, 60);
    QVERIFY(f.startService());
    // The service still does its work: the task's marker appears even though the PC cannot be
    // listed.
    QTRY_VERIFY_WITH_TIMEOUT(!f.markerText().isEmpty(), kWait);
    QTRY_VERIFY2_WITH_TIMEOUT(f.serviceLog().contains(line), f.serviceLog().constData(), kWait);
    // The reason the PC is not listed is logged exactly once, not on every retry.
    QCOMPARE(f.serviceLog().count("not listed on the network"), 1);
}

QTEST_GUILESS_MAIN(TestNetApi)
#include "tst_netapi.moc"
