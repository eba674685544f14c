#pragma once
// Puts the PC back to sleep after a recording it was woken for, when the viewer did not use it
// meanwhile ([Options] sleepafter=1; off by default). The service tells it when the PC resumed
// and when its runs are over; logind says whether anyone used the PC (its idle hint) and puts it
// to sleep. Without logind nothing happens.
#include <QDateTime>
#include <QObject>

namespace qvpvr {

// Whether to put the PC to sleep now: the option is on, the PC woke for a run, no run goes on or
// comes within keepAwakeMs, and nobody used the PC since it woke.
bool shouldSleepAgain(bool optionOn, bool wokeForRun, bool runsGoing, qint64 msToNextRun, bool idle,
                      qint64 keepAwakeMs);

class SleepAfterWake : public QObject
{
    Q_OBJECT
public:
    explicit SleepAfterWake(QObject *parent = nullptr);
    // Listens for logind's word that the PC resumed.
    void start();
    // A resume near the wake alarm counts as a wake for the run.
    void setAlarm(const QDateTime &atUtc, qint64 leadMs);
    // The runs are over: to sleep again, when everything else says so.
    void runsOver(bool optionOn, qint64 msToNextRun);

Q_SIGNALS:
    void message(const QString &line);

private Q_SLOTS:
    void prepareForSleep(bool sleeping);

private:
    QDateTime m_alarm; // UTC
    qint64 m_leadMs = 0;
    bool m_wokeForRun = false;
};

} // namespace qvpvr
