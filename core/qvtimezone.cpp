#include "qvtimezone.h"

#include <QTimeZone>
#include <optional>

namespace qvpvr {

namespace {

QDateTime plain(const QDateTime &value)
{
    return QDateTime(value.date(), value.time(), Qt::UTC);
}

// The change at a time of day as a yearly rule; a change in the month's last seven days is its
// last such weekday, whatever the number of weeks in other years.
ZoneDate yearlyRule(const QDateTime &at)
{
    const QDate date = at.date();
    const QTime time = at.time();
    ZoneDate rule;
    rule.month = date.month();
    rule.dayOfWeek = date.dayOfWeek() % 7;
    rule.day = date.day() > date.daysInMonth() - 7 ? 5 : (date.day() - 1) / 7 + 1;
    rule.hour = time.hour();
    rule.minute = time.minute();
    rule.second = time.second();
    return rule;
}

QString displayName(int offsetSeconds, const QByteArray &id)
{
    const int minutes = qAbs(offsetSeconds) / 60;
    return QStringLiteral("(UTC%1%2:%3) %4")
        .arg(offsetSeconds < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'))
        .arg(QString::fromLatin1(id));
}

// The day a rule names in a year: a fixed date rolls over as a date built from its parts does; a
// yearly rule takes the day-th matching weekday, or the last one when the month has fewer.
QDate ruleDay(const ZoneDate &rule, int year)
{
    if (rule.month < 1 || rule.month > 12)
        return {};
    if (rule.year != 0)
        return QDate(year, rule.month, 1).addDays(rule.day - 1);
    QDate found;
    int count = 0;
    for (int day = 1; day <= 31; ++day) {
        const QDate date(year, rule.month, day);
        if (!date.isValid())
            break;
        if (date.dayOfWeek() % 7 != rule.dayOfWeek)
            continue;
        found = date;
        if (++count == rule.day)
            break;
    }
    return found;
}

QDateTime ruleMoment(const ZoneDate &rule, int year)
{
    const QDate day = ruleDay(rule, year);
    if (!day.isValid())
        return {};
    return QDateTime(day, QTime(0, 0), Qt::UTC).addSecs(rule.hour * 3600 + rule.minute * 60 + rule.second);
}

// minutes / 60, rounded to the nearest whole number, halves to the even one.
int hoursHalfToEven(int minutes)
{
    int hours = minutes / 60;
    int rest = minutes % 60;
    if (rest < 0) { // floor division
        hours -= 1;
        rest += 60;
    }
    if (rest > 30 || (rest == 30 && hours % 2 != 0))
        ++hours;
    return hours;
}

} // namespace

TimeZoneRecord zoneRecord(const QTimeZone &zone, int year)
{
    const QDateTime from(QDate(year, 1, 1), QTime(0, 0), Qt::UTC);
    const QDateTime to(QDate(year + 1, 1, 1), QTime(0, 0), Qt::UTC);
    std::optional<QTimeZone::OffsetData> toDaylight;
    std::optional<QTimeZone::OffsetData> toStandard;
    int previous = zone.offsetFromUtc(from.addSecs(-1)); // seconds east of UTC
    for (const QTimeZone::OffsetData &change : zone.transitions(from, to)) {
        // The database may list a change that keeps the offset (a zone without daylight time
        // shows one in 2038): it is none.
        if (change.offsetFromUtc == previous)
            continue;
        previous = change.offsetFromUtc;
        auto &first = change.daylightTimeOffset != 0 ? toDaylight : toStandard;
        if (!first)
            first = change;
    }

    TimeZoneRecord record;
    int standardOffset = zone.offsetFromUtc(to.addSecs(-1));
    if (toDaylight && toStandard) {
        // Both offsets from the changes themselves: south of the equator July is standard time.
        standardOffset = toStandard->offsetFromUtc;
        const int daylightOffset = toDaylight->offsetFromUtc;
        record.DaylightBias = (standardOffset - daylightOffset) / 60;
        record.DaylightDate = yearlyRule(plain(toDaylight->atUtc).addSecs(standardOffset));
        record.StandardDate = yearlyRule(plain(toStandard->atUtc).addSecs(daylightOffset));
        record.Dlt = toDaylight->abbreviation;
    }
    record.Bias = -standardOffset / 60;
    record.Display = displayName(standardOffset, zone.id());
    record.Std = QString::fromLatin1(zone.id());
    return record;
}

QList<TimeZoneRecord> loadTimeZones(const QList<QByteArray> &ids, int year)
{
    QList<TimeZoneRecord> zones;
    zones.reserve(ids.size());
    for (const QByteArray &id : ids) {
        const QTimeZone zone(id);
        if (zone.isValid())
            zones.append(zoneRecord(zone, year));
    }
    return zones;
}

qsizetype currentZoneIndex(const QList<TimeZoneRecord> &zones, const QString &currentName)
{
    qsizetype found = 0;
    for (qsizetype i = 0; i < zones.size(); ++i)
        if (zones.at(i).Std == currentName)
            found = i;
    return found;
}

bool isDaylightTime(const QDateTime &local, const TimeZoneRecord &zone)
{
    // Without daylight time both dates are empty; the test then answers standard time.
    const QDateTime at = plain(local);
    const QDateTime daylightStarts = ruleMoment(zone.DaylightDate, at.date().year());
    const QDateTime standardStarts = ruleMoment(zone.StandardDate, at.date().year());
    if (!daylightStarts.isValid() || !standardStarts.isValid())
        return false;
    if (daylightStarts < standardStarts)
        return daylightStarts < at && at < standardStarts;
    return at < standardStarts || at > daylightStarts;
}

QDateTime localFromUtc(const QDateTime &utc, const TimeZoneRecord &zone)
{
    const QDateTime at = plain(utc);
    const QDateTime daylight = at.addSecs(-60 * (zone.Bias + zone.DaylightBias));
    if (isDaylightTime(daylight, zone))
        return daylight;
    return at.addSecs(-60 * zone.Bias);
}

QDateTime utcFromLocal(const QDateTime &local, const TimeZoneRecord &zone)
{
    const int bias = isDaylightTime(local, zone) ? zone.Bias + zone.DaylightBias : zone.Bias;
    return plain(local).addSecs(60 * bias);
}

QString zoneTime(const QDateTime &local, const TimeZoneRecord &from, const TimeZoneRecord &to)
{
    return localFromUtc(utcFromLocal(local, from), to).toString(QStringLiteral("hh:mm:ss AP"));
}

int zoneBiasHours(const QDateTime &local, const TimeZoneRecord &zone)
{
    return hoursHalfToEven(isDaylightTime(local, zone) ? zone.Bias + zone.DaylightBias : zone.Bias);
}

} // namespace qvpvr
