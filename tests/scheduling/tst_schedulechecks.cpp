// The checks before a recording is created: the fields in their order, the duplicate check and the
// overlap check with its minute-boundary rule, and what the Schedule button makes of them.
#include "nextruntime.h"
#include "schedulechecks.h"
#include "testservices.h"

#include <QtTest>
#include <ctime>

using namespace qvpvr;
using namespace qvpvr::recording;

namespace {

const QDate kDay(2026, 12, 7);

void addTask(TaskScheduler &s, const QString &name, const QString &marker, QTime start, int duration)
{
    Task t = s.create(name);
    t.setMarkerText(marker);
    Trigger &trigger = t.triggers().create();
    trigger.beginDate = kDay;
    trigger.startTime = start;
    trigger.duration = duration;
    t.save();
}

} // namespace

class TestScheduleChecks : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void fields_data();
    void fields();
    void duplicates_data();
    void duplicates();
    void overlaps_data();
    void overlaps();
    void autumnHour_data();
    void autumnHour();
    void verdicts_data();
    void verdicts();
    void unsafeTitles_data();
    void unsafeTitles();
};

void TestScheduleChecks::fields_data()
{
    QTest::addColumn<int>("period");
    QTest::addColumn<int>("weekDays");
    QTest::addColumn<QString>("channel");
    QTest::addColumn<QString>("duration");
    QTest::addColumn<int>("endMinutes"); // after the start
    QTest::addColumn<int>("startMinutes"); // after now
    QTest::addColumn<QString>("message"); // empty: accepted
    QTest::addColumn<int>("style");
    QTest::addColumn<QString>("title");
    QTest::newRow("weekly without days, before the channel") << 2 << 0 << "" << "30" << 30 << 5
                                                             << "You have to select weekly days to schedule weekly" << 0 << "";
    QTest::newRow("no channel") << 0 << 0 << "" << "30" << 30 << 5 << "You must have a channel entered in order to schedule" << 16
                                << "Error Message";
    QTest::newRow("channel not a number") << 1 << 0 << "c12" << "30" << 30 << 5
                                          << "You must have a channel entered in order to schedule" << 16 << "Error Message";
    QTest::newRow("duration 0") << 0 << 0 << "12" << "0" << 30 << 5 << "Please check the Duration, it must be greater than 0"
                                << 16 << "QV Error Message";
    QTest::newRow("end at the start") << 0 << 0 << "12" << "30" << 0 << 5
                                      << "Start Date and Time must be earlier than End Date and Time" << 16 << "QV Error Message";
    QTest::newRow("end before the start, start in the past") << 0 << 0 << "12" << "30" << -5 << -10
                                                             << "Start Date and Time must be earlier than End Date and Time"
                                                             << 16 << "QV Error Message";
    QTest::newRow("start in the past") << 0 << 0 << "12" << "30" << 30 << -1
                                       << "Start Date and Time must be later than current time" << 16 << "QV Error Message";
    QTest::newRow("weekly with a day, blanks around the channel") << 2 << 4 << " 7 " << "1459" << 1459 << 5 << "" << 0 << "";
}

void TestScheduleChecks::fields()
{
    QFETCH(int, period);
    QFETCH(int, weekDays);
    QFETCH(QString, channel);
    QFETCH(QString, duration);
    QFETCH(int, endMinutes);
    QFETCH(int, startMinutes);
    QFETCH(QString, message);
    QFETCH(int, style);
    QFETCH(QString, title);
    ScheduleFields f;
    f.period = period;
    f.weekDays = weekDays;
    f.channel = channel;
    f.duration = duration;
    f.now = QDateTime(kDay, QTime(12, 0));
    f.start = f.now.addSecs(qint64(startMinutes) * 60);
    f.end = f.start.addSecs(qint64(endMinutes) * 60);
    const std::optional<Refusal> refusal = checkFields(f);
    if (message.isEmpty()) {
        QVERIFY2(!refusal, refusal ? qPrintable(refusal->text) : "");
        return;
    }
    QVERIFY(refusal);
    QCOMPARE(refusal->text, message);
    QCOMPARE(refusal->style, style);
    QCOMPARE(refusal->title, title);
}

void TestScheduleChecks::duplicates_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("duplicate");
    QTest::newRow("same title and suffix") << "News" << true;
    QTest::newRow("title typed with blanks around it") << "  News " << true;
    QTest::newRow("title in another letter case") << "NEWS" << false;
    QTest::newRow("another title") << "Newsflash" << false;
}

void TestScheduleChecks::duplicates()
{
    QFETCH(QString, title);
    QFETCH(bool, duplicate);
    const QStringList listed = {"Sport_1207_2026_1800_0030QV", "News_1207_2026_1830_0045QV"};
    QCOMPARE(ListConflict(listed, title, QStringLiteral("_1207_2026_1830_0045QV")), duplicate);
    QVERIFY(!ListConflict(listed, title, QStringLiteral("_1207_2026_1830_0046QV"))); // another suffix
    QVERIFY(!ListConflict({}, title, QStringLiteral("_1207_2026_1830_0045QV")));
}

void TestScheduleChecks::overlaps_data()
{
    QTest::addColumn<QTime>("existingStart");
    QTest::addColumn<int>("existingDuration"); // as stored: one more with WinTV off
    QTest::addColumn<QString>("marker");
    QTest::addColumn<QTime>("newStart");
    QTest::addColumn<int>("newDuration");
    QTest::addColumn<bool>("overlap");
    const QString own = MarkerText;
    QTest::newRow("new one still running when the old one starts") << QTime(19, 0) << 30 << own << QTime(18, 0) << 120 << true;
    QTest::newRow("new one starts inside the old one") << QTime(19, 0) << 30 << own << QTime(19, 15) << 10 << true;
    QTest::newRow("new one starts as the old one ends") << QTime(19, 0) << 30 << own << QTime(19, 30) << 30 << false;
    QTest::newRow("... unless the old one ends a minute later") << QTime(19, 0) << 31 << own << QTime(19, 30) << 30 << true;
    QTest::newRow("touching after") << QTime(20, 0) << 60 << own << QTime(21, 0) << 30 << false;
    QTest::newRow("touching before") << QTime(20, 0) << 60 << own << QTime(19, 0) << 60 << false;
    QTest::newRow("the same minute") << QTime(20, 0) << 60 << own << QTime(20, 0) << 1 << true;
    QTest::newRow("earlier versions' marker") << QTime(19, 0) << 30 << LegacyMarkerText << QTime(19, 15) << 10 << true;
    QTest::newRow("another scheduler's task") << QTime(19, 0) << 30 << QStringLiteral("HCW Scheduler 2.0") << QTime(19, 15) << 10
                                              << false;
    QTest::newRow("a foreign task") << QTime(19, 0) << 30 << QStringLiteral("Backup") << QTime(19, 15) << 10 << false;
}

void TestScheduleChecks::overlaps()
{
    QFETCH(QTime, existingStart);
    QFETCH(int, existingDuration);
    QFETCH(QString, marker);
    QFETCH(QTime, newStart);
    QFETCH(int, newDuration);
    QFETCH(bool, overlap);
    test::TestServices ts;
    ts.clock->current = QDateTime(kDay, QTime(12, 0));
    auto s = ts.services.makeTaskScheduler();
    QVERIFY(!TimeConflict(*s, QDateTime(kDay, newStart), newDuration)); // an empty store
    addTask(*s, QStringLiteral("Existing_1207_2026_0000_0030QV"), marker, existingStart, existingDuration);
    QCOMPARE(TimeConflict(*s, QDateTime(kDay, newStart), newDuration), overlap);
}

void TestScheduleChecks::autumnHour_data()
{
    // A start in the hour the autumn change repeats is its first occurrence, as the service runs
    // it: Berlin repeats 02:00-02:59 on 25 October 2026, New York 01:00-01:59 on 1 November.
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QTime>("existingStart");
    QTest::addColumn<int>("existingDuration");
    QTest::addColumn<QTime>("newStart");
    QTest::addColumn<int>("newDuration");
    QTest::addColumn<bool>("overlap");
    const QDate berlin(2026, 10, 25);
    const QDate newYork(2026, 11, 1);
    QTest::newRow("Berlin: both in the repeated hour") << QByteArray("Europe/Berlin") << berlin << QTime(2, 30) << 30
                                                       << QTime(2, 45) << 10 << true;
    QTest::newRow("Berlin: new in it, existing after the change")
        << QByteArray("Europe/Berlin") << berlin << QTime(3, 0) << 30 << QTime(2, 30) << 40 << false;
    QTest::newRow("Berlin: existing in it, new earlier in it")
        << QByteArray("Europe/Berlin") << berlin << QTime(2, 30) << 60 << QTime(2, 15) << 10 << false;
    QTest::newRow("Berlin: new before the change, existing in it")
        << QByteArray("Europe/Berlin") << berlin << QTime(2, 10) << 20 << QTime(1, 50) << 30 << true;
    QTest::newRow("New York: both in the repeated hour")
        << QByteArray("America/New_York") << newYork << QTime(1, 30) << 30 << QTime(1, 45) << 10 << true;
    QTest::newRow("New York: new in it, existing after the change")
        << QByteArray("America/New_York") << newYork << QTime(2, 0) << 30 << QTime(1, 30) << 40 << false;
    QTest::newRow("New York: existing in it, new earlier in it")
        << QByteArray("America/New_York") << newYork << QTime(1, 30) << 60 << QTime(1, 15) << 10 << false;
}

void TestScheduleChecks::autumnHour()
{
    QFETCH(QByteArray, zone);
    QFETCH(QDate, day);
    QFETCH(QTime, existingStart);
    QFETCH(int, existingDuration);
    QFETCH(QTime, newStart);
    QFETCH(int, newDuration);
    QFETCH(bool, overlap);
    const QByteArray oldZone = qgetenv("TZ");
    qputenv("TZ", zone);
    ::tzset();
    const auto restore = qScopeGuard([&] {
        qputenv("TZ", oldZone);
        ::tzset();
    });
    test::TestServices ts;
    ts.clock->current = QDateTime(day.addDays(-1), QTime(12, 0));
    auto s = ts.services.makeTaskScheduler();
    Task t = s->create(QStringLiteral("Existing_1025_2026_0000_0030QV"));
    t.setMarkerText(MarkerText);
    Trigger &trigger = t.triggers().create();
    trigger.beginDate = day;
    trigger.startTime = existingStart;
    trigger.duration = existingDuration;
    t.save();
    // The same question three times, the process converting the other occurrence in between: the
    // answer must not depend on what was converted before.
    const QDateTime typed(day, newStart);
    const QDateTime first = firstLocalOccurrence(day, newStart, QTimeZone::systemTimeZone());
    for (int round = 0; round < 3; ++round) {
        (void)first.addSecs(3600).toLocalTime().toString(); // the second occurrence, converted
        (void)QDateTime(day, newStart).toMSecsSinceEpoch();
        QCOMPARE(TimeConflict(*s, typed, newDuration), overlap);
    }
}

void TestScheduleChecks::verdicts_data()
{
    QTest::addColumn<bool>("duplicate");
    QTest::addColumn<bool>("overlap");
    QTest::addColumn<bool>("reminder");
    QTest::addColumn<bool>("bypass");
    QTest::addColumn<bool>("proceed");
    QTest::addColumn<int>("style"); // -1: no message
    QTest::newRow("clear") << false << false << false << false << true << -1;
    QTest::newRow("duplicate") << true << false << false << true << false << 16;
    QTest::newRow("overlap") << false << true << false << false << false << 16;
    QTest::newRow("overlap of a reminder") << false << true << true << false << true << -1;
    QTest::newRow("overlap with the bypass on") << false << true << false << true << true << 64;
}

void TestScheduleChecks::verdicts()
{
    QFETCH(bool, duplicate);
    QFETCH(bool, overlap);
    QFETCH(bool, reminder);
    QFETCH(bool, bypass);
    QFETCH(bool, proceed);
    QFETCH(int, style);
    const ConflictVerdict v = conflictVerdict(duplicate, overlap, reminder, bypass);
    QCOMPARE(v.proceed, proceed);
    QCOMPARE(v.message ? v.message->style : -1, style);
    if (style == 64)
        QCOMPARE(v.message->text, QStringLiteral("You have a TV schedule that overlappes with the one you are trying to create!\r\n\r\n"
                                                 "The Option By-Pass Time Conflict checker is enabled!\r\n"
                                                 "Conflict will be ignored and scheduling of this program will proceed!"));
}

void TestScheduleChecks::unsafeTitles_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("refused");
    QTest::newRow("plain") << "Tom & Jerry!" << false;
    QTest::newRow("a path") << "../../etc/x" << true;
    QTest::newRow("a double quote") << "Say \"hi\"" << true;
    QTest::newRow("a line break") << "News\nflash" << true;
    QTest::newRow("226 characters fit, with a recurring mark too") << QString(226, u'x') << false;
    QTest::newRow("227 do not") << QString(227, u'x') << true;
}

void TestScheduleChecks::unsafeTitles()
{
    QFETCH(QString, title);
    QFETCH(bool, refused);
    QCOMPARE(checkTitleSafety(title).has_value(), refused);
}

QTEST_GUILESS_MAIN(TestScheduleChecks)
#include "tst_schedulechecks.moc"
