#pragma once
// The PC's time zones: which zones the system time-zone database holds and which one the PC is set
// to. They stand in for the registry's zone list and its "StandardName"; the zone records
// themselves are derived from the database by the core (qvtimezone.h).
#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace qvpvr {

class TimeZoneSource
{
public:
    virtual ~TimeZoneSource() = default;
    // The zone ids in list order; unset when the database cannot be found.
    virtual std::optional<QList<QByteArray>> zoneIds() const = 0;
    // The id of the zone the PC is set to, read afresh at every call; empty when unknown.
    virtual QByteArray currentZoneId() const = 0;
    // Where the zone list is looked for, to name it when it is missing.
    virtual QString location() const = 0;
};

// The system's database (tzdata) through QTimeZone. The current zone follows /etc/localtime and
// TZ while the program runs.
class SystemTimeZones : public TimeZoneSource
{
public:
    std::optional<QList<QByteArray>> zoneIds() const override;
    QByteArray currentZoneId() const override;
    QString location() const override;
};

} // namespace qvpvr
