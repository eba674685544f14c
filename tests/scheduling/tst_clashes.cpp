// Clashes over every run: the runs of once, daily and weekly triggers over a horizon as the task
// service runs them (end dates, day masks, both daylight-saving changes), and the clash finder's
// pairs under the designed rule (minute boundaries; touching runs do not clash).
#include "clashes.h"

#include <QRandomGenerator>
#include <QtTest>

using namespace qvpvr;
using namespace qvpvr::recording;

namespace {

const QTimeZone kBerlin("Europe/Berlin");

// "once 2026-12-14 20:00 60", "daily 2026-12-14 20:00 60 end 2026-12-20",
// "weekly:Fri 2026-12-14 20:30 60": type, begin date, start time, stored minutes, end date.
Trigger trigger(const QString &text)
{
    const QStringList w = text.split(QLatin1Char(' '));
    Trigger t;
    const QStringList type = w.at(0).split(QLatin1Char(':'));
    t.type = type.at(0) == QLatin1String("once") ? TriggerType::Once
             : type.at(0) == QLatin1String("daily") ? TriggerType::Daily
                                                    : TriggerType::Weekly;
    if (type.size() > 1) {
        const QStringList names{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
        for (const QString &day : type.at(1).split(QLatin1Char('+')))
            t.daysOfWeek |= 1 << names.indexOf(day);
    }
    t.beginDate = QDate::fromString(w.at(1), Qt::ISODate);
    t.startTime = QTime::fromString(w.at(2), QStringLiteral("HH:mm"));
    t.duration = w.at(3).toInt();
    if (w.size() > 5 && w.at(4) == QLatin1String("end")) {
        t.flags |= TriggerFlags::HasEndDate;
        t.endDate = QDate::fromString(w.at(5), Qt::ISODate);
    }
    return t;
}

QDateTime local(const QString &text)
{
    return QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm")).toTimeZone(kBerlin);
}

QString when(const QDateTime &t)
{
    return t.toTimeZone(kBerlin).toString(QStringLiteral("yyyy-MM-dd HH:mm t"));
}

} // namespace

class TestClashes : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void runs_data();
    void runs();
    void clashes_data();
    void clashes();
    void clashesOfOne();
    void clashingRunsAgreeWithThePairs();
    void weekRuns_data();
    void weekRuns();
};

void TestClashes::runs_data()
{
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<QString>("from");
    QTest::addColumn<int>("days");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("once in the horizon") << "once 2026-12-15 20:00 60" << "2026-12-14 00:00" << 7
                                         << QStringList{"2026-12-15 20:00 CET"};
    QTest::newRow("once before it") << "once 2026-12-13 20:00 60" << "2026-12-14 00:00" << 7 << QStringList{};
    QTest::newRow("daily up to its end date")
        << "daily 2026-12-10 20:00 60 end 2026-12-16" << "2026-12-14 00:00" << 7
        << QStringList{"2026-12-14 20:00 CET", "2026-12-15 20:00 CET", "2026-12-16 20:00 CET"};
    QTest::newRow("weekly on its days") << "weekly:Mon+Fri 2026-12-01 06:15 30" << "2026-12-14 00:00" << 14
                                        << QStringList{"2026-12-14 06:15 CET", "2026-12-18 06:15 CET",
                                                       "2026-12-21 06:15 CET", "2026-12-25 06:15 CET"};
    QTest::newRow("a run started before the horizon is not in it")
        << "daily 2026-12-01 23:30 90" << "2026-12-14 23:31" << 1 << QStringList{"2026-12-15 23:30 CET"};
    QTest::newRow("spring gap: after the gap") << "daily 2027-03-27 02:30 30" << "2027-03-27 00:00" << 3
                                               << QStringList{"2027-03-27 02:30 CET", "2027-03-28 03:00 CEST",
                                                              "2027-03-29 02:30 CEST"};
    QTest::newRow("autumn hour: its first occurrence only")
        << "daily 2027-10-30 02:30 30" << "2027-10-30 00:00" << 3
        << QStringList{"2027-10-30 02:30 CEST", "2027-10-31 02:30 CEST", "2027-11-01 02:30 CET"};
}

void TestClashes::runs()
{
    QFETCH(QString, trigger);
    QFETCH(QString, from);
    QFETCH(int, days);
    QFETCH(QStringList, expected);
    const QDateTime start = local(from);
    QStringList got;
    for (const QDateTime &run : runsBetween(::trigger(trigger), start, start.addDays(days), kBerlin))
        got << when(run);
    QCOMPARE(got, expected);
}

void TestClashes::clashes_data()
{
    QTest::addColumn<QStringList>("recordings"); // name = trigger
    QTest::addColumn<QStringList>("expected");   // first start, first, second start, second, minutes
    QTest::newRow("weekly meets daily on its day only")
        << QStringList{"News=daily 2026-12-01 20:00 60", "Film=weekly:Fri 2026-12-01 20:30 90"}
        << QStringList{"2026-12-18 20:00 CET News 2026-12-18 20:30 CET Film 30",
                       "2026-12-25 20:00 CET News 2026-12-25 20:30 CET Film 30"};
    QTest::newRow("the end date ends the clashes")
        << QStringList{"News=daily 2026-12-01 20:00 60 end 2026-12-20", "Film=weekly:Fri 2026-12-01 20:30 90"}
        << QStringList{"2026-12-18 20:00 CET News 2026-12-18 20:30 CET Film 30"};
    QTest::newRow("touching runs do not clash")
        << QStringList{"A=daily 2026-12-01 20:00 60", "B=daily 2026-12-01 21:00 30"} << QStringList{};
    QTest::newRow("the extra minute of a recording that ends itself meets the next")
        << QStringList{"A=once 2026-12-15 20:00 61", "B=once 2026-12-15 21:00 30"}
        << QStringList{"2026-12-15 20:00 CET A 2026-12-15 21:00 CET B 1"};
    QTest::newRow("across midnight")
        << QStringList{"Late=once 2026-12-15 23:30 90", "Early=once 2026-12-16 00:30 30"}
        << QStringList{"2026-12-15 23:30 CET Late 2026-12-16 00:30 CET Early 30"};
    QTest::newRow("same start: ties by name, the whole shorter one")
        << QStringList{"Zulu=once 2026-12-15 20:00 60", "Alpha=once 2026-12-15 20:00 45"}
        << QStringList{"2026-12-15 20:00 CET Alpha 2026-12-15 20:00 CET Zulu 45"};
    QTest::newRow("day masks apart")
        << QStringList{"A=weekly:Mon+Wed 2026-12-01 20:00 60", "B=weekly:Tue+Thu 2026-12-01 20:00 60"}
        << QStringList{};
    QTest::newRow("1440-minute recordings: alone none, two every day")
        << QStringList{"Day=daily 2026-12-23 06:00 1440", "Night=once 2026-12-24 22:00 30"}
        << QStringList{"2026-12-24 06:00 CET Day 2026-12-24 22:00 CET Night 30"};
    QTest::newRow("spring gap: the skipped start runs after the gap")
        << QStringList{"Gap=once 2027-03-28 02:30 30", "Three=once 2027-03-28 03:00 30"}
        << QStringList{"2027-03-28 03:00 CEST Gap 2027-03-28 03:00 CEST Three 30"};
    QTest::newRow("autumn hour: real length across the change")
        << QStringList{"Long=once 2027-10-31 01:30 90", "After=once 2027-10-31 02:40 30"}
        << QStringList{"2027-10-31 01:30 CEST Long 2027-10-31 02:40 CEST After 20"};
}

void TestClashes::clashes()
{
    QFETCH(QStringList, recordings);
    QFETCH(QStringList, expected);
    QList<ClashRecording> list;
    for (const QString &r : recordings) {
        const QString name = r.section(QLatin1Char('='), 0, 0);
        list.append(ClashRecording{name, name, trigger(r.section(QLatin1Char('='), 1))});
    }
    const QDateTime from = local(QStringLiteral("2026-12-14 00:00"));
    const QDateTime to = list.first().trigger.beginDate.year() == 2027 ? local(QStringLiteral("2027-12-31 00:00"))
                                                                        : from.addDays(14);
    QStringList got;
    for (const Clash &c : findClashes(list, from, to, kBerlin))
        got << QStringLiteral("%1 %2 %3 %4 %5")
                   .arg(when(c.firstStart), list.at(c.first).name, when(c.secondStart), list.at(c.second).name)
                   .arg(c.minutes);
    QCOMPARE(got, expected);
}

void TestClashes::clashesOfOne()
{
    // The creator asks about one recording: its clashes in the order of its own runs, none of the
    // others among themselves.
    const QList<ClashRecording> list{{"A", "A", trigger("daily 2026-12-01 20:00 60")},
                                     {"B", "B", trigger("daily 2026-12-01 20:30 60")},
                                     {"New", "New", trigger("weekly:Wed 2026-12-01 19:30 45")}};
    const QDateTime from = local(QStringLiteral("2026-12-14 00:00"));
    const QList<Clash> found = clashesOf(2, list, from, from.addDays(14), kBerlin);
    QCOMPARE(found.size(), 2);
    QCOMPARE(when(found.at(0).firstStart), QStringLiteral("2026-12-16 19:30 CET"));
    QCOMPARE(found.at(0).second, 0);
    QCOMPARE(found.at(0).minutes, 15);
    QCOMPARE(when(found.at(1).firstStart), QStringLiteral("2026-12-23 19:30 CET"));
}

void TestClashes::clashingRunsAgreeWithThePairs()
{
    // What the main window marks (per recording, its clashing runs counted in two passes that keep
    // no pairs) is what the pairs say, for random recordings through both clock changes.
    QRandomGenerator random(20261214);
    const QDateTime from = local(QStringLiteral("2027-03-20 00:00"));
    const QDateTime to = local(QStringLiteral("2027-04-10 00:00"));
    for (int round = 0; round < 200; ++round) {
        QList<ClashRecording> list;
        const int count = int(random.bounded(1, 12));
        for (int i = 0; i < count; ++i) {
            Trigger t;
            t.type = int(random.bounded(3));
            t.daysOfWeek = int(random.bounded(1, 128));
            t.beginDate = QDate(2027, 3, 18).addDays(random.bounded(20));
            t.startTime = QTime(int(random.bounded(24)), int(random.bounded(4)) * 15);
            t.duration = int(random.bounded(0, 5)) == 0 ? 0 : int(random.bounded(1, 600));
            const QString name = QStringLiteral("R%1").arg(i);
            list.append(ClashRecording{name, name, t});
        }
        QHash<QString, QList<QDateTime>> fromPairs;
        for (const Clash &c : findClashes(list, from, to, kBerlin)) {
            fromPairs[list.at(c.first).name] << c.firstStart;
            fromPairs[list.at(c.second).name] << c.secondStart;
        }
        const QHash<QString, ClashingRuns> marked = clashingRuns(list, from, to, kBerlin, 3);
        QCOMPARE(marked.keys().size(), fromPairs.keys().size());
        for (auto it = fromPairs.begin(); it != fromPairs.end(); ++it) {
            QList<QDateTime> starts = it.value();
            std::sort(starts.begin(), starts.end());
            starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
            const ClashingRuns runs = marked.value(it.key());
            QCOMPARE(runs.count, starts.size());
            QCOMPARE(runs.first, starts.mid(0, 3));
        }
    }
}

void TestClashes::weekRuns_data()
{
    QTest::addColumn<QStringList>("recordings"); // name = trigger
    QTest::addColumn<QString>("firstDay");
    QTest::addColumn<QStringList>("expected"); // name start end, then the names it clashes with
    QTest::newRow("a run from the evening before counts; its clash with a run outside the week too")
        << QStringList{"Late=once 2026-12-13 23:00 120", "Night=once 2026-12-13 22:30 60"} << "2026-12-14"
        << QStringList{"Late 2026-12-13 23:00 CET 2026-12-14 01:00 CET Night"};
    QTest::newRow("the week's last day, not the next; clashes by name")
        << QStringList{"News=daily 2026-12-01 20:00 60", "Film=weekly:Fri 2026-12-01 20:30 90"} << "2026-12-15"
        << QStringList{"News 2026-12-15 20:00 CET 2026-12-15 21:00 CET", "News 2026-12-16 20:00 CET 2026-12-16 21:00 CET",
                       "News 2026-12-17 20:00 CET 2026-12-17 21:00 CET",
                       "News 2026-12-18 20:00 CET 2026-12-18 21:00 CET Film",
                       "Film 2026-12-18 20:30 CET 2026-12-18 22:00 CET News",
                       "News 2026-12-19 20:00 CET 2026-12-19 21:00 CET", "News 2026-12-20 20:00 CET 2026-12-20 21:00 CET",
                       "News 2026-12-21 20:00 CET 2026-12-21 21:00 CET"};
    QTest::newRow("a whole day meets both neighbours")
        << QStringList{"Day=once 2026-12-15 06:00 1440", "A=once 2026-12-15 05:30 60", "B=once 2026-12-16 05:00 30",
                       "C=once 2026-12-16 06:00 30"}
        << "2026-12-14"
        << QStringList{"A 2026-12-15 05:30 CET 2026-12-15 06:30 CET Day", "Day 2026-12-15 06:00 CET 2026-12-16 06:00 CET A B",
                       "B 2026-12-16 05:00 CET 2026-12-16 05:30 CET Day", "C 2026-12-16 06:00 CET 2026-12-16 06:30 CET"};
    QTest::newRow("a week with the autumn change keeps its local midnights")
        << QStringList{"Early=daily 2027-10-30 00:15 30"} << "2027-10-30"
        << QStringList{"Early 2027-10-30 00:15 CEST 2027-10-30 00:45 CEST", "Early 2027-10-31 00:15 CEST 2027-10-31 00:45 CEST",
                       "Early 2027-11-01 00:15 CET 2027-11-01 00:45 CET", "Early 2027-11-02 00:15 CET 2027-11-02 00:45 CET",
                       "Early 2027-11-03 00:15 CET 2027-11-03 00:45 CET", "Early 2027-11-04 00:15 CET 2027-11-04 00:45 CET",
                       "Early 2027-11-05 00:15 CET 2027-11-05 00:45 CET"};
}

void TestClashes::weekRuns()
{
    QFETCH(QStringList, recordings);
    QFETCH(QString, firstDay);
    QFETCH(QStringList, expected);
    QList<ClashRecording> list;
    for (const QString &r : recordings) {
        const QStringList parts = r.split(QLatin1Char('='));
        list.append(ClashRecording{parts.at(0), parts.at(0), trigger(parts.at(1))});
    }
    QStringList got;
    for (const WeekRun &run : recording::weekRuns(list, QDate::fromString(firstDay, Qt::ISODate), kBerlin)) {
        QStringList line{list.at(run.recording).name, when(run.start), when(run.end)};
        for (int other : run.clashesWith)
            line << list.at(other).name;
        got << line.join(QLatin1Char(' '));
    }
    QCOMPARE(got, expected);
}

QTEST_MAIN(TestClashes)
#include "tst_clashes.moc"
