#pragma once
// Keeps the PC from going to sleep while a recording that asks for it runs: a logind "sleep"
// inhibitor lock, held while at least one such run goes on. The lock is asked for without
// waiting, after the recorder has started. Without logind nothing is held.
#include <QDBusUnixFileDescriptor>
#include <QObject>

namespace qvpvr {

class SleepInhibitor : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    void hold();    // one more run needs the PC awake
    void release(); // one run less

private:
    int m_holders = 0;
    quint64 m_asked = 0;            // counts requests, so a late answer to an old one is dropped
    QDBusUnixFileDescriptor m_lock; // closing it releases logind's lock
};

} // namespace qvpvr
