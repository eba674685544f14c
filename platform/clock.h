#pragma once
// "Now" for the whole program. Tests put a clock they can set in its place.
#include <QDateTime>

namespace qvpvr {

class Clock
{
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0; // local time
};

class SystemClock : public Clock
{
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

} // namespace qvpvr
