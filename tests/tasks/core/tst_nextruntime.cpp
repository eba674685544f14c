// Next run times of once, daily and weekly triggers, end dates, and both daylight-saving changes
// of a European zone.
#include "nextruntime.h"

#include <QtTest>

using namespace qvpvr;

namespace {
const int Sun = 1, Mon = 2, Wed = 8, Fri = 32, Sat = 64;
}

class TestNextRunTime : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void nextRun_data();
    void nextRun();
    void repeatedHourRunsAtFirstOccurrence();
};

void TestNextRunTime::nextRun_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("days");
    QTest::addColumn<QDate>("begin");
    QTest::addColumn<QTime>("start");
    QTest::addColumn<int>("flags");
    QTest::addColumn<QDate>("end");
    QTest::addColumn<QDateTime>("now");      // Europe/Berlin wall clock
    QTest::addColumn<QDateTime>("expected"); // Europe/Berlin wall clock; invalid = no run left

    // 2026-12-04 is a Friday.
    const QDate fri(2026, 12, 4);
    const QDateTime now(fri, QTime(18, 0));
    const QDateTime none;
    QTest::newRow("once in the future") << 0 << 0 << fri << QTime(18, 30) << 0 << QDate() << now << QDateTime(fri, QTime(18, 30));
    QTest::newRow("once in the past") << 0 << 0 << fri << QTime(17, 30) << 0 << QDate() << now << none;
    QTest::newRow("once exactly now") << 0 << 0 << fri << QTime(18, 0) << 0 << QDate() << now << now;
    QTest::newRow("daily before today's start") << 1 << 0 << fri.addDays(-10) << QTime(20, 0) << 0 << QDate() << now << QDateTime(fri, QTime(20, 0));
    QTest::newRow("daily after today's start") << 1 << 0 << fri.addDays(-10) << QTime(7, 15) << 0 << QDate() << now << QDateTime(fri.addDays(1), QTime(7, 15));
    QTest::newRow("daily begins later") << 1 << 0 << fri.addDays(5) << QTime(7, 15) << 0 << QDate() << now << QDateTime(fri.addDays(5), QTime(7, 15));
    QTest::newRow("daily, end date today passed") << 1 << 0 << fri.addDays(-10) << QTime(7, 15) << 1 << fri << now << none;
    QTest::newRow("daily, end date tomorrow") << 1 << 0 << fri.addDays(-10) << QTime(7, 15) << 1 << fri.addDays(1) << now << QDateTime(fri.addDays(1), QTime(7, 15));
    QTest::newRow("daily, end date without flag 1") << 1 << 0 << fri.addDays(-10) << QTime(7, 15) << 2 << fri << now << QDateTime(fri.addDays(1), QTime(7, 15));
    QTest::newRow("daily, flags 3 keep the end date") << 1 << 0 << fri.addDays(-10) << QTime(7, 15) << 3 << fri << now << none;
    QTest::newRow("weekly across the week end") << 2 << (Mon | Wed) << fri.addDays(-30) << QTime(9, 0) << 0 << QDate() << now << QDateTime(QDate(2026, 12, 7), QTime(9, 0));
    QTest::newRow("weekly Sunday bit") << 2 << Sun << fri.addDays(-30) << QTime(9, 0) << 0 << QDate() << now << QDateTime(QDate(2026, 12, 6), QTime(9, 0));
    QTest::newRow("weekly today still ahead") << 2 << (Fri | Sat) << fri.addDays(-30) << QTime(21, 0) << 0 << QDate() << now << QDateTime(fri, QTime(21, 0));
    QTest::newRow("weekly today passed, only Friday") << 2 << Fri << fri.addDays(-30) << QTime(8, 0) << 0 << QDate() << now << QDateTime(fri.addDays(7), QTime(8, 0));
    QTest::newRow("weekly, end date before next day") << 2 << Mon << fri.addDays(-30) << QTime(9, 0) << 1 << QDate(2026, 12, 6) << now << none;
    QTest::newRow("weekly without days") << 2 << 0 << fri.addDays(-30) << QTime(9, 0) << 0 << QDate() << now << none;

    // 29 March 2026: clocks go from 02:00 to 03:00; 25 October 2026: from 03:00 back to 02:00.
    const QDate spring(2026, 3, 29), autumn(2026, 10, 25);
    QTest::newRow("start in the spring gap") << 0 << 0 << spring << QTime(2, 30) << 0 << QDate() << QDateTime(spring, QTime(0, 0)) << QDateTime(spring, QTime(3, 0));
    QTest::newRow("daily over the spring gap") << 1 << 0 << spring.addDays(-3) << QTime(2, 0) << 0 << QDate() << QDateTime(spring.addDays(-1), QTime(3, 0)) << QDateTime(spring, QTime(3, 0));
    QTest::newRow("daily the day after the gap") << 1 << 0 << spring.addDays(-3) << QTime(2, 30) << 0 << QDate() << QDateTime(spring, QTime(3, 5)) << QDateTime(spring.addDays(1), QTime(2, 30));
    QTest::newRow("start in the repeated hour") << 0 << 0 << autumn << QTime(2, 30) << 0 << QDate() << QDateTime(autumn, QTime(0, 0)) << QDateTime(autumn, QTime(2, 30));
    QTest::newRow("weekly Sunday over autumn change") << 2 << Sun << autumn.addDays(-14) << QTime(2, 15) << 0 << QDate() << QDateTime(autumn.addDays(-1), QTime(12, 0)) << QDateTime(autumn, QTime(2, 15));
}

void TestNextRunTime::nextRun()
{
    QFETCH(int, type);
    QFETCH(int, days);
    QFETCH(QDate, begin);
    QFETCH(QTime, start);
    QFETCH(int, flags);
    QFETCH(QDate, end);
    QFETCH(QDateTime, now);
    QFETCH(QDateTime, expected);

    const QTimeZone berlin("Europe/Berlin");
    QVERIFY(berlin.isValid());
    Trigger t;
    t.type = type;
    t.daysOfWeek = days;
    t.beginDate = begin;
    t.startTime = start;
    t.flags = flags;
    t.endDate = end;
    const QDateTime nowThere(now.date(), now.time(), berlin);
    const std::optional<QDateTime> run = nextRunTime(t, nowThere, berlin);
    if (!expected.isValid()) {
        QVERIFY2(!run, qPrintable(run ? run->toString(Qt::ISODate) : QString()));
        return;
    }
    QVERIFY(run.has_value());
    const QDateTime local = run->toTimeZone(berlin);
    QCOMPARE(local.date(), expected.date());
    QCOMPARE(local.time(), expected.time());
}

void TestNextRunTime::repeatedHourRunsAtFirstOccurrence()
{
    const QTimeZone berlin("Europe/Berlin");
    Trigger t;
    t.beginDate = QDate(2026, 10, 25);
    t.startTime = QTime(2, 30);
    const std::optional<QDateTime> run = nextRunTime(t, QDateTime(t.beginDate, QTime(0, 0), berlin), berlin);
    QVERIFY(run.has_value());
    // 02:30 summer time, the earlier of the two.
    QCOMPARE(run->toUTC(), QDateTime(QDate(2026, 10, 25), QTime(0, 30), Qt::UTC));
    // Once the first 02:30 has passed, the second one is not another run.
    QVERIFY(!nextRunTime(t, run->addSecs(60), berlin));
}

QTEST_GUILESS_MAIN(TestNextRunTime)
#include "tst_nextruntime.moc"
