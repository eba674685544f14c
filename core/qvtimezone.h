#pragma once
// QVtimezone: the PC's time zones as the main window keeps them. A zone record carries the zone's
// offsets and the two yearly changes between standard and daylight time, derived from the system
// time-zone database for one year; the daylight test and the conversions work on records alone.
// Times of day in a zone are plain dates and times: the zone of a QDateTime passed in is ignored,
// and wall-clock results carry Qt::UTC only as a neutral zone.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

class QTimeZone;

namespace qvpvr {

// When a change happens. A fixed date when year is not 0; otherwise the day-th occurrence (1..5,
// 5 = the last) of the weekday dayOfWeek (0 = Sunday) in the month. month 0: the zone has none.
struct ZoneDate
{
    int year = 0;
    int month = 0;
    int dayOfWeek = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int milliseconds = 0;

    friend bool operator==(const ZoneDate &, const ZoneDate &) = default;
};

struct TimeZoneRecord
{
    int Bias = 0;          // minutes: local standard time + Bias = UTC
    int StandardBias = 0;  // minutes added to Bias in standard time
    int DaylightBias = 0;  // minutes added to Bias in daylight time (usually -60)
    ZoneDate StandardDate; // standard time begins; its time of day in local daylight time
    ZoneDate DaylightDate; // daylight time begins; its time of day in local standard time
    QString Display;       // "(UTC+hh:mm) " and the id
    QString Std;           // the IANA id: the key the current zone is found by
    QString Dlt;           // the daylight time's abbreviation; empty without daylight time
    QString MapID;         // no map positions on this system: empty
};

// The record of one zone, from its offsets and changes in the given year. The first change into
// daylight and the first into standard time of the year make the rules; a change that keeps the
// offset is no change. A zone without both has no daylight time (month 0 in both dates).
TimeZoneRecord zoneRecord(const QTimeZone &zone, int year);
// The records of the given zones, in their order; ids the database does not know are left out.
QList<TimeZoneRecord> loadTimeZones(const QList<QByteArray> &ids, int year);
// The index of the record whose Std is currentName; the last match wins, 0 when none matches.
qsizetype currentZoneIndex(const QList<TimeZoneRecord> &zones, const QString &currentName);

// Whether a time of day in the zone is daylight time, by the zone's two dates in that year. Both
// changes themselves count as standard time. A zone without daylight time is always in standard
// time.
bool isDaylightTime(const QDateTime &local, const TimeZoneRecord &zone);
// The time of day in the zone at a moment given in UTC.
QDateTime localFromUtc(const QDateTime &utc, const TimeZoneRecord &zone);
// The moment in UTC of a time of day in the zone.
QDateTime utcFromLocal(const QDateTime &local, const TimeZoneRecord &zone);
// A time of day in zone from, as a time of day in zone to, formatted "hh:mm:ss AP".
QString zoneTime(const QDateTime &local, const TimeZoneRecord &from, const TimeZoneRecord &to);
// The zone's Bias at the given time of day (with DaylightBias in daylight time) in whole hours,
// halves to the even hour: -330 minutes give -6.
int zoneBiasHours(const QDateTime &local, const TimeZoneRecord &zone);

} // namespace qvpvr
