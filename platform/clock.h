#pragma once
// "Now" for the whole program. Tests put a clock they can set in its place.
#include <QDateTime>

namespace qvpvr {

class Clock
{
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0; // local time
    // The same moment in UTC, for code that compares many times: comparisons in local time go
    // through the C library, which re-reads the zone file on every call when TZ is unset.
    virtual QDateTime nowUtc() const { return now().toUTC(); }
};

class SystemClock : public Clock
{
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    QDateTime nowUtc() const override { return QDateTime::currentDateTimeUtc(); }
};

} // namespace qvpvr
