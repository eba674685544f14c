// The task store over four kinds of files: this PC's folder, files kept in memory, and another
// PC's folder over SFTP (an sshd of the test's own on 127.0.0.1), asked here and through the store
// helper as the windows ask it. All must keep the same promises: a new name is taken
// once, a task saved over someone else's change is refused, a failure leaves the stored task as it was.
#include "error.h"
#include "helperstorefiles.h"
#include "localtaskstore.h"
#include "memorystorefiles.h"
#include "sftpstorefiles.h"
#include "sshserver.h"
#include "taskscheduler.h"
#include "testservices.h"

#include <QtTest>

using namespace qvpvr;

class TestTaskStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void promisesOfEveryStore_data();
    void promisesOfEveryStore();
    void failuresLeaveTheTaskAsItWas_data();
    void failuresLeaveTheTaskAsItWas();
    void aSilentPcCostsOneAttempt();

private:
    std::shared_ptr<TaskStore> makeStore(const QString &kind, test::TestServices &ts)
    {
        if (kind == QLatin1String("memory")) {
            m_files = std::make_shared<test::MemoryStoreFiles>();
            return std::make_shared<TaskStore>(m_files);
        }
        if (kind == QLatin1String("sftp") || kind == QLatin1String("helper")) {
            const QString folder = ts.path(QStringLiteral("remote/tasks"));
            QDir().mkpath(folder);
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            const SftpAccount account = m_server.account(test::SshServer::currentUser());
            if (kind == QLatin1String("helper"))
                return std::make_shared<TaskStore>(std::make_shared<HelperStoreFiles>(account, m_server.options(folder)));
            return std::make_shared<TaskStore>(std::make_shared<SftpStoreFiles>(account, m_server.options(folder)));
        }
        return std::make_shared<LocalTaskStore>(ts.path(QStringLiteral("tasks")));
    }
    // The server starts with the first row that needs it; empty when it runs.
    QString serverProblem()
    {
        if (!m_serverTried) {
            m_serverTried = true;
            qunsetenv("SSH_AUTH_SOCK");
            m_serverProblem = m_server.start();
        }
        return m_serverProblem;
    }
    static Task newTask(TaskScheduler &s, const QString &name, const QString &application)
    {
        Task t = s.create(name);
        t.setApplication(application);
        Trigger &trigger = t.triggers().create();
        trigger.beginDate = QDate(2026, 12, 4);
        trigger.startTime = QTime(18, 30);
        trigger.duration = 30;
        return t;
    }
    static QString applicationOf(TaskScheduler &s, int index)
    {
        s.refresh();
        return s.item(index).application();
    }

    std::shared_ptr<test::MemoryStoreFiles> m_files;
    test::SshServer m_server;
    bool m_serverTried = false;
    QString m_serverProblem;
};

void TestTaskStore::promisesOfEveryStore_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("this PC's folder") << QStringLiteral("local");
    QTest::newRow("files in memory") << QStringLiteral("memory");
    QTest::newRow("another PC over SFTP") << QStringLiteral("sftp");
    QTest::newRow("another PC through the store helper") << QStringLiteral("helper");
}

void TestTaskStore::promisesOfEveryStore()
{
    QFETCH(QString, kind);
    if ((kind == QLatin1String("sftp") || kind == QLatin1String("helper")) && !serverProblem().isEmpty())
        QSKIP(qPrintable(QStringLiteral("no SSH server of the test's own: %1").arg(serverProblem())));
    test::TestServices ts;
    auto store = makeStore(kind, ts);
    TaskScheduler first(store, ts.clock);
    TaskScheduler second(store, ts.clock);

    // A new name is taken once: the second creation made before the first save is refused.
    Task mine = newTask(first, QStringLiteral("News"), QStringLiteral("/bin/first"));
    Task theirs = newTask(second, QStringLiteral("NEWS"), QStringLiteral("/bin/second"));
    mine.save();
    QVERIFY_THROWS_EXCEPTION(PlatformError, theirs.save());
    QCOMPARE(applicationOf(first, 1), QStringLiteral("/bin/first"));

    // Saved again over a change someone else made since it was read: refused, and theirs stays.
    first.refresh();
    second.refresh();
    Task a = first.item(1);
    Task b = second.item(1);
    b.setApplication(QStringLiteral("/bin/changed"));
    b.save();
    a.setApplication(QStringLiteral("/bin/stale"));
    try {
        a.save();
        QFAIL("a save over a newer definition was taken");
    } catch (const PlatformError &e) {
        QVERIFY2(e.message().contains(QStringLiteral("changed or removed since it was read")), qPrintable(e.message()));
    }
    QCOMPARE(applicationOf(first, 1), QStringLiteral("/bin/changed"));
    // Read again, it can be saved; and saved twice in a row by the same hands.
    Task again = first.item(1);
    again.setApplication(QStringLiteral("/bin/again"));
    again.save();
    again.setApplication(QStringLiteral("/bin/twice"));
    again.save();
    QCOMPARE(applicationOf(second, 1), QStringLiteral("/bin/twice"));

    // Removed by one, saved by the other: refused, not made again.
    Task late = second.item(1);
    first.remove(1);
    QVERIFY_THROWS_EXCEPTION(PlatformError, late.save());
    first.refresh();
    QCOMPARE(first.count(), 0);
}

void TestTaskStore::failuresLeaveTheTaskAsItWas_data()
{
    QTest::addColumn<int>("operation");
    QTest::newRow("write") << int(test::MemoryStoreFiles::Write);
    QTest::newRow("read before write") << int(test::MemoryStoreFiles::Read);
}

void TestTaskStore::failuresLeaveTheTaskAsItWas()
{
    QFETCH(int, operation);
    test::TestServices ts;
    auto store = makeStore(QStringLiteral("memory"), ts);
    TaskScheduler s(store, ts.clock);
    newTask(s, QStringLiteral("News"), QStringLiteral("/bin/old")).save();
    s.refresh();
    Task t = s.item(1);
    const QString revision = t.definition().revision;
    t.setApplication(QStringLiteral("/bin/new"));
    m_files->failNext(test::MemoryStoreFiles::Operation(operation), QStringLiteral("the line went down"));
    QVERIFY_THROWS_EXCEPTION(PlatformError, t.save());
    QCOMPARE(t.definition().revision, revision);
    QCOMPARE(applicationOf(s, 1), QStringLiteral("/bin/old"));
    t.save(); // the failure is over: the same task saves
    QCOMPARE(applicationOf(s, 1), QStringLiteral("/bin/new"));

    // A file the store may not trust keeps its place in the list, with the reason.
    m_files->refused.insert(s.item(1).key() + QStringLiteral(".task"));
    s.refresh();
    QCOMPARE(s.count(), 1);
    try {
        s.item(1);
        QFAIL("a refused task was read");
    } catch (const PlatformError &e) {
        QVERIFY2(e.message().contains(QStringLiteral("is refused")), qPrintable(e.message()));
    }
}

void TestTaskStore::aSilentPcCostsOneAttempt()
{
    // The PC listed its folder and then stopped answering: the listing of its 20 tasks asks once,
    // and every task keeps its row with why it could not be read.
    test::TestServices ts;
    std::shared_ptr<TaskStore> store = makeStore(QStringLiteral("memory"), ts);
    TaskScheduler s(store, ts.clock);
    for (int i = 0; i < 20; ++i) {
        Task t = newTask(s, QStringLiteral("Show %1").arg(i, 2, 10, QChar(u'0')), QStringLiteral("/bin/true"));
        t.save();
        store->writeState(t.key(), TaskState{});
    }
    m_files->calls.clear();
    m_files->silentAfterListing = true;
    s.refresh();
    QCOMPARE(m_files->calls.value(test::MemoryStoreFiles::Read), 1);
    QCOMPARE(s.count(), 20);
    for (int i = 1; i <= s.count(); ++i) {
        QVERIFY_THROWS_EXCEPTION(PlatformError, s.item(i));
        QCOMPARE(s.nameAt(i), QStringLiteral("show %1").arg(i - 1, 2, 10, QChar(u'0')));
    }
}

QTEST_GUILESS_MAIN(TestTaskStore)
#include "tst_taskstore.moc"
