// The real task service against a temporary store. Most runs are due at the moment the service's
// clock starts from; one test waits for the alarm.
#include "clock.h"
#include "servicefixture.h"
#include "storelock.h"
#include "taskservice.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

using namespace qvpvr;
using qvpvr::test::ServiceFixture;

namespace {
const QDateTime kStart(QDate(2026, 12, 4), QTime(18, 30));
constexpr int kWait = 60000; // ms; generous for a loaded two-core machine

// Appends its process id to started.txt and sleeps, ignoring SIGTERM when asked: the slowest
// recorder to end.
QByteArray sleeperBody(bool ignoreTerm, const char *pidFile = "started.txt")
{
    return QByteArray("#!/bin/sh\n") + (ignoreTerm ? "trap '' TERM\n" : "") + "echo $$ >> \"$HOME/" + pidFile
           + "\"\nexec sleep 600\n";
}

void writeFile(const QString &path, const QByteArray &text, QFileDevice::Permissions permissions)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        qFatal("cannot write %s", qPrintable(path));
    file.close();
    file.setPermissions(permissions);
}
} // namespace

class TestQvtaskd : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void dueTaskRuns();
    void runEndsAtItsDuration();
    void wrapperEndedWhole();
    void doneTaskIsDeleted();
    void failuresAreRecorded();
    void corruptAndUntrustedFilesAreNotRun();
    void missedRunIsRecorded();
    void handledRunIsRememberedWhateverTheDisk_data();
    void handledRunIsRememberedWhateverTheDisk();
    void storeRemovedAndMadeAgain();
    void secondServiceRefuses();
    void unwritableStoreIsItsOwnFailure();
    void stoppingEndsRunsAtOnce();
    void manyRunsWithFewDescriptors();
    void crashAroundAStart_data();
    void crashAroundAStart();
    void zoneChangeMovesTheNextRun();
    void readOnlyStoreStartsEachRunOnce();
};

void TestQvtaskd::dueTaskRuns()
{
    ServiceFixture f;
    f.serviceNow = kStart.addSecs(-2); // this one sleeps until the run is due
    const QString line = QStringLiteral(" -c12 -ntod -startr:\"My Show\"_1204_2026_1830_0060QV.mpg -limit:3600");
    f.addTask(QStringLiteral("My Show_1204_2026_1830_0060QV"), f.recorder(), line, TriggerType::Once, kStart, 60);
    f.addTask(QStringLiteral("Later_1204_2026_1930_0060QV"), f.recorder(), QStringLiteral("x"), TriggerType::Once,
              kStart.addSecs(3600), 60);
    QVERIFY(f.startService());

    QTRY_VERIFY_WITH_TIMEOUT(!f.markerText().isEmpty(), kWait);
    const QList<QByteArray> lines = f.markerText().split('\n');
    QCOMPARE(lines.mid(0, 7), (QList<QByteArray>{"ARG:-c12", "ARG:-ntod", "ARG:-startr:My Show_1204_2026_1830_0060QV.mpg",
                                                 "ARG:-limit:3600", "ENV:" + line.toUtf8(), "PWD:" + f.home().toUtf8(),
                                                 "HOME:" + f.home().toUtf8()}));
    QTRY_VERIFY_WITH_TIMEOUT(f.stateOf(QStringLiteral("My Show_1204_2026_1830_0060QV"))
                                 && f.stateOf(QStringLiteral("My Show_1204_2026_1830_0060QV"))->status == TaskStatus::NoMoreRuns,
                             kWait);
    const TaskState state = *f.stateOf(QStringLiteral("My Show_1204_2026_1830_0060QV"));
    QCOMPARE(state.exitCode, std::optional<int>(0));
    QCOMPARE(state.lastRun.date(), kStart.date());
    QVERIFY(QFile::exists(QDir(f.home()).filePath(QStringLiteral("runs"))));
    QVERIFY(!f.stateOf(QStringLiteral("Later_1204_2026_1930_0060QV"))); // not due yet
}

void TestQvtaskd::runEndsAtItsDuration()
{
    ServiceFixture f;
    f.serviceNow = kStart.addSecs(57); // late by 57 s, so the 1-minute run ends 3 s after it starts
    f.addTask(QStringLiteral("Short"), f.sleeper(), QString(), TriggerType::Once, kStart, 1, TriggerFlags::KillAtDurationEnd);
    QVERIFY(f.startService());
    QTRY_VERIFY_WITH_TIMEOUT(f.stateOf(QStringLiteral("Short")) && f.stateOf(QStringLiteral("Short"))->status == TaskStatus::Terminated,
                             kWait);
    QVERIFY(f.serviceLog().contains("Short: ended at the end of its duration"));
}

void TestQvtaskd::doneTaskIsDeleted()
{
    ServiceFixture f;
    f.addTask(QStringLiteral("Once only"), f.recorder(), QString(), TriggerType::Once, kStart, 30, 0, TaskFlags::DeleteWhenDone);
    f.addTask(QStringLiteral("Daily"), f.sleeper(), QString(), TriggerType::Daily, kStart.addSecs(600), 30, 0,
              TaskFlags::DeleteWhenDone);
    QVERIFY(f.startService());
    QTRY_VERIFY_WITH_TIMEOUT(!f.hasTask(QStringLiteral("Once only")), kWait);
    QVERIFY(!f.markerText().isEmpty());
    QVERIFY(f.hasTask(QStringLiteral("Daily"))); // runs left: kept
}

void TestQvtaskd::failuresAreRecorded()
{
    ServiceFixture f;
    f.addTask(QStringLiteral("Broken"), QDir(f.home()).filePath(QStringLiteral("no-such-recorder")), QString(),
              TriggerType::Once, kStart, 30);
    const QString failing = f.script(QStringLiteral("failing.sh"), "#!/bin/sh\necho tuning 12\necho no tuner answers >&2\n\nexit 3\n");
    f.addTask(QStringLiteral("Failing"), failing, QString(), TriggerType::Once, kStart, 30);
    f.addTask(QStringLiteral("Fine"), f.recorder(), QString(), TriggerType::Once, kStart.addSecs(1), 30);
    QVERIFY(f.startService());
    QTRY_VERIFY_WITH_TIMEOUT(f.stateOf(QStringLiteral("Broken")) && !f.stateOf(QStringLiteral("Broken"))->lastError.isEmpty(), kWait);
    const TaskState broken = *f.stateOf(QStringLiteral("Broken"));
    QVERIFY2(broken.lastError.contains(QStringLiteral("could not be started")), qPrintable(broken.lastError));
    QCOMPARE(broken.status, TaskStatus::HasNotRun);
    QVERIFY(!broken.exitCode);

    // Why a recording failed is what the recorder said last; the run log keeps the rest.
    QTRY_VERIFY_WITH_TIMEOUT(f.stateOf(QStringLiteral("Failing")) && f.stateOf(QStringLiteral("Failing"))->exitCode, kWait);
    const TaskState failed = *f.stateOf(QStringLiteral("Failing"));
    QCOMPARE(failed.exitCode, std::optional<int>(3));
    QCOMPARE(failed.lastError, QStringLiteral("no tuner answers"));

    QTRY_VERIFY_WITH_TIMEOUT(!f.markerText().isEmpty(), kWait); // the service went on
    QVERIFY2(f.serviceLog().count("Broken: ") == 1, f.serviceLog().constData()); // and did not try again
    QCOMPARE(f.service().state(), QProcess::Running);

    // A request to run a task the store does not hold is said, not dropped in silence.
    QFile request(QDir(f.store()).filePath(QStringLiteral(".run-nothing")));
    QVERIFY(request.open(QIODevice::WriteOnly));
    request.close();
    QTRY_VERIFY_WITH_TIMEOUT(f.serviceLog().contains("a request to run nothing now was dropped"), kWait);
}
void TestQvtaskd::corruptAndUntrustedFilesAreNotRun()
{
    ServiceFixture f;
    QVERIFY(QDir().mkpath(f.store()));
    QVERIFY(QFile::setPermissions(f.store(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    writeFile(QDir(f.store()).filePath(QStringLiteral("aaa.task")), "qvpvr task 1\nName=Cut short\nApplication=/bin/tr",
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Whoever may write a task file chooses what the service runs: such a file is refused.
    f.addTask(QStringLiteral("Group writable"), f.recorder(), QString(), TriggerType::Once, kStart, 30);
    const QString writable = QDir(f.store()).filePath(LocalTaskStore::safeKey(QStringLiteral("Group writable")) + QStringLiteral(".task"));
    QVERIFY(QFile::setPermissions(writable, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                                 | QFileDevice::WriteGroup));
    f.addTask(QStringLiteral("Good"), f.sleeper(), QString(), TriggerType::Once, kStart, 30);
    QVERIFY(f.startService());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(QDir(f.home()).filePath(QStringLiteral("sleeper.pid"))), kWait);
    QVERIFY(f.markerText().isEmpty());
    QVERIFY2(f.serviceLog().contains("aaa.task cannot be read"), f.serviceLog().constData());
    QVERIFY2(f.serviceLog().contains("refused"), f.serviceLog().constData());
    QCOMPARE(f.service().state(), QProcess::Running);
}
void TestQvtaskd::missedRunIsRecorded()
{
    ServiceFixture f;
    f.serviceNow = kStart.addSecs(10 * 60);
    f.addTask(QStringLiteral("Missed"), f.recorder(), QString(), TriggerType::Once, kStart, 5);
    f.addTask(QStringLiteral("Missed daily"), f.recorder(), QString(), TriggerType::Daily, kStart.addDays(-3), 5);
    f.addTask(QStringLiteral("Late"), f.recorder(), QString(), TriggerType::Once, kStart, 30); // 10 of 30 minutes gone
    QVERIFY(f.startService());
    QTRY_VERIFY_WITH_TIMEOUT(f.stateOf(QStringLiteral("Missed")) && f.stateOf(QStringLiteral("Missed daily")), kWait);
    QVERIFY(f.stateOf(QStringLiteral("Missed"))->lastError.startsWith(QStringLiteral("missed the run of 2026-12-04 18:30")));
    // The run it missed, not a moment made up from the clock: runs after it are still started.
    QCOMPARE(f.stateOf(QStringLiteral("Missed"))->lastDue, kStart.toUTC());
    QCOMPARE(f.stateOf(QStringLiteral("Missed daily"))->lastDue, kStart.toUTC());
    QTRY_VERIFY_WITH_TIMEOUT(!f.markerText().isEmpty(), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(f.stateOf(QStringLiteral("Late")) && f.stateOf(QStringLiteral("Late"))->exitCode == 0, kWait);
    QCOMPARE(f.serviceLog().count("started"), 1);
}

void TestQvtaskd::handledRunIsRememberedWhateverTheDisk_data()
{
    QTest::addColumn<bool>("stateUnwritable");
    QTest::addColumn<bool>("handWritten");
    QTest::newRow("state cannot be saved") << true << false;
    QTest::newRow("written by hand without a revision") << false << true;
}

void TestQvtaskd::handledRunIsRememberedWhateverTheDisk()
{
    QFETCH(bool, stateUnwritable);
    QFETCH(bool, handWritten);
    ServiceFixture f;
    const QString counting = f.script(QStringLiteral("count.sh"), "#!/bin/sh\necho $$ >> \"$HOME/started.txt\"\n");
    const QString key = LocalTaskStore::safeKey(QStringLiteral("Once"));
    if (handWritten) {
        QVERIFY(QDir().mkpath(f.store()));
        writeFile(QDir(f.store()).filePath(key + QStringLiteral(".task")),
                  "qvpvr task 1\nName=Once\nApplication=" + counting.toUtf8()
                      + "\n[Trigger 1]\nType=Once\nBeginDate=2026-12-04\nStartTime=18:30\nDuration=30\nend\n",
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    } else {
        f.addTask(QStringLiteral("Once"), counting, QString(), TriggerType::Once, kStart, 30);
    }
    if (stateUnwritable) // a folder where the state file goes: no save can replace it, even as root
        QVERIFY(QDir().mkpath(QDir(f.store()).filePath(key + QStringLiteral(".state"))));
    f.addTask(QStringLiteral("Later"), f.recorder(), QString(), TriggerType::Once, kStart.addDays(1), 30);
    QVERIFY(f.startService());
    QTRY_COMPARE_WITH_TIMEOUT(f.pidsIn(QStringLiteral("started.txt")).size(), 1, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(f.serviceLog().contains("Once: ended"), kWait);
    // Whatever the service does next comes after anything it would have started again.
    QCOMPARE(f.qvtasks({QStringLiteral("run"), QStringLiteral("Later")}), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!f.markerText().isEmpty(), kWait);
    QCOMPARE(f.pidsIn(QStringLiteral("started.txt")).size(), 1);
}
void TestQvtaskd::storeRemovedAndMadeAgain()
{
    ServiceFixture f;
    QVERIFY(f.startService());
    QVERIFY(QDir(f.store()).removeRecursively());
    // The service makes the folder again with its lock, so that no second service starts on it.
    QTRY_VERIFY_WITH_TIMEOUT(f.serviceLog().contains("watching it again"), kWait);
    QVERIFY(StoreLock::isHeld(f.store()));
    f.addTask(QStringLiteral("After"), f.recorder(), QString(), TriggerType::Once, kStart, 30);
    QTRY_VERIFY_WITH_TIMEOUT(!f.markerText().isEmpty(), kWait);
    QCOMPARE(f.service().state(), QProcess::Running);
}
void TestQvtaskd::secondServiceRefuses()
{
    ServiceFixture f;
    QVERIFY(f.startService());
    QProcess second;
    second.start(ServiceFixture::binary("qvtaskd"), {QStringLiteral("--store"), f.store()});
    QVERIFY(second.waitForFinished(kWait));
    QCOMPARE(second.exitCode(), 3);
    QVERIFY(second.readAllStandardError().contains("another task service already runs"));
    QCOMPARE(f.service().state(), QProcess::Running);
}

void TestQvtaskd::unwritableStoreIsItsOwnFailure()
{
    ServiceFixture f;
    // A file where the store folder should be: no service can work there, and it is not "another
    // service runs", which the unit would never try again.
    writeFile(f.store(), "not a folder", QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QProcess service;
    service.start(ServiceFixture::binary("qvtaskd"), {QStringLiteral("--store"), f.store()});
    QVERIFY(service.waitForFinished(kWait));
    QCOMPARE(service.exitCode(), 4);
    QVERIFY(service.readAllStandardError().contains("cannot be opened"));
}
void TestQvtaskd::stoppingEndsRunsAtOnce()
{
    ServiceFixture f;
    f.killDelay = 3;
    const QString stubborn = f.script(QStringLiteral("stubborn.sh"), sleeperBody(true));
    for (const char *name : {"One", "Two", "Three"})
        f.addTask(QString::fromLatin1(name), stubborn, QString(), TriggerType::Once, kStart, 120);
    QVERIFY(f.startService());
    QTRY_COMPARE_WITH_TIMEOUT(f.pidsIn(QStringLiteral("started.txt")).size(), 3, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(f.stateOf(QStringLiteral("Three")) && f.stateOf(QStringLiteral("Three"))->status == TaskStatus::Running,
                             kWait);
    f.service().terminate();
    // One wait for all three (3 s), not one after another (9 s), which systemd would cut short.
    QVERIFY(f.service().waitForFinished(7500));
    for (qint64 pid : f.pidsIn(QStringLiteral("started.txt")))
        QTRY_VERIFY_WITH_TIMEOUT(!ServiceFixture::isAlive(pid), kWait); // the recorders did not outlive the service
    const TaskState state = *f.stateOf(QStringLiteral("One"));
    QCOMPARE(state.status, TaskStatus::NoMoreRuns);
    QCOMPARE(state.lastError, QStringLiteral("the run was ended because the task service stopped"));
    QCOMPARE(state.runPid, 0);
}

void TestQvtaskd::wrapperEndedWhole()
{
    ServiceFixture f;
    f.serviceNow = kStart.addSecs(57); // the 1-minute run ends 3 s after it starts
    // A wrapper that starts the real recorder and waits; the recorder does not even end on SIGTERM.
    f.script(QStringLiteral("stubborn.sh"), sleeperBody(true, "recorder.txt"));
    const QString wrapper = f.script(QStringLiteral("wrapper.sh"), "#!/bin/sh\necho $$ >> \"$HOME/started.txt\"\n"
                                                                   "\"$HOME/stubborn.sh\" &\nwait\n");
    f.addTask(QStringLiteral("Wrapped"), wrapper, QString(), TriggerType::Once, kStart, 1, TriggerFlags::KillAtDurationEnd);
    QVERIFY(f.startService());
    QTRY_COMPARE_WITH_TIMEOUT(f.pidsIn(QStringLiteral("recorder.txt")).size(), 1, kWait);
    const qint64 recorder = f.pidsIn(QStringLiteral("recorder.txt")).first();
    QTRY_VERIFY_WITH_TIMEOUT(f.stateOf(QStringLiteral("Wrapped")) && f.stateOf(QStringLiteral("Wrapped"))->status == TaskStatus::Terminated,
                             kWait);
    QTRY_VERIFY_WITH_TIMEOUT(!ServiceFixture::isAlive(recorder), kWait);
}

void TestQvtaskd::manyRunsWithFewDescriptors()
{
    ServiceFixture f;
    f.openFileLimit = 64;
    const QString sleeper = f.script(QStringLiteral("sleeper40.sh"), sleeperBody(false));
    for (int i = 0; i < 40; ++i)
        f.addTask(QStringLiteral("Run %1").arg(i, 2, 10, QChar(u'0')), sleeper, QString(), TriggerType::Once, kStart, 60,
                  TriggerFlags::KillAtDurationEnd);
    QVERIFY(f.startService());
    QTRY_COMPARE_WITH_TIMEOUT(f.pidsIn(QStringLiteral("started.txt")).size(), 40, kWait);
    QVERIFY2(!f.serviceLog().contains("could not be started"), f.serviceLog().constData());
    f.service().terminate();
    QVERIFY(f.service().waitForFinished(kWait));
    for (qint64 pid : f.pidsIn(QStringLiteral("started.txt")))
        QTRY_VERIFY_WITH_TIMEOUT(!ServiceFixture::isAlive(pid), kWait);
}

void TestQvtaskd::crashAroundAStart_data()
{
    // The service is killed at a random moment and started again, in rounds, in parts that CTest
    // runs side by side: while it starts the run (from its own start to a little after the run's),
    // and once the run goes on.
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<bool>("duringTheStart");
    QTest::addColumn<int>("rounds");
    for (quint32 part = 1; part <= 4; ++part) {
        QTest::newRow(qPrintable(QStringLiteral("during%1").arg(part))) << 20261213 + part << true << 50;
        QTest::newRow(qPrintable(QStringLiteral("after%1").arg(part))) << 20261204 + part << false << 5;
    }
}

void TestQvtaskd::crashAroundAStart()
{
    // The run starts exactly once (never lost, never twice), a run that goes on is ended at its
    // end all the same, the new service holds the lock, no state stays "running" for a process
    // that is gone, and no process is left waiting for a service that is gone.
    QFETCH(quint32, seed);
    QFETCH(bool, duringTheStart);
    QFETCH(int, rounds);
    ServiceFixture f;
    const QString counting = f.script(QStringLiteral("counting.sh"), sleeperBody(false));
    QRandomGenerator random(seed);
    for (int round = 0; round < rounds; ++round) {
        const QString name = QStringLiteral("Round %1").arg(round, 2, 10, QChar(u'0'));
        // Due 57.5 s before the service's clock starts, and ended 2.5 s after: the runs are short,
        // and a slow start (a sanitizer's build, a loaded machine) still finds the run's time.
        const QDateTime dueMinute = kStart.addDays(round);
        f.serviceNow = dueMinute.addMSecs(57500);
        f.addTask(name, counting, QString(), TriggerType::Once, dueMinute, 1, TriggerFlags::KillAtDurationEnd);
        const qsizetype before = f.pidsIn(QStringLiteral("started.txt")).size();
        QElapsedTimer sinceStart;
        sinceStart.start();
        QVERIFY(duringTheStart ? f.launchService() : f.startService());
        QTest::qWait(int(random.bounded(0, duringTheStart ? 80 : 60)));
        f.killService();
        f.serviceNow = f.serviceNow.addMSecs(sinceStart.elapsed());
        QVERIFY(f.startService());
        QVERIFY(StoreLock::isHeld(f.store()));
        QTRY_VERIFY2_WITH_TIMEOUT(f.recordedStateOf(name) && f.recordedStateOf(name)->status != TaskStatus::Running
                                      && f.recordedStateOf(name)->lastDue.isValid(),
                                  qPrintable(name + u'\n' + QString::fromLocal8Bit(f.serviceLog())), kWait);
        const QList<qint64> pids = f.pidsIn(QStringLiteral("started.txt"));
        QVERIFY2(pids.size() - before == 1, qPrintable(QStringLiteral("%1 started %2 times\n%3")
                                                           .arg(name)
                                                           .arg(pids.size() - before)
                                                           .arg(QString::fromLocal8Bit(f.serviceLog()))));
        QCOMPARE(f.recordedStateOf(name)->runPid, 0);
        for (qint64 pid : pids.mid(before))
            QTRY_VERIFY_WITH_TIMEOUT(!ServiceFixture::isAlive(pid), kWait);
        f.killService();
    }
}

void TestQvtaskd::readOnlyStoreStartsEachRunOnce()
{
    if (const QString why = ServiceFixture::readOnlyMountProblem(); !why.isEmpty())
        QSKIP(qPrintable(why));
    // The service sees the store read-only: it starts the due run once, and once only, although
    // it can write down neither the run nor its end, and it says once that it cannot.
    ServiceFixture f;
    f.serviceNow = kStart.addSecs(58);
    const QString counting = f.script(QStringLiteral("counting.sh"), sleeperBody(false));
    f.addTask(QStringLiteral("Short"), counting, QString(), TriggerType::Once, kStart, 1, TriggerFlags::KillAtDurationEnd);
    f.readOnlyStore = true;
    QVERIFY2(f.startService(), f.serviceLog().constData());
    QTRY_COMPARE_WITH_TIMEOUT(f.pidsIn(QStringLiteral("started.txt")).size(), 1, kWait);
    const qint64 pid = f.pidsIn(QStringLiteral("started.txt")).first();
    QTRY_VERIFY_WITH_TIMEOUT(!ServiceFixture::isAlive(pid), kWait); // ended at its duration
    QTRY_VERIFY_WITH_TIMEOUT(f.serviceLog().contains("Short: ended"), kWait);
    QTest::qWait(1500); // the service plans again after the end: nothing starts the run a second time
    QCOMPARE(f.pidsIn(QStringLiteral("started.txt")).size(), 1);
    QCOMPARE(f.service().state(), QProcess::Running);
    QCOMPARE(f.serviceLog().count("cannot be saved"), 1);
    QVERIFY(!f.recordedStateOf(QStringLiteral("Short"))); // nothing was written
    QVERIFY(StoreLock::isHeld(f.store()));
    f.service().terminate();
    QVERIFY(f.service().waitForFinished(kWait));
}

void TestQvtaskd::zoneChangeMovesTheNextRun()
{
    // The service in this process, its clock set, the zone changed under it.
    const QByteArray oldZone = qgetenv("TZ");
    auto restore = qScopeGuard([&] {
        qputenv("TZ", oldZone);
        ::tzset();
    });
    QTemporaryDir home;
    const QString store = QDir(home.path()).filePath(QStringLiteral("tasks"));
    auto clock = std::make_shared<test::FakeClock>();
    clock->current = kStart.addSecs(-3600);
    {
        TaskScheduler scheduler(std::make_shared<LocalTaskStore>(store), clock);
        Task task = scheduler.create(QStringLiteral("Daily"));
        task.setApplication(QStringLiteral("/bin/true"));
        Trigger &trigger = task.triggers().create();
        trigger.type = TriggerType::Daily;
        trigger.beginDate = kStart.date();
        trigger.startTime = kStart.time();
        trigger.duration = 30;
        task.save();
    }
    StoreLock lock;
    QCOMPARE(lock.acquire(store), StoreLock::Taken);
    TaskService service(store, QDir(home.path()).filePath(QStringLiteral("runs")), home.path(), clock, &lock);
    service.start();
    QCOMPARE(service.nextWake(), QDateTime(kStart.date(), kStart.time(), Qt::UTC));
    qputenv("TZ", "Europe/Berlin");
    ::tzset();
    service.checkZone();
    QCOMPARE(service.nextWake(), QDateTime(kStart.date(), kStart.time().addSecs(-3600), Qt::UTC)); // 18:30 in Berlin
}
QTEST_GUILESS_MAIN(TestQvtaskd)
#include "tst_qvtaskd.moc"
