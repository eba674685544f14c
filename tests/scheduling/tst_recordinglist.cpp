// The rows of the recordings list, from a prepared store: which tasks are listed, their keys,
// kinds, icons and columns, and the tasks that fail half-way.
#include "recordinglist.h"
#include "scheduledlist.h"
#include "testservices.h"

#include <QtTest>

using namespace qvpvr;
using namespace qvpvr::recording;

namespace {

// One task to add; type and duration default to Once and 30 minutes, so most rows give only name,
// marker and parameters.
struct Spec
{
    const char *name;
    QString marker;
    const char *parameters;
    int type = TriggerType::Once;
    int duration = 30;
};

// Every task gets the same application and a single trigger on 2026-12-07 at 18:30 with daysOfWeek
// 2, whatever its type; the scheduler sees saved tasks only after refresh().
void add(TaskScheduler &s, const Spec &spec)
{
    Task t = s.create(QString::fromUtf8(spec.name));
    t.setApplication(QStringLiteral("/usr/bin/wintv2k.exe"));
    t.setParameters(QString::fromUtf8(spec.parameters));
    t.setMarkerText(spec.marker);
    Trigger &trigger = t.triggers().create();
    trigger.type = spec.type;
    trigger.daysOfWeek = 2;
    trigger.beginDate = QDate(2026, 12, 7);
    trigger.startTime = QTime(18, 30);
    trigger.duration = spec.duration;
    t.save();
}

// The start-column formatter passed to listRows, giving for example "2026-12-07 18:30".
QString dateText(const QDateTime &t)
{
    return t.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

} // namespace

class TestRecordingList : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void rows_data();
    void rows();
    void failuresAreLoggedAndTheWalkGoesOn();
    void staleRowIsNoticed();
    void scheduledListing_data();
    void scheduledListing();
    void durationAndKeys_data();
    void durationAndKeys();
};

// "b Foreign" has no row because its marker is another program's, so the keys skip L 2: a key is
// the task's position in the store, not its row number. Icon 64 marks the other HCW scheduler's
// task and 3 the reminder, while the own and legacy tasks share 62. Titles lose the _…QV suffix,
// and "c Other show" keeps its whole name.
void TestRecordingList::rows_data()
{
    QTest::addColumn<QString>("channelSwitch");
    QTest::addColumn<QStringList>("expected"); // key|icon|title|start|channel|duration|runs|name
    // Enumeration order is by name: a Own, b Foreign, c Other, d Legacy, e Reminder, f External.
    QTest::newRow("designed switch") << QStringLiteral("-c")
        << QStringList{
               "L 1|62|a News|2026-12-07 18:30|12|00:30 Hrs:Min|Once|a News_1207_2026_1830_0030QV",
               "L 3|64|c Other show|2026-12-07 18:30|5|01:30 Hrs:Min|Daily|c Other show",
               "L 4|62|d Old|2026-12-07 18:30|7|00:30 Hrs:Min|Weekly|d Old_1207_2026_1830_0030QV",
               "L 5|3|e Remind me|2026-12-07 18:30|9|00:30 Hrs:Min|Once|e Remind me_1207_2026_1830_0030QV",
               "L 6|62|f Box|2026-12-07 18:30|3|00:30 Hrs:Min|Once|f Box_1207_2026_1830_0030QV"};
    // With "-ch:" as the channel switch, the channel column reads the value after -ch:, 44 to 48,
    // instead of the digits after -c.
    QTest::newRow("channel switch changed in the options") << QStringLiteral("-ch:")
        << QStringList{
               "L 1|62|a News|2026-12-07 18:30|44|00:30 Hrs:Min|Once|a News_1207_2026_1830_0030QV",
               "L 3|64|c Other show|2026-12-07 18:30|45|01:30 Hrs:Min|Daily|c Other show",
               "L 4|62|d Old|2026-12-07 18:30|46|00:30 Hrs:Min|Weekly|d Old_1207_2026_1830_0030QV",
               "L 5|3|e Remind me|2026-12-07 18:30|47|00:30 Hrs:Min|Once|e Remind me_1207_2026_1830_0030QV",
               "L 6|62|f Box|2026-12-07 18:30|48|00:30 Hrs:Min|Once|f Box_1207_2026_1830_0030QV"};
}

void TestRecordingList::rows()
{
    QFETCH(QString, channelSwitch);
    QFETCH(QStringList, expected);
    test::TestServices ts;
    // Noon, before the 18:30 start of every task.
    ts.clock->current = QDateTime(QDate(2026, 12, 7), QTime(12, 0));
    auto s = ts.services.makeTaskScheduler();
    add(*s, {"a News_1207_2026_1830_0030QV", MarkerText, " -c12 -ch:44 -startr:a News_1207_2026_1830_0030QV.mpg -limit:1800"});
    add(*s, {"b Foreign backup", QStringLiteral("Made by another program"), "-c1 -ch:1 x"});
    add(*s, {"c Other show", QStringLiteral("HCW Scheduler 2.0"), " -c5 -ch:45 -startr:other.mpg", TriggerType::Daily, 90});
    add(*s, {"d Old_1207_2026_1830_0030QV", LegacyMarkerText, " -c7 -ch:46 x", TriggerType::Weekly});
    add(*s, {"e Remind me_1207_2026_1830_0030QV", MarkerText, "-remind -c9 -ch:47 x"});
    add(*s, {"f Box_1207_2026_1830_0030QV", MarkerText, "off -c3 -ch:48 -startr:f.mpg -limit:1800"});
    s->refresh();
    const ListWalk walk = listRows(*s, channelSwitch, dateText);
    QStringList got;
    for (const ListRow &r : walk.rows)
        got << QStringList{r.key, QString::number(r.icon), r.title, r.start, r.channel, r.duration, r.runs, r.name}.join(u'|');
    QCOMPARE(got, expected);
    // Every task was read through, so nothing is logged.
    QVERIFY(walk.log.isEmpty());
}

// Tasks at positions 1, 2 and 4 fail and are each logged with cnt as their position; c at position
// 3 is listed normally, and the walk goes on past every failure.
void TestRecordingList::failuresAreLoggedAndTheWalkGoesOn()
{
    test::TestServices ts;
    auto s = ts.services.makeTaskScheduler();
    add(*s, {"a Short QV", MarkerText, " -c1 x"});                           // own, but too short: no row
    add(*s, {"b No blank_1207_2026_1830_0030QV", MarkerText, " -c12"}); // no blank after the channel
    add(*s, {"c Fine_1207_2026_1830_0030QV", MarkerText, " -c4 x"});
    // A cut-off task file written straight into the store; by name it enumerates fourth.
    ts.writeFile(QStringLiteral("tasks/d.task"), "qvpvr task 1\nName=d cut"); // unreadable
    s->refresh();
    const ListWalk walk = listRows(*s, QStringLiteral("-c"), dateText);
    QCOMPARE(walk.log, (QStringList{"listrefresh: errornext occurred cnt=1 cntl=1", "listrefresh: errornext occurred cnt=2 cntl=2",
                                    "listrefresh: errornext occurred cnt=4 cntl=3"}));
    // Only b and c have rows: a fails before its row is added and d cannot be read at all.
    QCOMPARE(walk.rows.size(), 2);
    // The row added before the failure stays, with what was filled so far.
    QCOMPARE(walk.rows[0].key, QStringLiteral("L 2"));
    QCOMPARE(walk.rows[0].title, QStringLiteral("b No blank"));
    QVERIFY(!walk.rows[0].start.isEmpty());
    // b fails when reading the channel, because " -c12" has no blank after the number, so its row
    // keeps the title and start but has no channel, duration or name.
    QVERIFY(walk.rows[0].channel.isEmpty() && walk.rows[0].duration.isEmpty() && walk.rows[0].name.isEmpty());
    QCOMPARE(walk.rows[1].key, QStringLiteral("L 3"));
    QCOMPARE(walk.rows[1].channel, QStringLiteral("4"));
}

// Both rows hit the unreadable task c at position 3; SkipTask goes on to e, while Stop ends the
// listing there.
void TestRecordingList::scheduledListing_data()
{
    QTest::addColumn<int>("onFailure");
    QTest::addColumn<QStringList>("listed");
    // The creator leaves out what it cannot read; the remote scheduler stops there.
    QTest::newRow("skip the task") << int(ListFailure::SkipTask) << QStringList{"b Fine|L 2", "e Later|L 5"};
    QTest::newRow("stop at the task") << int(ListFailure::Stop) << QStringList{"b Fine|L 2"};
}

void TestRecordingList::scheduledListing()
{
    // The snapshot the creator and the remote scheduler show: this program's recordings only,
    // keyed to their positions, and a store that lets one task down says so.
    QFETCH(int, onFailure);
    // The store holds a foreign task, b, the unreadable c, another scheduler's d and e; only b and
    // e belong to this program, and d is left out here even though listRows shows it.
    QFETCH(QStringList, listed);
    test::TestServices ts;
    auto s = ts.services.makeTaskScheduler();
    add(*s, {"a Foreign backup", QStringLiteral("Made by another program"), "-c1 x"});
    add(*s, {"b Fine_1207_2026_1830_0030QV", MarkerText, " -c4 x"});
    ts.writeFile(QStringLiteral("tasks/c.task"), "qvpvr task 1\nName=c cut"); // unreadable
    add(*s, {"d Other show", QStringLiteral("HCW Scheduler 2.0"), " -c5 x"});
    add(*s, {"e Later_1207_2026_1830_0030QV", MarkerText, " -c6 x"});
    QStringList log;
    // The callback collects the failure lines in place of a log.
    const ScheduledListing listing =
        readScheduled(*s, ListFailure(onFailure), [&log](const QString &line) { log << line; });
    QStringList got;
    for (const ListRow &r : listing.rows)
        got << r.title + u'|' + r.key;
    QCOMPARE(got, listed);
    // In both rows one task could not be read, so the listing is marked incomplete.
    QVERIFY(!listing.complete);
    QCOMPARE(log, QStringList{"listrefresh: errornext occurred cnt=3 cntl=1"});

    // In the model, column 2 shows the task name, the UserRole of column 0 holds the row key, and
    // taskNames has one entry per listed row.
    ScheduledModel model;
    model.setRows(listing.rows);
    QCOMPARE(model.index(0, 2).data().toString(), QStringLiteral("b Fine_1207_2026_1830_0030QV"));
    QCOMPARE(model.index(0, 0).data(Qt::UserRole).toString(), QStringLiteral("L 2"));
    QCOMPARE(model.taskNames().size(), listed.size());
}

// After another scheduler removes task 1, row 1 no longer matches its name through the first
// scheduler, while row 2 still matches b, even though a new list would now put b first.
void TestRecordingList::staleRowIsNoticed()
{
    test::TestServices ts;
    auto s = ts.services.makeTaskScheduler();
    add(*s, {"a One_1207_2026_1830_0030QV", MarkerText, " -c1 x"});
    add(*s, {"b Two_1207_2026_1830_0030QV", MarkerText, " -c2 x"});
    s->refresh();
    QVERIFY(taskOfRow(*s, 1, QStringLiteral("a One_1207_2026_1830_0030QV")));
    // The service removes task 1 behind the list's back; a new list would put task 2 at 1.
    auto other = ts.services.makeTaskScheduler();
    other->refresh();
    other->remove(1);
    QVERIFY(!taskOfRow(*s, 1, QStringLiteral("a One_1207_2026_1830_0030QV")));
    QVERIFY(taskOfRow(*s, 2, QStringLiteral("b Two_1207_2026_1830_0030QV")));
}

// Minutes are shown as hours and minutes: 90 gives 01:30, and 1439 gives 23:59, the most a day
// allows.
void TestRecordingList::durationAndKeys_data()
{
    QTest::addColumn<int>("minutes");
    QTest::addColumn<QString>("text");
    QTest::newRow("half an hour") << 30 << "00:30 Hrs:Min";
    QTest::newRow("ninety minutes") << 90 << "01:30 Hrs:Min";
    QTest::newRow("a day less a minute") << 1439 << "23:59 Hrs:Min";
}

void TestRecordingList::durationAndKeys()
{
    QFETCH(int, minutes);
    QFETCH(QString, text);
    QCOMPARE(durationText(minutes), text);
    // Keys are "L " followed by the position; indexOfKey reads "L 12" back as 12 and gives nullopt
    // for any other prefix.
    QCOMPARE(rowKey(3), QStringLiteral("L 3"));
    QCOMPARE(indexOfKey(QStringLiteral("L 12")), std::optional<int>(12));
    QCOMPARE(indexOfKey(QStringLiteral("X 1")), std::nullopt);
}

QTEST_GUILESS_MAIN(TestRecordingList)
#include "tst_recordinglist.moc"
