// The store's command line: one test for each command, against the real programs.
#include "servicefixture.h"
#include "testservices.h"

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

using namespace qvpvr;
using qvpvr::test::ServiceFixture;

// Each private slot is a Qt Test case, and each builds its own ServiceFixture, so no store or task
// carries over from one test to the next. A slot ending in _data fills a table of rows for the
// slot of the same name, which then runs once per row.
class TestQvtasks : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void createAndList();
    void createRefusals_data();
    void createRefusals();
    void oneOfTwoCreationsWins();
    void createOnFullDisk();
    void show();
    void deleteByNumberAndName();
    void namesThatLookLikeNumbersOrPlaceholders();
    void listShowsRefusedTasks();
    void runNow();
    void clashes_data();
    void clashes();
    void denseStoreClashesInBoundedMemory();
    void usage();
};

// The listing is a header line plus one line per task, numbered from 1. "apple" was created second
// yet is listed first, so the order is not creation order. The numbers printed here are the
// positions that show and delete accept.
void TestQvtasks::createAndList()
{
    ServiceFixture f;
    QByteArray out;
    // 2030-01-07 is a Monday, which is one of the listed days, so the first run is the start
    // itself.
    QCOMPARE(f.qvtasks({"create", "--name", "Zebra", "--application", "/bin/true", "--type", "weekly", "--days", "Mon,Fri",
                        "--start", "2030-01-07T20:15", "--duration", "45", "--end", "2030-02-01", "--end-at-duration"}, &out),
             0);
    QVERIFY(out.contains("created Zebra, next run 2030-01-07 20:15"));
    QCOMPARE(f.qvtasks({"create", "--name", "apple", "--application", "/bin/true", "--start", "2030-01-01T08:00", "--wake"}), 0);
    QCOMPARE(f.qvtasks({"list"}, &out), 0);
    const QList<QByteArray> lines = out.trimmed().split('\n');
    // One header line and one line for each of the two tasks.
    QCOMPARE(lines.size(), 3);
    QVERIFY(lines[1].simplified().startsWith("1 apple 2030-01-01 08:00 has not run"));
    QVERIFY(lines[2].simplified().startsWith("2 Zebra 2030-01-07 20:15 has not run"));
    // --wake: the flag that has the service wake the PC for the run; without it, none.
    QCOMPARE(f.qvtasks({"show", "apple"}, &out), 0);
    // QVERIFY2 prints the whole show output if the check fails. Together the two checks pin the
    // flags word to differ only by whether --wake was given.
    QVERIFY2(out.contains("Flags: 0x1000"), out.constData());
    QCOMPARE(f.qvtasks({"show", "Zebra"}, &out), 0);
    QVERIFY2(out.contains("Flags: 0x0000"), out.constData());
}

// Each row gives the arguments for a second create and the exit code it should get. Arguments that
// cannot be used give 2; arguments that parse but are refused by the store give 1.
void TestQvtasks::createRefusals_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    const QStringList base = {"create", "--application", "/bin/true", "--start", "2030-01-01T08:00"};
    QTest::newRow("no name") << base << 2;
    QTest::newRow("bad start") << QStringList{"create", "--name", "x", "--application", "/bin/true", "--start", "soon"} << 2;
    QTest::newRow("weekly without days") << base + QStringList{"--name", "x", "--type", "weekly"} << 2;
    QTest::newRow("unknown day") << base + QStringList{"--name", "x", "--type", "weekly", "--days", "Funday"} << 2;
    // Collides with the task "taken" made in createRefusals, so names are compared without regard
    // to case.
    QTest::newRow("same name in other case") << base + QStringList{"--name", "TAKEN"} << 1;
}

void TestQvtasks::createRefusals()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    ServiceFixture f;
    // This task is what the "same name" row collides with, and it is the baseline for the count at
    // the end.
    QCOMPARE(f.qvtasks({"create", "--name", "taken", "--application", "/bin/true", "--start", "2030-01-01T08:00"}), 0);
    QByteArray errors;
    // nullptr discards standard output; only standard error is kept.
    QCOMPARE(f.qvtasks(arguments, nullptr, &errors), exitCode);
    // Every refusal, whatever its exit code, is reported on standard error with the program's name
    // in front.
    QVERIFY(errors.startsWith("qvtasks: "));
    QByteArray out;
    QCOMPARE(f.qvtasks({"list"}, &out), 0);
    // After trimming, a single newline means the header plus one task, so no refused create left a
    // task behind.
    QCOMPARE(out.trimmed().count('\n'), 1); // still the one task
}

void TestQvtasks::oneOfTwoCreationsWins()
{
    ServiceFixture f;
    // Two processes create the same name at once. Twenty rounds make it more likely that the two
    // really overlap.
    for (int round = 0; round < 20; ++round) {
        const QString name = QStringLiteral("Race %1").arg(round);
        QProcess creations[2];
        for (QProcess &p : creations)
            p.start(ServiceFixture::binary("qvtasks"), {"--store", f.store(), "create", "--name", name, "--application",
                                                        "/bin/true", "--start", "2030-01-01T08:00"});
        QList<int> codes;
        QByteArray errors;
        for (QProcess &p : creations) {
            QVERIFY(p.waitForFinished(30000));
            codes << p.exitCode();
            errors += p.readAllStandardError();
        }
        // Which of the two processes wins changes from run to run, so the codes are sorted before
        // they are compared.
        std::sort(codes.begin(), codes.end());
        QCOMPARE(codes, (QList<int>{0, 1}));
        // The errors of both processes are concatenated, so an exact match means the winner wrote
        // nothing to standard error and the loser wrote exactly one line.
        QCOMPARE(errors, QStringLiteral("qvtasks: A task named \"%1\" already exists\n").arg(name).toUtf8());
    }
}

void TestQvtasks::createOnFullDisk()
{
    ServiceFixture f;
    QProcess p;
    // Writes beyond 16 bytes fail as they would on a full disk (EFBIG rather than ENOSPC).
    p.setChildProcessModifier([] {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        // Only the soft limit is lowered. The hard limit is left as it was, and a process may
        // always lower its own soft limit.
        limit.rlim_cur = 16;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    p.start(ServiceFixture::binary("qvtasks"), {"--store", f.store(), "create", "--name", "Full", "--application",
                                                "/bin/true", "--start", "2030-01-01T08:00"});
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitCode(), 1);
    QCOMPARE(p.readAllStandardOutput(), QByteArray());
    const QByteArray errors = p.readAllStandardError();
    QVERIFY2(errors.startsWith("qvtasks: The task file ") && errors.endsWith(": " + QByteArray(strerror(EFBIG)) + '\n'),
             errors.constData());
    // Nothing in the store, hidden files included, survives the failed write, so no partial or
    // temporary file is left behind.
    QCOMPARE(QDir(f.store()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

void TestQvtasks::show()
{
    ServiceFixture f;
    // The fixture writes the task straight into the store without going through create. The
    // parameters keep their leading space, which is why two spaces follow "Parameters:".
    f.addTask(QStringLiteral("News_1204_2026_1830_0060QV"), QStringLiteral("/usr/bin/wintv2k.exe"),
              QStringLiteral(" -c12 -limit:3600"), TriggerType::Weekly, QDateTime(QDate(2026, 12, 4), QTime(18, 30)), 61,
              TriggerFlags::HasEndDate | TriggerFlags::KillAtDurationEnd, 0x3002);
    QByteArray out;
    // The name is given in lower case, yet it finds the mixed-case task.
    QCOMPARE(f.qvtasks({"show", "news_1204_2026_1830_0060qv"}, &out), 0);
    QVERIFY(out.contains("Name: News_1204_2026_1830_0060QV\n"));
    QVERIFY(out.contains("Parameters:  -c12 -limit:3600\n"));
    QVERIFY(out.contains("Flags: 0x3002\n"));
    QVERIFY(out.contains("Status: has not run\n"));
    // Only the fixed start of the trigger line is compared; the date after "until" is not checked.
    QVERIFY(out.contains("Trigger 1: weekly on Sun Mon Tue Wed Thu Fri Sat from 2026-12-04 at 18:30 until"));
    QVERIFY(out.contains("61 minutes, ended at the end of the duration"));
    // The store holds one task, so position 2 is out of range and show exits with 1.
    QCOMPARE(f.qvtasks({"show", "2"}), 1);
}

void TestQvtasks::deleteByNumberAndName()
{
    ServiceFixture f;
    for (const char *name : {"a", "b", "c"})
        f.addTask(QLatin1String(name), QStringLiteral("/bin/true"), QString(), TriggerType::Once,
                  QDateTime(QDate(2030, 1, 1), QTime(8, 0)), 5);
    QByteArray out;
    // With a, b and c stored, position 2 is b.
    QCOMPARE(f.qvtasks({"delete", "2"}, &out), 0);
    QCOMPARE(out, QByteArray("deleted b\n"));
    // "C" finds c by name without regard to case, and the message prints the stored name. The
    // second delete of c then fails with 1.
    QCOMPARE(f.qvtasks({"delete", "C"}, &out), 0);
    QCOMPARE(out, QByteArray("deleted c\n"));
    QCOMPARE(f.qvtasks({"delete", "c"}), 1);
    QVERIFY(f.hasTask(QStringLiteral("a")));
    QVERIFY(!f.hasTask(QStringLiteral("b")));
}

void TestQvtasks::namesThatLookLikeNumbersOrPlaceholders()
{
    ServiceFixture f;
    for (const char *name : {"2", "a%1b", "b"})
        f.addTask(QLatin1String(name), QStringLiteral("/bin/true"), QString(), TriggerType::Once,
                  QDateTime(QDate(2030, 1, 1), QTime(8, 0)), 5);
    QByteArray out;
    QCOMPARE(f.qvtasks({"list"}, &out), 0);
    const QList<QByteArray> lines = out.trimmed().split('\n');
    QCOMPARE(lines.size(), 4);
    // The line is compared exactly, so "%1" in a name is printed as it stands and never filled in
    // as a placeholder.
    QCOMPARE(lines[2].simplified(), QByteArray("2 a%1b 2030-01-01 08:00 has not run"));
    QCOMPARE(f.qvtasks({"show", "A%1B"}, &out), 0);
    QVERIFY(out.startsWith("Name: a%1b\n"));
    // A name that matches a task means that task; otherwise a number is a position.
    QCOMPARE(f.qvtasks({"delete", "2"}, &out), 0);
    QCOMPARE(out, QByteArray("deleted 2\n"));
    // No task is named "2" now, so "2" is a position among the two left, a%1b and b, and that is
    // b.
    QCOMPARE(f.qvtasks({"delete", "2"}, &out), 0);
    QCOMPARE(out, QByteArray("deleted b\n"));
    QVERIFY(f.hasTask(QStringLiteral("a%1b")));
    QCOMPARE(f.qvtasks({"--help"}, &out), 0);
    QVERIFY(out.contains("When no task has that name, a number"));
}

void TestQvtasks::listShowsRefusedTasks()
{
    ServiceFixture f;
    for (const char *name : {"a", "b"})
        f.addTask(QLatin1String(name), QStringLiteral("/bin/true"), QString(), TriggerType::Once,
                  QDateTime(QDate(2030, 1, 1), QTime(8, 0)), 5);
    const QString path = LocalTaskStore(f.store()).definitionPath(QStringLiteral("a"));
    // With group write permission added, the store refuses to load the file. The list still shows
    // the task, with "-" and the reason in place of its schedule, and the other task is
    // unaffected.
    QVERIFY(QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteGroup));
    QByteArray out;
    QCOMPARE(f.qvtasks({"list"}, &out), 0);
    const QList<QByteArray> lines = out.trimmed().split('\n');
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[1].simplified(),
             "1 a - The task file " + path.toUtf8() + " is refused: it is writable by its group or others");
    QVERIFY(lines[2].simplified().startsWith("2 b 2030-01-01 08:00"));
    QCOMPARE(f.qvtasks({"show", "a"}, &out), 1);
    QCOMPARE(f.qvtasks({"delete", "a"}, &out), 0); // a refused task can still be deleted
    QCOMPARE(out, QByteArray("deleted a\n"));
    QVERIFY(!QFile::exists(path));
}

void TestQvtasks::runNow()
{
    ServiceFixture f;
    f.addTask(QStringLiteral("Someday"), f.recorder(), QStringLiteral("-x"), TriggerType::Once,
              QDateTime(QDate(2030, 1, 1), QTime(8, 0)), 5);
    QByteArray errors;
    // Without a running service, run exits with 3.
    QCOMPARE(f.qvtasks({"run", "Someday"}, nullptr, &errors), 3); // no service yet
    QVERIFY(errors.contains("no task service runs"));
    // A file renamed by hand keeps its task; the request names the file the task is in.
    QVERIFY(QDir(f.store()).rename(QStringLiteral("someday.task"), QStringLiteral("renamed by hand.task")));
    QVERIFY(f.startService());
    // The lower-case name still finds the task through the name stored inside the renamed file.
    QCOMPARE(f.qvtasks({"run", "someday"}), 0);
    // The run happens in the service, not in qvtasks, so the marker is polled for up to 60
    // seconds.
    QTRY_VERIFY_WITH_TIMEOUT(f.markerText().startsWith("ARG:-x\n"), 60000);
}

void TestQvtasks::clashes_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("clashweeks"); // the setting in qvsched.ini; empty = none
    QTest::addColumn<QStringList>("expected"); // the lines after the header
    // 2030-01-07 is a Monday. News runs daily 20:00–21:00 and Film runs Fridays 20:30–22:00, so
    // they overlap from 20:30 to 21:00, which is 30 minutes on Fridays 01-11 and 01-18.
    const QStringList from{"--from", "2030-01-07 00:00"};
    const QString first = "2030-01-11 20:00\tNews_0101_2030_2000_0060QV\t2030-01-11 20:30\tFilm_0101_2030_2030_0090QV\t30";
    const QString second = "2030-01-18 20:00\tNews_0101_2030_2000_0060QV\t2030-01-18 20:30\tFilm_0101_2030_2030_0090QV\t30";
    QTest::newRow("one week: the first Friday") << QStringList{"--weeks", "1"} + from << "" << QStringList{first};
    QTest::newRow("two weeks: both Fridays") << QStringList{"--weeks", "2"} + from << "" << QStringList{first, second};
    // No --weeks is given, so the value 2 from qvsched.ini sets the horizon and both Fridays
    // appear.
    QTest::newRow("the setting's weeks") << from << "2" << QStringList{first, second};
    // One week from 2029-12-01 ends before any task's start of 2030-01-01, so only the header is
    // printed.
    QTest::newRow("none in the horizon") << QStringList{"--weeks", "1", "--from", "2029-12-01 00:00"} << ""
                                         << QStringList{};
}

void TestQvtasks::clashes()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, clashweeks);
    QFETCH(QStringList, expected);
    ServiceFixture f;
    // The setting is read from the data folder qvtasks is started with.
    const QByteArray home = qgetenv("QVPVR_HOME");
    // qScopeGuard puts the old value back even when a QVERIFY returns early, so later tests see
    // the environment as it was.
    const auto restore = qScopeGuard([home] { qputenv("QVPVR_HOME", home); });
    qputenv("QVPVR_HOME", QFile::encodeName(f.home()));
    if (!clashweeks.isEmpty()) {
        QFile ini(QDir(f.home()).filePath(QStringLiteral("qvsched.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        // The QFile closes when this block ends, so the setting is on disk before qvtasks starts.
        ini.write("[Options]\nclashweeks=" + clashweeks.toLatin1() + "\n");
    }
    // Every task made through this helper runs /bin/true and carries the same marker text.
    const auto create = [&](const char *name, const QStringList &more) {
        return f.qvtasks(QStringList{"create", "--name", name, "--application", "/bin/true", "--marker",
                                     "HCW Scheduler PVRFile"}
                         + more);
    };
    QCOMPARE(create("News_0101_2030_2000_0060QV", {"--type", "daily", "--start", "2030-01-01T20:00", "--duration", "60"}), 0);
    QCOMPARE(create("Film_0101_2030_2030_0090QV",
                    {"--type", "weekly", "--days", "Fri", "--start", "2030-01-01T20:30", "--duration", "90"}),
             0);
    // A reminder at the same time, and a task of another program, clash with nothing.
    QCOMPARE(create("Remind_0101_2030_2000_0060QV", {"--type", "daily", "--start", "2030-01-01T20:00", "--duration", "60",
                                                     "--parameters", "-remind Film"}),
             0);
    // Made without the helper, so this task has no marker text.
    QCOMPARE(f.qvtasks({"create", "--name", "backup", "--application", "/bin/true", "--type", "daily", "--start",
                        "2030-01-01T20:00", "--duration", "60"}),
             0);
    QByteArray out;
    QCOMPARE(f.qvtasks(QStringList{"clashes"} + arguments, &out), 0);
    // SkipEmptyParts drops the empty piece after the final newline. The header is then taken off
    // and checked on its own.
    QStringList lines = QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.takeFirst(), QStringLiteral("first_start\tfirst\tsecond_start\tsecond\tminutes"));
    QCOMPARE(lines, expected);
}

void TestQvtasks::denseStoreClashesInBoundedMemory()
{
    // A thousand recordings daily at one time: half a million clashing pairs a day, printed as
    // they are found within an address space far smaller than the pairs would take (about 490
    // bytes each). The sanitizers' builds map more than any such limit and print ten times slower:
    // there a smaller store only runs.
    ServiceFixture f;
    const bool sanitized = qEnvironmentVariableIsSet("ASAN_OPTIONS");
    const int storeSize = sanitized ? 200 : 1000;
    {
        // The tasks are written in-process through TaskScheduler with a fake clock. The scope ends
        // before qvtasks starts, so the scheduler is gone by then.
        auto clock = std::make_shared<test::FakeClock>();
        TaskScheduler scheduler(std::make_shared<LocalTaskStore>(f.store()), clock);
        scheduler.refresh();
        for (int i = 0; i < storeSize; ++i) {
            Task task = scheduler.create(QStringLiteral("Show%1_0101_2030_2000_0060QV").arg(i, 4, 10, QLatin1Char('0')));
            task.setApplication(QStringLiteral("/bin/true"));
            task.setMarkerText(QStringLiteral("HCW Scheduler PVRFile"));
            Trigger &trigger = task.triggers().create();
            trigger.type = TriggerType::Daily;
            trigger.beginDate = QDate(2030, 1, 1);
            trigger.startTime = QTime(20, 0);
            trigger.duration = 60;
            task.save();
        }
    }
    QProcess clashes;
    QProcess count;
    // The output of clashes is piped into wc -l, so the test holds only a count and never the
    // millions of lines.
    clashes.setStandardOutputProcess(&count);
    clashes.setChildProcessModifier([sanitized] {
        if (sanitized)
            return;
        // Both the soft and the hard limit are 768 << 20 = 805306368 bytes. Because the hard limit
        // is lowered too, the child cannot raise it again.
        const rlimit limit{rlim_t(768) << 20, rlim_t(768) << 20}; // 768 MiB of address space
        ::setrlimit(RLIMIT_AS, &limit);
    });
    count.start(QStringLiteral("wc"), {QStringLiteral("-l")});
    clashes.start(ServiceFixture::binary("qvtasks"),
                  {"--store", f.store(), "clashes", "--from", "2030-01-07 00:00", "--weeks", "1"});
    QVERIFY(clashes.waitForFinished(300000));
    QVERIFY(count.waitForFinished(60000));
    QCOMPARE(clashes.readAllStandardError(), QByteArray());
    QCOMPARE(clashes.exitStatus(), QProcess::NormalExit);
    QCOMPARE(clashes.exitCode(), 0);
    // The header and every pair of every day.
    QCOMPARE(count.readAllStandardOutput().trimmed().toLongLong(), 1 + 7LL * storeSize * (storeSize - 1) / 2);
}

// Exit code 2 is expected for no command, an unknown command, show without a task, zero weeks and
// an unparsable --from. --help exits with 0.
void TestQvtasks::usage()
{
    ServiceFixture f;
    QCOMPARE(f.qvtasks({}), 2);
    QCOMPARE(f.qvtasks({"frobnicate"}), 2);
    QCOMPARE(f.qvtasks({"show"}), 2);
    QCOMPARE(f.qvtasks({"clashes", "--weeks", "0"}), 2);
    QCOMPARE(f.qvtasks({"clashes", "--from", "tomorrow"}), 2);
    QByteArray out;
    QCOMPARE(f.qvtasks({"--help"}, &out), 0);
    QVERIFY(out.contains("run TASK"));
}

// QTEST_GUILESS_MAIN supplies a main with a QCoreApplication and no GUI. The moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestQvtasks)
#include "tst_qvtasks.moc"
