#pragma once
// Keeps the PC from going to sleep while a recording that asks for it runs: a logind "sleep"
// inhibitor lock, held while at least one such run goes on. Without logind nothing is held.
#include <QDBusUnixFileDescriptor>

namespace qvpvr {

class SleepInhibitor
{
public:
    void hold();    // one more run needs the PC awake
    void release(); // one run less
    bool isHeld() const { return m_lock.isValid(); }

private:
    int m_holders = 0;
    QDBusUnixFileDescriptor m_lock; // closing it releases logind's lock
};

} // namespace qvpvr
