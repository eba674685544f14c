#pragma once
// The real-time clock's wake alarm: the kernel's wakealarm file of the clock, which takes the
// moment to wake the PC as seconds since the epoch and reads back what it holds. The kernel
// refuses a new alarm while one is set, so every change writes "0" first.
#include <QDateTime>
#include <QString>

namespace qvpvr {

class WakeAlarm
{
public:
    static constexpr const char *DefaultFile = "/sys/class/rtc/rtc0/wakealarm";

    explicit WakeAlarm(QString file) : m_file(std::move(file)) {}
    QString file() const { return m_file; }

    struct Outcome
    {
        QString problem;  // why the alarm could not be set, in words; empty when it was
        QString reason;   // the same in a few words
        QString readBack; // what the file holds afterwards, trimmed
        bool readBackDiffers = false;
    };
    // Sets the alarm to at (rounded up to the second), or clears it when at is invalid.
    Outcome set(const QDateTime &at) const;

    // What a person reads when the alarm file cannot be written: the reason and what to do.
    static QString problemText(const QString &file, int errorNumber);
    static QString shortReason(int errorNumber);

private:
    QString m_file;
};

} // namespace qvpvr
