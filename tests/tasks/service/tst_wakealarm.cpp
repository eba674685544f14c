// The real-time clock's wake alarm the task service keeps: a file given with --wakealarm stands
// for the kernel's. Set at the first run that needs the PC less the lead time, moved when the
// store changes, past a run that is running, cleared when nothing is due; what the main window
// reads in the store; the clock missing, a read-back that differs and a user without the right.
#include "servicefixture.h"
#include "sleepafterwake.h"
#include "wakealarm.h"
#include "wakestatus.h"

#include <QDir>
#include <QFile>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace qvpvr;
using qvpvr::test::ServiceFixture;

namespace {
const QDateTime kNow(QDate(2026, 12, 4), QTime(18, 30)); // the service's clock (local time is UTC)
constexpr int kWait = 60000;

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray("(unreadable)");
}

// The alarm is set on the system's clock; the service's runs from kNow.
qint64 onSystemClock(const ServiceFixture &f, const QDateTime &serviceTime, qint64 serviceStartedMs)
{
    return (serviceTime.toMSecsSinceEpoch() - f.serviceNow.toMSecsSinceEpoch() + serviceStartedMs) / 1000;
}

std::optional<WakeStatus> statusOf(const ServiceFixture &f)
{
    return readWakeStatus(f.store());
}
} // namespace

class TestWakeAlarm : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void followsTheStore();
    void passesARunningRun();
    void problems_data();
    void problems();
    void noPermission();
    void sleepAgain_data();
    void sleepAgain();
};

void TestWakeAlarm::followsTheStore()
{
    ServiceFixture f;
    f.serviceNow = kNow;
    f.wakeAlarm = QDir(f.home()).filePath(QStringLiteral("wakealarm"));
    QFile(f.wakeAlarm).open(QIODevice::WriteOnly);
    QFile ini(QDir(f.home()).filePath(QStringLiteral("qvsched.ini")));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[Options]\nwakelead=10\n");
    ini.close();
    f.addTask(QStringLiteral("Late film"), f.recorder(), QString(), TriggerType::Once, kNow.addSecs(2 * 3600), 60, 0,
              TaskFlags::SystemRequired);
    f.addTask(QStringLiteral("No wake"), f.recorder(), QString(), TriggerType::Once, kNow.addSecs(3600), 60);
    const qint64 startedMs = QDateTime::currentMSecsSinceEpoch();
    QVERIFY(f.startService());

    // Ten minutes early, for the first run that asks for the PC.
    const QDateTime first = QDateTime(kNow.date(), QTime(20, 20), Qt::UTC);
    QTRY_VERIFY_WITH_TIMEOUT(statusOf(f) && statusOf(f)->at == first, kWait);
    QCOMPARE(statusOf(f)->task, QStringLiteral("Late film"));
    QVERIFY(qAbs(contentOf(f.wakeAlarm).toLongLong() - onSystemClock(f, first, startedMs)) <= 2);
    QVERIFY(f.serviceLog().contains("the PC will wake at 2026-12-04 20:20 for Late film"));

    // A nearer one moves it.
    f.addTask(QStringLiteral("News"), f.recorder(), QString(), TriggerType::Once, kNow.addSecs(5400), 30, 0,
              TaskFlags::SystemRequired);
    const QDateTime second = QDateTime(kNow.date(), QTime(19, 50), Qt::UTC);
    QTRY_VERIFY_WITH_TIMEOUT(statusOf(f) && statusOf(f)->at == second, kWait);
    QCOMPARE(statusOf(f)->task, QStringLiteral("News"));
    QVERIFY(qAbs(contentOf(f.wakeAlarm).toLongLong() - onSystemClock(f, second, startedMs)) <= 2);

    // Nothing left that needs the PC: cleared.
    QCOMPARE(f.qvtasks({QStringLiteral("delete"), QStringLiteral("News")}), 0);
    QCOMPARE(f.qvtasks({QStringLiteral("delete"), QStringLiteral("Late film")}), 0);
    QTRY_VERIFY_WITH_TIMEOUT(statusOf(f) && !statusOf(f)->at.isValid(), kWait);
    QCOMPARE(contentOf(f.wakeAlarm), QByteArray("0"));
    QVERIFY(f.serviceLog().contains("the wake alarm is cleared: no run needs the PC"));
}

void TestWakeAlarm::passesARunningRun()
{
    // A daily recording runs now: the alarm is for what comes after it, the other task's run
    // before its own next one.
    ServiceFixture f;
    f.serviceNow = kNow;
    f.wakeAlarm = QDir(f.home()).filePath(QStringLiteral("wakealarm"));
    QFile(f.wakeAlarm).open(QIODevice::WriteOnly);
    f.addTask(QStringLiteral("Daily"), f.sleeper(), QString(), TriggerType::Daily, kNow, 60, 0, TaskFlags::SystemRequired);
    f.addTask(QStringLiteral("Tonight"), f.recorder(), QString(), TriggerType::Once, kNow.addSecs(3 * 3600), 30, 0,
              TaskFlags::SystemRequired);
    f.addTask(QStringLiteral("Next week"), f.recorder(), QString(), TriggerType::Once, kNow.addDays(7), 30, 0,
              TaskFlags::SystemRequired);
    QVERIFY(f.startService());
    QTRY_VERIFY_WITH_TIMEOUT(f.stateOf(QStringLiteral("Daily")) && f.stateOf(QStringLiteral("Daily"))->status == TaskStatus::Running,
                             kWait);
    QTRY_VERIFY_WITH_TIMEOUT(statusOf(f) && statusOf(f)->task == QStringLiteral("Tonight"), kWait);
    QCOMPARE(statusOf(f)->at, QDateTime(kNow.date(), QTime(21, 27), Qt::UTC)); // three minutes early

    // Without Tonight, the daily recording's next run is the first.
    QCOMPARE(f.qvtasks({QStringLiteral("delete"), QStringLiteral("Tonight")}), 0);
    QTRY_VERIFY_WITH_TIMEOUT(statusOf(f) && statusOf(f)->task == QStringLiteral("Daily"), kWait);
    QCOMPARE(statusOf(f)->at, QDateTime(kNow.date().addDays(1), QTime(18, 27), Qt::UTC));
}

void TestWakeAlarm::problems_data()
{
    QTest::addColumn<QString>("alarm");
    QTest::addColumn<QByteArray>("logged");
    QTest::addColumn<QString>("problem");
    QTest::newRow("no clock") << QStringLiteral("no-rtc/wakealarm")
                              << QByteArray("this PC has no real-time clock at ")
                              << QStringLiteral("this PC has no real-time clock");
    // A device that takes every write and reads back nothing, as a clock that refused it would.
    QTest::newRow("read back differs") << QStringLiteral("/dev/null") << QByteArray("reads back \"\", not what was written")
                                       << QString();
}

void TestWakeAlarm::problems()
{
    QFETCH(QString, alarm);
    QFETCH(QByteArray, logged);
    QFETCH(QString, problem);
    ServiceFixture f;
    f.serviceNow = kNow;
    f.wakeAlarm = QDir::isAbsolutePath(alarm) ? alarm : QDir(f.home()).filePath(alarm);
    f.addTask(QStringLiteral("News"), f.recorder(), QString(), TriggerType::Once, kNow.addSecs(3600), 30, 0,
              TaskFlags::SystemRequired);
    QVERIFY(f.startService());
    QTRY_VERIFY_WITH_TIMEOUT(statusOf(f) && statusOf(f)->task == QStringLiteral("News"), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(f.serviceLog().contains(logged), kWait);
    QCOMPARE(statusOf(f)->problem, problem);
    QCOMPARE(statusOf(f)->at.isValid(), problem.isEmpty());
    // Said once, however often the store changes.
    f.addTask(QStringLiteral("Film"), f.recorder(), QString(), TriggerType::Once, kNow.addSecs(1800), 30, 0,
              TaskFlags::SystemRequired);
    QTRY_VERIFY_WITH_TIMEOUT(statusOf(f) && statusOf(f)->task == QStringLiteral("Film"), kWait);
    if (!problem.isEmpty())
        QCOMPARE(f.serviceLog().count(logged), 1);
}

void TestWakeAlarm::noPermission()
{
    // The kernel's file is root's unless the package's rule gives it to the group video. Root may
    // write any plain file, so as root the check runs as nobody.
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("wakealarm"));
    QFile(file).open(QIODevice::WriteOnly);
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    ::chmod(QFile::encodeName(folder.path()).constData(), 0755);
    if (::geteuid() != 0) {
        const QString problem = WakeAlarm(file).set(QDateTime::currentDateTimeUtc().addDays(1)).problem;
        QVERIFY2(problem.contains(QStringLiteral("group video")) && problem.contains(QStringLiteral("adduser")),
                 qPrintable(problem));
        return;
    }
    int answer[2];
    QCOMPARE(::pipe(answer), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        const QByteArray problem = WakeAlarm(file).set(QDateTime::currentDateTimeUtc().addDays(1)).problem.toUtf8();
        [[maybe_unused]] const ssize_t n = ::write(answer[1], problem.constData(), size_t(problem.size()));
        ::_exit(0);
    }
    ::close(answer[1]);
    QByteArray said;
    char buffer[512];
    for (ssize_t n; (n = ::read(answer[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, n);
    ::close(answer[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    QVERIFY2(said.contains("group video") && said.contains("sudo adduser") && said.contains(QFile::encodeName(file)),
             said.constData());
    QCOMPARE(contentOf(file), QByteArray()); // nothing written
}

void TestWakeAlarm::sleepAgain_data()
{
    // After a run the PC was woken for, with [Options] sleepafter: back to sleep only when nothing
    // else needs it awake.
    QTest::addColumn<bool>("optionOn");
    QTest::addColumn<bool>("wokeForRun");
    QTest::addColumn<bool>("runsGoing");
    QTest::addColumn<qint64>("minutesToNextRun");
    QTest::addColumn<bool>("idle");
    QTest::addColumn<bool>("sleep");
    constexpr qint64 never = std::numeric_limits<qint64>::max() / 60000;
    QTest::newRow("woken, idle, nothing near") << true << true << false << never << true << true;
    QTest::newRow("option off (the default)") << false << true << false << never << true << false;
    QTest::newRow("the viewer woke it") << true << false << false << never << true << false;
    QTest::newRow("used since it woke") << true << true << false << never << false << false;
    QTest::newRow("another run goes on") << true << true << true << never << true << false;
    QTest::newRow("the next run is near") << true << true << false << qint64(7) << true << false;
    QTest::newRow("the next run is hours away") << true << true << false << qint64(180) << true << true;
}

void TestWakeAlarm::sleepAgain()
{
    QFETCH(bool, optionOn);
    QFETCH(bool, wokeForRun);
    QFETCH(bool, runsGoing);
    QFETCH(qint64, minutesToNextRun);
    QFETCH(bool, idle);
    QFETCH(bool, sleep);
    const qint64 keepAwakeMs = 8 * 60 * 1000; // the lead time and the slack of a resume
    const qint64 toNext = minutesToNextRun > std::numeric_limits<qint64>::max() / 60000 - 1
                              ? std::numeric_limits<qint64>::max()
                              : minutesToNextRun * 60 * 1000;
    QCOMPARE(shouldSleepAgain(optionOn, wokeForRun, runsGoing, toNext, idle, keepAwakeMs), sleep);
}

QTEST_GUILESS_MAIN(TestWakeAlarm)
#include "tst_wakealarm.moc"
