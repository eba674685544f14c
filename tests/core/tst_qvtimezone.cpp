// QVtimezone: zone records derived from the system database, the daylight test and the
// conversions on them, the zone the list preselects, and the system's own zone list.
#include "qvtimezone.h"
#include "timezones.h"

#include <QTimeZone>
#include <QtTest>
#include <algorithm>

using namespace qvpvr;

namespace {

QDateTime at(const char *text) // a plain date and time, "yyyy-MM-dd hh:mm:ss"
{
    QDateTime value = QDateTime::fromString(QLatin1String(text), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    value.setTimeSpec(Qt::UTC);
    return value;
}

TimeZoneRecord record(const QByteArray &id)
{
    const QTimeZone zone(id);
    if (!zone.isValid())
        qFatal("the time-zone database has no %s", id.constData());
    return zoneRecord(zone, 2026);
}

ZoneDate yearly(int month, int dayOfWeek, int occurrence, int hour, int minute = 0)
{
    ZoneDate d;
    d.month = month;
    d.dayOfWeek = dayOfWeek;
    d.day = occurrence;
    d.hour = hour;
    d.minute = minute;
    return d;
}

ZoneDate fixedDate(int year, int month, int day, int hour)
{
    ZoneDate d;
    d.year = year;
    d.month = month;
    d.day = day;
    d.hour = hour;
    return d;
}

// A date record as its fields, so that a failing comparison prints them.
QList<int> fields(const ZoneDate &d)
{
    return {d.year, d.month, d.dayOfWeek, d.day, d.hour, d.minute, d.second, d.milliseconds};
}

// Sets TZ for the life of the object and puts the old value back.
class ZoneEnvironment
{
public:
    explicit ZoneEnvironment(const QByteArray &zone) : m_old(qgetenv("TZ")), m_had(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", zone);
    }
    ~ZoneEnvironment()
    {
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
    }

private:
    QByteArray m_old;
    bool m_had;
};

} // namespace

Q_DECLARE_METATYPE(qvpvr::ZoneDate)

class TestQvtimezone : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void derivedRecords_data();
    void derivedRecords();
    void daylightTest_data();
    void daylightTest();
    void localFromUtc_data();
    void localFromUtc();
    void zoneTimeBetweenZones();
    void zoneBiasHours_data();
    void zoneBiasHours();
    void handMadeRules_data();
    void handMadeRules();
    void everyZoneMatchesTheDatabase();
    void currentZoneIsTheLastMatch();
    void systemZonesHoldTheCurrentZone();
};

void TestQvtimezone::derivedRecords_data()
{
    QTest::addColumn<QByteArray>("id");
    QTest::addColumn<int>("bias");
    QTest::addColumn<int>("daylightBias");
    QTest::addColumn<ZoneDate>("daylightDate");
    QTest::addColumn<ZoneDate>("standardDate");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("dlt");

    // DaylightDate's hour is in standard time, StandardDate's in daylight time.
    QTest::newRow("New York: second Sunday of March, first of November")
        << QByteArray("America/New_York") << 300 << -60 << yearly(3, 0, 2, 2) << yearly(11, 0, 1, 2)
        << "(UTC-05:00) America/New_York" << "EDT";
    QTest::newRow("Berlin: last Sundays, 02:00 standard and 03:00 daylight")
        << QByteArray("Europe/Berlin") << -60 << -60 << yearly(3, 0, 5, 2) << yearly(10, 0, 5, 3)
        << "(UTC+01:00) Europe/Berlin" << "CEST";
    QTest::newRow("Sydney: daylight across the new year")
        << QByteArray("Australia/Sydney") << -600 << -60 << yearly(10, 0, 1, 2) << yearly(4, 0, 1, 3)
        << "(UTC+10:00) Australia/Sydney" << "AEDT";
    QTest::newRow("St. John's: half an hour")
        << QByteArray("America/St_Johns") << 210 << -60 << yearly(3, 0, 2, 2) << yearly(11, 0, 1, 2)
        << "(UTC-03:30) America/St_Johns" << "NDT";
    QTest::newRow("Lord Howe: half an hour of daylight time")
        << QByteArray("Australia/Lord_Howe") << -630 << -30 << yearly(10, 0, 1, 2) << yearly(4, 0, 1, 2)
        << "(UTC+10:30) Australia/Lord_Howe" << "+11";
    QTest::newRow("Cairo: last Friday of April, changes at midnight")
        << QByteArray("Africa/Cairo") << -120 << -60 << yearly(4, 5, 5, 0) << yearly(10, 5, 5, 0)
        << "(UTC+02:00) Africa/Cairo" << "EEST";
    QTest::newRow("Kolkata: no daylight time")
        << QByteArray("Asia/Kolkata") << -330 << 0 << ZoneDate() << ZoneDate() << "(UTC+05:30) Asia/Kolkata" << "";
    QTest::newRow("UTC") << QByteArray("UTC") << 0 << 0 << ZoneDate() << ZoneDate() << "(UTC+00:00) UTC" << "";
}

void TestQvtimezone::derivedRecords()
{
    QFETCH(QByteArray, id);
    QFETCH(ZoneDate, daylightDate);
    QFETCH(ZoneDate, standardDate);
    const TimeZoneRecord r = record(id);
    QTEST(r.Bias, "bias");
    QCOMPARE(r.StandardBias, 0);
    QTEST(r.DaylightBias, "daylightBias");
    QCOMPARE(fields(r.DaylightDate), fields(daylightDate));
    QCOMPARE(fields(r.StandardDate), fields(standardDate));
    QTEST(r.Display, "display");
    QCOMPARE(r.Std, QString::fromLatin1(id));
    QTEST(r.Dlt, "dlt");
}

void TestQvtimezone::daylightTest_data()
{
    QTest::addColumn<QByteArray>("id");
    QTest::addColumn<QDateTime>("local");
    QTest::addColumn<bool>("daylight");
    QTest::addColumn<QDateTime>("utc"); // utcFromLocal

    const QByteArray ny("America/New_York");
    QTest::newRow("New York, January") << ny << at("2026-01-15 12:00:00") << false << at("2026-01-15 17:00:00");
    QTest::newRow("New York, before daylight") << ny << at("2026-03-08 01:59:59") << false << at("2026-03-08 06:59:59");
    QTest::newRow("New York, daylight starts") << ny << at("2026-03-08 02:00:00") << false << at("2026-03-08 07:00:00");
    QTest::newRow("New York, after daylight starts") << ny << at("2026-03-08 03:00:00") << true << at("2026-03-08 07:00:00");
    QTest::newRow("New York, July") << ny << at("2026-07-04 12:00:00") << true << at("2026-07-04 16:00:00");
    QTest::newRow("New York, before standard") << ny << at("2026-11-01 01:59:59") << true << at("2026-11-01 05:59:59");
    QTest::newRow("New York, standard starts") << ny << at("2026-11-01 02:00:00") << false << at("2026-11-01 07:00:00");
    QTest::newRow("New York, new year's eve") << ny << at("2026-12-31 23:59:59") << false << at("2027-01-01 04:59:59");
    QTest::newRow("New York, the rule of the date's own year")
        << ny << at("2025-03-09 03:00:00") << true << at("2025-03-09 07:00:00");

    const QByteArray sydney("Australia/Sydney");
    QTest::newRow("Sydney, new year") << sydney << at("2026-01-01 00:00:00") << true << at("2025-12-31 13:00:00");
    QTest::newRow("Sydney, before standard") << sydney << at("2026-04-05 02:59:59") << true << at("2026-04-04 15:59:59");
    QTest::newRow("Sydney, standard starts") << sydney << at("2026-04-05 03:00:00") << false << at("2026-04-04 17:00:00");
    QTest::newRow("Sydney, July") << sydney << at("2026-07-01 12:00:00") << false << at("2026-07-01 02:00:00");
    QTest::newRow("Sydney, daylight starts") << sydney << at("2026-10-04 02:00:00") << false << at("2026-10-03 16:00:00");
    QTest::newRow("Sydney, after daylight starts") << sydney << at("2026-10-04 03:00:00") << true << at("2026-10-03 16:00:00");
    QTest::newRow("Sydney, Christmas") << sydney << at("2026-12-25 12:00:00") << true << at("2026-12-25 01:00:00");

    const QByteArray stJohns("America/St_Johns");
    QTest::newRow("St. John's, January") << stJohns << at("2026-01-15 12:00:00") << false << at("2026-01-15 15:30:00");
    QTest::newRow("St. John's, daylight starts") << stJohns << at("2026-03-08 02:00:00") << false << at("2026-03-08 05:30:00");
    QTest::newRow("St. John's, July") << stJohns << at("2026-07-01 12:00:00") << true << at("2026-07-01 14:30:00");
    QTest::newRow("St. John's, standard starts") << stJohns << at("2026-11-01 02:00:00") << false << at("2026-11-01 05:30:00");

    const QByteArray kolkata("Asia/Kolkata");
    QTest::newRow("Kolkata, January") << kolkata << at("2026-01-15 12:00:00") << false << at("2026-01-15 06:30:00");
    QTest::newRow("Kolkata, July") << kolkata << at("2026-07-01 12:00:00") << false << at("2026-07-01 06:30:00");
    const QByteArray tokyo("Asia/Tokyo");
    QTest::newRow("Tokyo, no daylight time") << tokyo << at("2026-07-01 12:00:00") << false << at("2026-07-01 03:00:00");
}

void TestQvtimezone::daylightTest()
{
    QFETCH(QByteArray, id);
    QFETCH(QDateTime, local);
    const TimeZoneRecord r = record(id);
    QTEST(isDaylightTime(local, r), "daylight");
    QTEST(utcFromLocal(local, r), "utc");
}

void TestQvtimezone::localFromUtc_data()
{
    QTest::addColumn<QByteArray>("id");
    QTest::addColumn<QDateTime>("utc");
    QTest::addColumn<QDateTime>("local");

    const QByteArray ny("America/New_York");
    QTest::newRow("New York, the last standard second") << ny << at("2026-03-08 06:00:00") << at("2026-03-08 01:00:00");
    QTest::newRow("New York, the first daylight hour") << ny << at("2026-03-08 07:00:00") << at("2026-03-08 03:00:00");
    QTest::newRow("New York, the last daylight second") << ny << at("2026-11-01 05:59:59") << at("2026-11-01 01:59:59");
    QTest::newRow("New York, standard again") << ny << at("2026-11-01 06:00:00") << at("2026-11-01 01:00:00");
    QTest::newRow("New York, the new year") << ny << at("2027-01-01 04:59:59") << at("2026-12-31 23:59:59");

    const QByteArray sydney("Australia/Sydney");
    QTest::newRow("Sydney, the new year") << sydney << at("2025-12-31 13:00:00") << at("2026-01-01 00:00:00");
    QTest::newRow("Sydney, the last daylight second") << sydney << at("2026-04-04 15:59:59") << at("2026-04-05 02:59:59");
    QTest::newRow("Sydney, standard again") << sydney << at("2026-04-04 16:00:00") << at("2026-04-05 02:00:00");
    QTest::newRow("Sydney, the first daylight hour") << sydney << at("2026-10-03 16:00:00") << at("2026-10-04 03:00:00");

    QTest::newRow("St. John's, July") << QByteArray("America/St_Johns") << at("2026-07-01 14:30:00")
                                      << at("2026-07-01 12:00:00");
    QTest::newRow("Kolkata") << QByteArray("Asia/Kolkata") << at("2026-07-01 06:30:00") << at("2026-07-01 12:00:00");
    QTest::newRow("Tokyo") << QByteArray("Asia/Tokyo") << at("2026-12-31 20:00:00") << at("2027-01-01 05:00:00");
}

void TestQvtimezone::localFromUtc()
{
    QFETCH(QByteArray, id);
    QFETCH(QDateTime, utc);
    QTEST(qvpvr::localFromUtc(utc, record(id)), "local");
}

void TestQvtimezone::zoneTimeBetweenZones()
{
    QCOMPARE(zoneTime(at("2026-07-04 12:00:00"), record("America/New_York"), record("Asia/Kolkata")),
             QStringLiteral("09:30:00 PM"));
    // New year in Sydney is the morning of the last day of 2025 in New York, in standard time.
    QCOMPARE(zoneTime(at("2026-01-01 00:00:00"), record("Australia/Sydney"), record("America/New_York")),
             QStringLiteral("08:00:00 AM"));
    // A zone pair whose second zone was never chosen converts to UTC.
    QCOMPARE(zoneTime(at("2026-07-04 12:00:00"), record("Europe/Berlin"), TimeZoneRecord()),
             QStringLiteral("10:00:00 AM"));
}

void TestQvtimezone::zoneBiasHours_data()
{
    QTest::addColumn<QByteArray>("id");
    QTest::addColumn<QDateTime>("local");
    QTest::addColumn<int>("hours");

    QTest::newRow("Kolkata: -330 minutes, -5.5 to the even -6") << QByteArray("Asia/Kolkata") << at("2026-07-01 12:00:00") << -6;
    QTest::newRow("Kathmandu: -345 minutes") << QByteArray("Asia/Kathmandu") << at("2026-07-01 12:00:00") << -6;
    QTest::newRow("New York in winter") << QByteArray("America/New_York") << at("2026-01-15 12:00:00") << 5;
    QTest::newRow("New York in summer") << QByteArray("America/New_York") << at("2026-07-04 12:00:00") << 4;
    QTest::newRow("St. John's in winter: 3.5 to the even 4") << QByteArray("America/St_Johns") << at("2026-01-15 12:00:00") << 4;
    QTest::newRow("St. John's in summer: 2.5 to the even 2") << QByteArray("America/St_Johns") << at("2026-07-01 12:00:00") << 2;
    QTest::newRow("Adelaide in winter: -9.5 to the even -10") << QByteArray("Australia/Adelaide") << at("2026-07-01 12:00:00") << -10;
    QTest::newRow("Sydney in summer") << QByteArray("Australia/Sydney") << at("2026-01-15 12:00:00") << -11;
}

void TestQvtimezone::zoneBiasHours()
{
    QFETCH(QByteArray, id);
    QFETCH(QDateTime, local);
    QTEST(qvpvr::zoneBiasHours(local, record(id)), "hours");
}

void TestQvtimezone::handMadeRules_data()
{
    QTest::addColumn<ZoneDate>("daylightDate");
    QTest::addColumn<ZoneDate>("standardDate");
    QTest::addColumn<QDateTime>("local");
    QTest::addColumn<bool>("daylight");

    // Fixed dates take the year of the time tested, not their own.
    const ZoneDate april = fixedDate(1999, 4, 1, 2);
    const ZoneDate october = fixedDate(1999, 10, 1, 2);
    QTest::newRow("fixed dates, inside") << april << october << at("2026-06-01 00:00:00") << true;
    QTest::newRow("fixed dates, the first boundary") << april << october << at("2026-04-01 02:00:00") << false;
    QTest::newRow("fixed dates, the second boundary") << april << october << at("2026-10-01 02:00:00") << false;
    QTest::newRow("fixed dates, outside") << april << october << at("2026-12-01 00:00:00") << false;
    // 29 February in a year without it is 1 March.
    const ZoneDate leapDay = fixedDate(2024, 2, 29, 0);
    QTest::newRow("29 February of 2026 is 1 March, before")
        << leapDay << october << at("2026-02-28 23:59:59") << false;
    QTest::newRow("29 February of 2026 is 1 March, after") << leapDay << october << at("2026-03-01 00:00:01") << true;
    // The fifth Monday of a month that has four is its last: 23 February 2026.
    const ZoneDate fifthMonday = yearly(2, 1, 5, 0);
    QTest::newRow("fifth Monday of February, the last one") << fifthMonday << october << at("2026-02-23 00:00:01") << true;
    QTest::newRow("fifth Monday of February, a week before") << fifthMonday << october << at("2026-02-16 00:00:01") << false;
    QTest::newRow("no daylight time") << ZoneDate() << ZoneDate() << at("2026-07-01 12:00:00") << false;
    QTest::newRow("only one date") << yearly(3, 0, 5, 2) << ZoneDate() << at("2026-07-01 12:00:00") << false;
}

void TestQvtimezone::handMadeRules()
{
    QFETCH(ZoneDate, daylightDate);
    QFETCH(ZoneDate, standardDate);
    QFETCH(QDateTime, local);
    TimeZoneRecord zone;
    zone.DaylightBias = -60;
    zone.DaylightDate = daylightDate;
    zone.StandardDate = standardDate;
    QTEST(isDaylightTime(local, zone), "daylight");
}

void TestQvtimezone::everyZoneMatchesTheDatabase()
{
    // The yearly rules of every zone give the database's own offset at noon of every day of the
    // year. One pair of rules cannot say more than two changes a year, nor a single lasting one.
    const QDateTime from(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
    const QDateTime to(QDate(2027, 1, 1), QTime(0, 0), Qt::UTC);
    const QList<QByteArray> ids = QTimeZone::availableTimeZoneIds();
    QVERIFY(ids.size() > 300);
    int checked = 0;
    for (const QByteArray &id : ids) {
        const QTimeZone zone(id);
        int changes = 0;
        int previous = zone.offsetFromUtc(from.addSecs(-1));
        for (const QTimeZone::OffsetData &change : zone.transitions(from, to)) {
            changes += change.offsetFromUtc != previous;
            previous = change.offsetFromUtc;
        }
        if (changes == 1 || changes > 2)
            continue;
        const TimeZoneRecord r = zoneRecord(zone, 2026);
        for (QDate day = from.date(); day < to.date(); day = day.addDays(1)) {
            const QDateTime noon(day, QTime(12, 0), zone);
            const QDateTime expected = noon.toUTC();
            const QDateTime local(day, QTime(12, 0), Qt::UTC);
            if (utcFromLocal(local, r) != expected)
                QFAIL(qPrintable(QStringLiteral("%1 on %2: %3, the database says %4")
                                     .arg(QString::fromLatin1(id), day.toString(Qt::ISODate),
                                          utcFromLocal(local, r).toString(Qt::ISODate), expected.toString(Qt::ISODate))));
        }
        ++checked;
    }
    QVERIFY(checked > 300);
}

void TestQvtimezone::currentZoneIsTheLastMatch()
{
    QList<TimeZoneRecord> zones(4);
    zones[0].Std = QStringLiteral("Europe/Berlin");
    zones[1].Std = QStringLiteral("Asia/Tokyo");
    zones[2].Std = QStringLiteral("UTC");
    zones[3].Std = QStringLiteral("Asia/Tokyo");
    QCOMPARE(currentZoneIndex(zones, QStringLiteral("UTC")), 2);
    QCOMPARE(currentZoneIndex(zones, QStringLiteral("Asia/Tokyo")), 3);
    QCOMPARE(currentZoneIndex(zones, QStringLiteral("Europe/Paris")), 0);
    QCOMPARE(currentZoneIndex({}, QStringLiteral("UTC")), 0);
}

void TestQvtimezone::systemZonesHoldTheCurrentZone()
{
    const SystemTimeZones system;
    {
        // Etc/UTC, which /etc/localtime names on many systems, is missing from Qt's own list.
        const ZoneEnvironment tz("Etc/UTC");
        QCOMPARE(system.currentZoneId(), QByteArray("Etc/UTC"));
        const std::optional<QList<QByteArray>> ids = system.zoneIds();
        QVERIFY(ids);
        QVERIFY(ids->contains("Etc/UTC"));
        QVERIFY(std::is_sorted(ids->begin(), ids->end()));
        const QList<TimeZoneRecord> zones = loadTimeZones(*ids, 2026);
        QCOMPARE(zones.size(), ids->size());
        QCOMPARE(zones.at(currentZoneIndex(zones, QString::fromLatin1(system.currentZoneId()))).Std,
                 QStringLiteral("Etc/UTC"));
    }
    {
        // The zone is read again at every call: a change while the program runs shows.
        const ZoneEnvironment tz("Europe/Berlin");
        QCOMPARE(system.currentZoneId(), QByteArray("Europe/Berlin"));
    }
    QVERIFY(!system.location().isEmpty());
    QCOMPARE(loadTimeZones({"Europe/Berlin", "Nowhere/Atlantis"}, 2026).size(), 1);
}

QTEST_APPLESS_MAIN(TestQvtimezone)
#include "tst_qvtimezone.moc"
