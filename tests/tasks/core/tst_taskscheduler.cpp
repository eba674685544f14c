// The task scheduler over the folder store: order, index, duplicates, saving, reading back,
// unreadable files and names that try to leave the store.
#include "error.h"
#include "localtaskstore.h"
#include "memorystorefiles.h"
#include "taskscheduler.h"
#include "testservices.h"

#include <QDirIterator>
#include <QtTest>

using namespace qvpvr;

// Each test starts from a fresh test::TestServices, so no store carries over from one test to the
// next.
class TestTaskScheduler : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void enumerationOrderAndRemoveByIndex();
    void sameNameInOtherCaseRefused();
    void createReadsOnlyItsOwnFile();
    void savedTaskReadsBack();
    void corruptFilesAreSkipped_data();
    void corruptFilesAreSkipped();
    void namesNeverLeaveTheStore_data();
    void namesNeverLeaveTheStore();
    void serviceStateKeptApart();
    void anotherPcIsOpenedAsTheAccountGiven();

private:
    // Saves a task with one trigger; create() alone leaves nothing in the list (see
    // sameNameInOtherCaseRefused), so save() is what makes it appear.
    static void add(TaskScheduler &s, const QString &name)
    {
        Task t = s.create(name);
        t.triggers().create().beginDate = QDate(2026, 12, 4);
        t.save();
    }
    // Refreshes first so the list reflects the store, then reads items by index from 1 to count().
    static QStringList names(TaskScheduler &s)
    {
        s.refresh();
        QStringList out;
        for (int i = 1; i <= s.count(); ++i)
            out << s.item(i).name();
        return out;
    }
};

void TestTaskScheduler::enumerationOrderAndRemoveByIndex()
{
    test::TestServices ts;
    auto s = ts.services.makeTaskScheduler();
    for (const char *n : {"delta", "Alpha", "charlie", "Bravo"})
        add(*s, QString::fromLatin1(n));
    // Tasks are listed by name without regard to case, whatever the order of creation.
    QCOMPARE(names(*s), (QStringList{"Alpha", "Bravo", "charlie", "delta"}));

    // Index 2 is Bravo; removing it moves later tasks up at once, without a refresh.
    s->remove(2);
    QCOMPARE(s->item(2).name(), QStringLiteral("charlie")); // later tasks move up at once
    QCOMPARE(names(*s), (QStringList{"Alpha", "charlie", "delta"}));
    // Indexes start at 1, so 0 and one past count() both throw.
    QVERIFY_THROWS_EXCEPTION(PlatformError, s->item(4));
    QVERIFY_THROWS_EXCEPTION(PlatformError, s->item(0));
}

// Names are compared without regard to case, both at create() and again at save().
void TestTaskScheduler::sameNameInOtherCaseRefused()
{
    test::TestServices ts;
    auto s = ts.services.makeTaskScheduler();
    add(*s, QStringLiteral("News_1204_2026_1830_0060QV"));
    QVERIFY_THROWS_EXCEPTION(PlatformError, s->create(QStringLiteral("NEWS_1204_2026_1830_0060qv")));
    // A second window that created the task before the first save still cannot write it.
    auto other = ts.services.makeTaskScheduler();
    other->refresh();
    auto third = ts.services.makeTaskScheduler();
    Task early = third->create(QStringLiteral("Sport"));
    add(*other, QStringLiteral("sport"));
    QVERIFY_THROWS_EXCEPTION(PlatformError, early.save());
    // Only a successful save gives the definition a revision.
    QVERIFY(early.definition().revision.isEmpty()); // nothing was saved, so no new revision
    // The saved name keeps its own case, "sport".
    QCOMPARE(names(*s), (QStringList{"News_1204_2026_1830_0060QV", "sport"}));
}

void TestTaskScheduler::createReadsOnlyItsOwnFile()
{
    // Filling a store one creation at a time must not read every task at every creation.
    test::TestServices ts;
    // MemoryStoreFiles counts each call by kind; List counts listings of the whole store.
    auto files = std::make_shared<test::MemoryStoreFiles>();
    TaskScheduler s(std::make_shared<TaskStore>(files), ts.clock);
    for (const char *n : {"Alpha", "Bravo", "Charlie"})
        add(s, QString::fromLatin1(n));
    // Neither the saves nor the refused create of bRAVO listed the store: the duplicate check
    // reads only the file of that one name.
    QCOMPARE(files->calls.value(test::MemoryStoreFiles::List), 0);
    QVERIFY_THROWS_EXCEPTION(PlatformError, s.create(QStringLiteral("bRAVO")));
    QCOMPARE(files->calls.value(test::MemoryStoreFiles::List), 0);
    QCOMPARE(names(s), (QStringList{"Alpha", "Bravo", "Charlie"}));
}

void TestTaskScheduler::savedTaskReadsBack()
{
    test::TestServices ts;
    // The clock stands half an hour before the trigger's StartTime on its BeginDate.
    ts.clock->current = QDateTime(QDate(2026, 12, 4), QTime(18, 0));
    auto s = ts.services.makeTaskScheduler();
    Task t = s->create(QStringLiteral("News_1204_2026_1830_0060QV"));
    t.setApplication(QStringLiteral("/usr/bin/wintv2k.exe"));
    // The value holds a literal \x, which the writer must escape so it reads back as it was.
    t.setParameters(QStringLiteral(" -c12 -ntod\\x -startr:News_1204_2026_1830_0060QV.mpg -limit:3600"));
    t.setFlags(0x3002);
    // The password goes in with the account; the scan of the task files below checks that no file
    // holds it.
    t.setAccount(QStringLiteral("ann"), QStringLiteral("s3cret-pass"));
    t.setMarkerText(QStringLiteral("HCW Scheduler PVRFile"));
    t.setAuthorText(QStringLiteral("DI Dedudariz"));
    Trigger &tr = t.triggers().create();
    tr.type = TriggerType::Weekly;
    tr.daysOfWeek = 2 | 32;
    tr.beginDate = QDate(2026, 12, 4);
    tr.startTime = QTime(18, 30);
    tr.endDate = QDate(2026, 12, 31);
    tr.flags = TriggerFlags::HasEndDate | TriggerFlags::KillAtDurationEnd;
    tr.duration = 61;
    t.save();
    QCOMPARE(t.status(), TaskStatus::HasNotRun);

    s->refresh();
    QCOMPARE(s->count(), 1);
    const Task back = s->item(1);
    QCOMPARE(back.definition(), t.definition());
    QCOMPARE(back.account(), QStringLiteral("ann"));
    QCOMPARE(back.status(), TaskStatus::HasNotRun);
    const Trigger &b = back.triggers().item(1);
    QVERIFY(b.hasEndDate());
    QVERIFY(b.killsAtDurationEnd());
    // The begin date is one of the trigger's days and the clock is before its start, so the first
    // run is that very day at the start time.
    QCOMPARE(back.nextRunTime(), QDateTime(QDate(2026, 12, 4), QTime(18, 30)));
    QVERIFY_THROWS_EXCEPTION(PlatformError, back.triggers().item(2));

    QDirIterator it(ts.path(QStringLiteral("tasks")), QDir::Files);
    QStringList files;
    while (it.hasNext()) {
        QFile f(it.next());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(!f.readAll().contains("s3cret-pass"));
        files << it.fileName();
    }
    // Exactly one file is written, named after the lower-cased task name with .task added.
    QCOMPARE(files, QStringList{QStringLiteral("news_1204_2026_1830_0060qv.task")});
}

void TestTaskScheduler::corruptFilesAreSkipped_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("cut short") << QByteArray("qvpvr task 1\nName=Bravo\nApplication=/usr/bin/x\n");
    QTest::newRow("not a task") << QByteArray("\x7f" "ELF\x01\x02");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("bad number") << QByteArray("qvpvr task 1\nName=Bravo\n[Trigger 1]\nDuration=sixty\nend\n");
    QTest::newRow("trigger numbering") << QByteArray("qvpvr task 1\nName=Bravo\n[Trigger 2]\nend\n");
}

// A file placed straight into the folder as bravo.task sorts between Alpha and Charlie; refresh()
// counts it, but item(2) throws with a message naming the file.
void TestTaskScheduler::corruptFilesAreSkipped()
{
    QFETCH(QByteArray, content);
    test::TestServices ts;
    auto s = ts.services.makeTaskScheduler();
    add(*s, QStringLiteral("Alpha"));
    add(*s, QStringLiteral("Charlie"));
    ts.writeFile(QStringLiteral("tasks/bravo.task"), content);

    s->refresh();
    QCOMPARE(s->count(), 3);
    QCOMPARE(s->item(1).name(), QStringLiteral("Alpha"));
    try {
        s->item(2);
        QFAIL("an unreadable task was read");
    } catch (const PlatformError &e) {
        QVERIFY2(e.message().contains(QStringLiteral("bravo.task")), qPrintable(e.message()));
    }
    QCOMPARE(s->item(3).name(), QStringLiteral("Charlie"));
    // The unreadable file can still be removed through its index.
    s->remove(2);
    QCOMPARE(names(*s), (QStringList{"Alpha", "Charlie"}));
}

// Names that would make a path outside the store, a hidden file or an odd file name if used as
// they stand.
void TestTaskScheduler::namesNeverLeaveTheStore_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("parent folders") << QStringLiteral("../../escape");
    QTest::newRow("absolute") << QStringLiteral("/tmp/escape");
    QTest::newRow("dot dot") << QStringLiteral("..");
    QTest::newRow("hidden") << QStringLiteral(".profile");
    QTest::newRow("NUL and controls") << QStringLiteral("a%1b\nc\td\x1b").arg(QChar(0));
    QTest::newRow("backslashes") << QStringLiteral("..\\..\\x");
    QTest::newRow("very long") << QString(400, u'/') + QStringLiteral("ä");
}

// Each name yields exactly one file directly under tasks/, not hidden, while the Name and
// Parameters lines still read back the name unchanged.
void TestTaskScheduler::namesNeverLeaveTheStore()
{
    QFETCH(QString, name);
    test::TestServices ts;
    auto s = ts.services.makeTaskScheduler();
    Task t = s->create(name);
    t.setParameters(name);
    t.triggers().create();
    t.save();

    // QDir::Hidden and Subdirectories make the scan see dot files and anything written below or
    // beside tasks/.
    QDirIterator all(ts.dir.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    QStringList written;
    while (all.hasNext())
        written << QDir(ts.dir.path()).relativeFilePath(all.next());
    QCOMPARE(written.size(), 1);
    QVERIFY2(written.first().startsWith(QStringLiteral("tasks/")) && written.first().count(u'/') == 1,
             qPrintable(written.first()));
    QVERIFY(!written.first().startsWith(QStringLiteral("tasks/.")));

    s->refresh();
    QCOMPARE(s->item(1).name(), name);
    QCOMPARE(s->item(1).parameters(), name);
}

void TestTaskScheduler::serviceStateKeptApart()
{
    test::TestServices ts;
    // A LocalTaskStore over the same tasks folder writes the service's state next to the
    // scheduler's files.
    LocalTaskStore store(ts.path(QStringLiteral("tasks")));
    auto s = ts.services.makeTaskScheduler();
    Task t = s->create(QStringLiteral("Daily"));
    t.triggers().create();
    t.save();
    const QString key = store.keyFor(t.name());

    TaskState state;
    // The state carries the definition's revision; the task shows it only while the two revisions
    // match.
    state.revision = t.definition().revision;
    state.status = TaskStatus::Ready;
    state.lastRun = QDateTime(QDate(2026, 12, 4), QTime(18, 30));
    state.exitCode = 0;
    store.writeState(key, state);
    s->refresh();
    Task ran = s->item(1);
    QCOMPARE(ran.status(), TaskStatus::Ready);
    QCOMPARE(ran.state()->exitCode, 0);

    // Saving the definition again leaves the service's record alone but it no longer applies.
    ran.setParameters(QStringLiteral(" -c5"));
    ran.save();
    // Saving gives the definition a new revision, so the task reads HasNotRun while the stored
    // state still says Ready.
    QCOMPARE(ran.status(), TaskStatus::HasNotRun);
    s->refresh();
    QCOMPARE(s->item(1).status(), TaskStatus::HasNotRun);
    QCOMPARE(s->item(1).state()->status, TaskStatus::Ready);

    s->remove(1);
    // Removing the task also deletes its state file.
    QVERIFY(!QFile::exists(store.statePath(key)));
}

// Another PC's store is opened when the PC is selected, and again when the account changes while it
// is selected, so that the next call logs in as the new account; the same account keeps the store.
void TestTaskScheduler::anotherPcIsOpenedAsTheAccountGiven()
{
    test::TestServices ts;
    struct Opened
    {
        QString computer, user, password;
    };
    QList<Opened> opened;
    auto local = std::make_shared<TaskStore>(std::make_shared<test::MemoryStoreFiles>());
    // The third argument opens another PC's store; this one records each call and hands back a
    // fresh, empty memory store.
    TaskScheduler s(local, ts.clock, [&](const QString &computer, const QString &user, const QString &password) {
        opened.append({computer, user, password});
        return std::make_shared<TaskStore>(std::make_shared<test::MemoryStoreFiles>());
    });
    s.setRemoteAccount(QStringLiteral("ann"), QStringLiteral("first"));
    QCOMPARE(opened.size(), 0); // no PC selected yet: nothing to open
    // Leading backslashes are stripped from the PC name.
    s.selectComputer(QStringLiteral("\\\\PC2"));
    QCOMPARE(s.computer(), QStringLiteral("PC2"));
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened.last().computer, QStringLiteral("PC2"));
    QCOMPARE(opened.last().user, QStringLiteral("ann"));
    QCOMPARE(opened.last().password, QStringLiteral("first"));
    add(s, QStringLiteral("remote"));

    // The same user and password again open nothing, and the task added stays listed.
    s.setRemoteAccount(QStringLiteral("ann"), QStringLiteral("first"));
    QCOMPARE(opened.size(), 1);
    QCOMPARE(names(s), QStringList{QStringLiteral("remote")});

    // A new password reopens the store, and so does a new user.
    s.setRemoteAccount(QStringLiteral("ann"), QStringLiteral("second"));
    QCOMPARE(opened.size(), 2);
    QCOMPARE(opened.last().password, QStringLiteral("second"));
    QCOMPARE(s.count(), 0); // the list of the old login is gone with it
    s.setRemoteAccount(QStringLiteral("bob"), QStringLiteral("second"));
    QCOMPARE(opened.size(), 3);
    QCOMPARE(opened.last().user, QStringLiteral("bob"));

    // An empty name selects this PC, after which setRemoteAccount opens nothing.
    s.selectComputer(QString()); // this PC: the account does not open anything
    s.setRemoteAccount(QStringLiteral("cy"), QString());
    QCOMPARE(opened.size(), 3);
    QCOMPARE(names(s), QStringList());
}

QTEST_GUILESS_MAIN(TestTaskScheduler)
#include "tst_taskscheduler.moc"
