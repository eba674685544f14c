// The real task service against a temporary store, its clock set a moment before the runs.
#include "servicefixture.h"

#include <QDir>
#include <QFile>
#include <csignal>

using namespace qvpvr;
using qvpvr::test::ServiceFixture;

namespace {
// Two seconds after the fixture's default service clock of 18:29:58, so due tasks run almost at
// once.
const QDateTime kStart(QDate(2026, 12, 4), QTime(18, 30));
constexpr int kWait = 60000; // ms; generous for a loaded two-core machine
}

// Each test builds its own fixture, so every case gets a fresh home, store and service process.
class TestQvtaskd : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void dueTaskRuns();
    void runEndsAtItsDuration();
    void doneTaskIsDeleted();
    void missingApplicationIsRecorded();
    void corruptFileIsSurvived();
    void missedRunIsRecorded();
    void storeRemovedAndMadeAgain();
    void secondServiceRefuses();
    void stoppingEndsRuns();
};

void TestQvtaskd::dueTaskRuns()
{
    ServiceFixture f;
    // The recorder's output should show this split at spaces with the quotes removed, and the
    // whole string, leading space included, in its ENV line.
    const QString line = QStringLiteral(" -c12 -ntod -startr:\"My Show\"_1204_2026_1830_0060QV.mpg -limit:3600");
    f.addTask(QStringLiteral("My Show_1204_2026_1830_0060QV"), f.recorder(), line, TriggerType::Once, kStart, 60);
    // Due an hour later, so it must stay untouched for the whole test.
    f.addTask(QStringLiteral("Later_1204_2026_1930_0060QV"), f.recorder(), QStringLiteral("x"), TriggerType::Once,
              kStart.addSecs(3600), 60);
    QVERIFY(f.startService());

    QTRY_VERIFY_WITH_TIMEOUT(!f.markerText().isEmpty(), kWait);
    const QList<QByteArray> lines = f.markerText().split('\n');
    // The PWD line shows the run's working directory is the fixture's home folder.
    QCOMPARE(lines.mid(0, 6), (QList<QByteArray>{"ARG:-c12", "ARG:-ntod", "ARG:-startr:My Show_1204_2026_1830_0060QV.mpg",
                                                 "ARG:-limit:3600", "ENV:" + line.toUtf8(), "PWD:" + f.home().toUtf8()}));
    QTRY_VERIFY_WITH_TIMEOUT(f.stateOf(QStringLiteral("My Show_1204_2026_1830_0060QV"))
                                 && f.stateOf(QStringLiteral("My Show_1204_2026_1830_0060QV"))->status == TaskStatus::NoMoreRuns,
                             kWait);
    const TaskState state = *f.stateOf(QStringLiteral("My Show_1204_2026_1830_0060QV"));
    // A clean finish records exit code 0 and the run's date.
    QCOMPARE(state.exitCode, std::optional<int>(0));
    QCOMPARE(state.lastRun.date(), kStart.date());
    QVERIFY(QFile::exists(QDir(f.home()).filePath(QStringLiteral("runs"))));
    QVERIFY(!f.stateOf(QStringLiteral("Later_1204_2026_1930_0060QV"))); // not due yet
}

void TestQvtaskd::runEndsAtItsDuration()
{
    ServiceFixture f;
    f.serviceNow = kStart.addSecs(50); // late by 50 s, so the 1-minute run ends 10 s after it starts
    // The sleeper would outlive the one-minute window; with KillAtDurationEnd the service ends it,
    // and the state says Terminated.
    f.addTask(QStringLiteral("Short"), f.sleeper(), QString(), TriggerType::Once, kStart, 1, TriggerFlags::KillAtDurationEnd);
    QVERIFY(f.startService());
    QTRY_VERIFY_WITH_TIMEOUT(f.stateOf(QStringLiteral("Short")) && f.stateOf(QStringLiteral("Short"))->status == TaskStatus::Terminated,
                             kWait);
    QVERIFY(f.serviceLog().contains("Short: ended at the end of its duration"));
}

void TestQvtaskd::doneTaskIsDeleted()
{
    ServiceFixture f;
    // Both tasks carry DeleteWhenDone, but only the one-off task has no runs left after its run;
    // the daily task still has future runs.
    f.addTask(QStringLiteral("Once only"), f.recorder(), QString(), TriggerType::Once, kStart, 30, 0, TaskFlags::DeleteWhenDone);
    f.addTask(QStringLiteral("Daily"), f.sleeper(), QString(), TriggerType::Daily, kStart.addSecs(600), 30, 0,
              TaskFlags::DeleteWhenDone);
    QVERIFY(f.startService());
    QTRY_VERIFY_WITH_TIMEOUT(!f.hasTask(QStringLiteral("Once only")), kWait);
    QVERIFY(!f.markerText().isEmpty());
    QVERIFY(f.hasTask(QStringLiteral("Daily"))); // runs left: kept
}

void TestQvtaskd::missingApplicationIsRecorded()
{
    ServiceFixture f;
    // Points at a program that does not exist, so starting it fails.
    f.addTask(QStringLiteral("Broken"), QDir(f.home()).filePath(QStringLiteral("no-such-recorder")), QString(),
              TriggerType::Once, kStart, 30);
    // Due one second after the broken task, to show the service carries on after the failure.
    f.addTask(QStringLiteral("Fine"), f.recorder(), QString(), TriggerType::Once, kStart.addSecs(1), 30);
    QVERIFY(f.startService());
    QTRY_VERIFY_WITH_TIMEOUT(f.stateOf(QStringLiteral("Broken")) && !f.stateOf(QStringLiteral("Broken"))->lastError.isEmpty(), kWait);
    const TaskState broken = *f.stateOf(QStringLiteral("Broken"));
    QVERIFY2(broken.lastError.contains(QStringLiteral("could not be started")), qPrintable(broken.lastError));
    // Nothing ran, so the status stays HasNotRun and no exit code is recorded.
    QCOMPARE(broken.status, TaskStatus::HasNotRun);
    QVERIFY(!broken.exitCode);
    QTRY_VERIFY_WITH_TIMEOUT(!f.markerText().isEmpty(), kWait); // the service went on
    // Exactly one log line for the broken task means the failed start was not retried.
    QVERIFY2(f.serviceLog().count("Broken: ") == 1, f.serviceLog().constData()); // and did not try again
    QCOMPARE(f.service().state(), QProcess::Running);
}

void TestQvtaskd::corruptFileIsSurvived()
{
    ServiceFixture f;
    QVERIFY(QDir().mkpath(f.store()));
    QFile corrupt(QDir(f.store()).filePath(QStringLiteral("aaa.task")));
    QVERIFY(corrupt.open(QIODevice::WriteOnly));
    // A file cut short: its last line has no newline and required keys are missing.
    corrupt.write("qvpvr task 1\nName=Cut short\nApplication=/bin/tr");
    corrupt.close();
    f.addTask(QStringLiteral("Good"), f.recorder(), QString(), TriggerType::Once, kStart, 30);
    QVERIFY(f.startService());
    QTRY_VERIFY_WITH_TIMEOUT(!f.markerText().isEmpty(), kWait);
    QCOMPARE(f.service().state(), QProcess::Running);
}

void TestQvtaskd::missedRunIsRecorded()
{
    ServiceFixture f;
    // The clock starts ten minutes late: the 5-minute window has already passed, while the
    // 30-minute one still has 20 minutes left.
    f.serviceNow = kStart.addSecs(10 * 60);
    f.addTask(QStringLiteral("Missed"), f.recorder(), QString(), TriggerType::Once, kStart, 5);
    f.addTask(QStringLiteral("Late"), f.recorder(), QString(), TriggerType::Once, kStart, 30); // 10 of 30 minutes gone
    QVERIFY(f.startService());
    QTRY_VERIFY_WITH_TIMEOUT(f.stateOf(QStringLiteral("Missed")), kWait);
    QVERIFY(f.stateOf(QStringLiteral("Missed"))->lastError.startsWith(QStringLiteral("missed the run of 2026-12-04 18:30")));
    QTRY_VERIFY_WITH_TIMEOUT(!f.markerText().isEmpty(), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(f.stateOf(QStringLiteral("Late")) && f.stateOf(QStringLiteral("Late"))->exitCode == 0, kWait);
    // Only the late task was started; the missed one was recorded without running.
    QCOMPARE(f.serviceLog().count("started"), 1);
}

void TestQvtaskd::storeRemovedAndMadeAgain()
{
    ServiceFixture f;
    QVERIFY(f.startService());
    // Removes the whole store while the service watches it; the pause gives the service time to
    // see it gone before the task brings it back.
    QVERIFY(QDir(f.store()).removeRecursively());
    QTest::qWait(300);
    f.addTask(QStringLiteral("After"), f.recorder(), QString(), TriggerType::Once, kStart, 30);
    QTRY_VERIFY_WITH_TIMEOUT(!f.markerText().isEmpty(), kWait);
    QCOMPARE(f.service().state(), QProcess::Running);
}

void TestQvtaskd::secondServiceRefuses()
{
    ServiceFixture f;
    QVERIFY(f.startService());
    QProcess second;
    // A second service on the same store must stop with exit code 3 and leave the first running.
    second.start(ServiceFixture::binary("qvtaskd"), {QStringLiteral("--store"), f.store()});
    QVERIFY(second.waitForFinished(kWait));
    QCOMPARE(second.exitCode(), 3);
    QVERIFY(second.readAllStandardError().contains("another task service already runs"));
    QCOMPARE(f.service().state(), QProcess::Running);
}

void TestQvtaskd::stoppingEndsRuns()
{
    ServiceFixture f;
    // A 120-minute run keeps the sleeper alive until the service itself stops.
    f.addTask(QStringLiteral("Long"), f.sleeper(), QString(), TriggerType::Once, kStart, 120);
    QVERIFY(f.startService());
    QTRY_VERIFY_WITH_TIMEOUT(f.stateOf(QStringLiteral("Long")) && f.stateOf(QStringLiteral("Long"))->status == TaskStatus::Running,
                             kWait);
    // On Unix this sends SIGTERM, the normal request for the service to stop.
    f.service().terminate();
    QVERIFY(f.service().waitForFinished(kWait));
    const TaskState state = *f.stateOf(QStringLiteral("Long"));
    QCOMPARE(state.status, TaskStatus::NoMoreRuns);
    QCOMPARE(state.lastError, QStringLiteral("the run was ended because the task service stopped"));
    QFile pidFile(QDir(f.home()).filePath(QStringLiteral("sleeper.pid")));
    QVERIFY(pidFile.open(QIODevice::ReadOnly));
    // The sleeper's process id, read from the file it left in the home folder.
    const pid_t pid = pid_t(pidFile.readAll().trimmed().toLongLong());
    QVERIFY(pid > 0);
    // kill with signal 0 only checks whether the process exists; a failure means it is gone.
    QVERIFY(::kill(pid, 0) != 0); // the recorder did not outlive the service
}

QTEST_GUILESS_MAIN(TestQvtaskd)
#include "tst_qvtaskd.moc"
