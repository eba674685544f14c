// Another PC picked from the network listing and reached over SFTP, as the program's task
// scheduler reaches it, through the store helper: the name is looked up through Avahi (the test's own, loopback only, in a
// namespace), the connection goes to the address and SSH port the PC published (an sshd of the
// test's own on 127.0.0.1), and the host key is checked under the host name the PC published.
#include "makeservices.h"
#include "avahifixture.h"
#include "helperstorefiles.h"
#include "localtaskstore.h"
#include "sshserver.h"
#include "testservices.h"

#include <QDirIterator>
#include <QtTest>

using namespace qvpvr;
using qvpvr::test::AvahiFixture;
using qvpvr::test::SshServer;

namespace {

// Avahi's own host in the namespace: its addresses are the loopback ones, where the sshd listens.
const QString kPc = AvahiFixture::HostName;
const QString kPcHost = AvahiFixture::HostName + QStringLiteral(".local");

int openDescriptors()
{
    const QStringList fds =
        QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    return int(fds.size());
}

} // namespace

class TestRemoteStore : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void programListsThePcsOfTheSystemBus();
    void listedPcIsReachedAtItsPublishedAddress();
    void hostKeyIsCheckedUnderThePublishedName_data();
    void hostKeyIsCheckedUnderThePublishedName();
    void pcNobodyListsIsNotReached();

private:
    std::unique_ptr<TaskScheduler> scheduler();

    SshServer m_server;
    AvahiFixture m_avahi;
    std::shared_ptr<HelperNetworkPcs> m_pcs;
    QString m_folder;
    std::shared_ptr<test::FakeClock> m_clock = std::make_shared<test::FakeClock>();
};

void TestRemoteStore::initTestCase()
{
    qunsetenv("SSH_AUTH_SOCK"); // the test's key only
    if (const QString why = m_server.start(); !why.isEmpty())
        QSKIP(qPrintable(QStringLiteral("no SSH server of the test's own: %1").arg(why)));
    bool skip = false;
    const QString why = m_avahi.start(&skip);
    if (skip)
        QSKIP(qPrintable(why));
    QVERIFY2(why.isEmpty(), qPrintable(why));
    QVERIFY2(m_avahi.startAvahi(), m_avahi.logs().constData());
    // The program's services ask the system bus: here, the namespace's.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", m_avahi.busAddress().toLocal8Bit());
    // The PC as its task service announces it, at the address and port of the test's sshd.
    QVERIFY2(m_avahi.announce({{kPc, QString(), QString(), m_server.port(), {"version=6.1"}}}),
             m_avahi.logs().constData());
    m_pcs = std::make_shared<HelperNetworkPcs>();
}

void TestRemoteStore::cleanupTestCase()
{
    m_pcs.reset();
    m_server.stop();
}

void TestRemoteStore::init()
{
    static int n = 0;
    m_folder = QDir(m_server.folder()).filePath(QStringLiteral("remote%1/tasks").arg(++n));
    QVERIFY(QDir().mkpath(m_folder));
    QVERIFY(QFile::setPermissions(m_folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    m_server.setKnownHosts(m_server.knownHostsLine(kPcHost));
}

std::unique_ptr<TaskScheduler> TestRemoteStore::scheduler()
{
    auto local = std::make_shared<LocalTaskStore>(QDir(m_server.folder()).filePath(QStringLiteral("local")));
    auto s = std::make_unique<TaskScheduler>(local, m_clock, helperStoreOpener(m_pcs, m_server.options(m_folder)));
    s->setRemoteAccount(SshServer::currentUser(), QString());
    return s;
}

// The services the program is made with list the PCs through Avahi on the system bus.
void TestRemoteStore::programListsThePcsOfTheSystemBus()
{
    const QString data = QDir(m_server.folder()).filePath(QStringLiteral("data"));
    Services services = makeServices(ServiceParts{data, data, nullptr, m_clock, nullptr, nullptr});
    QVERIFY(services.networkPcs);
    QCOMPARE(services.networkPcs->EnumerateServers(-1, QString()), kPc + u',');
    QCOMPARE(services.networkPcs->GetServerVersion(QStringLiteral("\\\\") + kPc), QStringLiteral("V 6.1"));
    QCOMPARE(services.networkPcs->GetServerVersion(QStringLiteral("qvnosuchpc")), QString());
}

void TestRemoteStore::listedPcIsReachedAtItsPublishedAddress()
{
    QCOMPARE(m_pcs->EnumerateServers(-1, QString()), kPc + u',');
    QCOMPARE(m_pcs->GetServerVersion(kPc), QStringLiteral("V 6.1"));

    const int descriptors = openDescriptors();
    {
        std::unique_ptr<TaskScheduler> s = scheduler();
        s->selectComputer(QStringLiteral("\\\\") + kPc.toUpper());
        s->refresh();
        QCOMPARE(s->count(), 0);
        Task t = s->create(QStringLiteral("News_1205_2026_2000_0060QV"));
        t.triggers().create();
        t.save();
        QCOMPARE(t.status(), TaskStatus::HasNotRun);
        s->refresh();
        QCOMPARE(s->count(), 1);
        QCOMPARE(s->nameAt(1), QStringLiteral("News_1205_2026_2000_0060QV"));
    }
    QCOMPARE(QDir(m_folder).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("news_1205_2026_2000_0060qv.task")});
    // The connection's socket went with the store.
    QCOMPARE(openDescriptors(), descriptors);
}

void TestRemoteStore::hostKeyIsCheckedUnderThePublishedName_data()
{
    QTest::addColumn<QByteArray>("knownHosts");
    // Recorded under the address the PC was reached at: not the name it is known by.
    QTest::newRow("recorded for the address only") << m_server.knownHostsLine();
    QTest::newRow("another key under the name") << m_server.otherKeyLine(kPcHost);
    QTest::newRow("nothing recorded") << QByteArray();
}

void TestRemoteStore::hostKeyIsCheckedUnderThePublishedName()
{
    QFETCH(QByteArray, knownHosts);
    m_server.setKnownHosts(knownHosts);
    const int descriptors = openDescriptors();
    {
        std::unique_ptr<TaskScheduler> s = scheduler();
        s->selectComputer(kPc);
        try {
            Task t = s->create(QStringLiteral("News_1205_2026_2000_0060QV"));
            t.triggers().create();
            t.save();
            QFAIL("a host key not recorded under the PC's name was accepted");
        } catch (const PlatformError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("[%1]:%2").arg(kPcHost).arg(m_server.port())),
                     qPrintable(e.message()));
            QVERIFY2(e.message().contains(m_server.hostFingerprint()), qPrintable(e.message()));
        }
        QVERIFY(QDir(m_folder).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }
    QCOMPARE(openDescriptors(), descriptors); // the store's helper went with it
}

void TestRemoteStore::pcNobodyListsIsNotReached()
{
    std::unique_ptr<TaskScheduler> s = scheduler();
    s->selectComputer(QStringLiteral("qvnosuchpc"));
    QVERIFY_THROWS_EXCEPTION(PlatformError, s->refresh());
    QVERIFY(QDir(m_folder).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

QTEST_GUILESS_MAIN(TestRemoteStore)
#include "tst_remotestore.moc"
