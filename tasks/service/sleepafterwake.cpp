/*
 * Decides whether to suspend the PC again once the service's runs are over. prepareForSleep marks
 * each resume as a wake for the run or not, measured against the alarm last given to setAlarm.
 * runsOver combines that mark with the time to the next run and, only if both allow it, asks
 * logind's IdleHint property without waiting and calls Suspend when the hint is true.
 */
#include "sleepafterwake.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace qvpvr {

namespace {
const QString kLogin = QStringLiteral("org.freedesktop.login1");
const QString kPath = QStringLiteral("/org/freedesktop/login1");
const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");
// With an alarm at 02:00 and a lead of 10 minutes, a resume counts from 01:55 to 02:15.
constexpr qint64 kResumeSlackMs = 5 * 60 * 1000; // a resume this near the alarm is the alarm's
} // namespace

bool shouldSleepAgain(bool optionOn, bool wokeForRun, bool runsGoing, qint64 msToNextRun, bool idle, qint64 keepAwakeMs)
{
    // The comparison is strict: a next run exactly keepAwakeMs away keeps the PC awake.
    return optionOn && wokeForRun && !runsGoing && msToNextRun > keepAwakeMs && idle;
}

SleepAfterWake::SleepAfterWake(QObject *parent) : QObject(parent) {}

void SleepAfterWake::start()
{
    QDBusConnection::systemBus().connect(kLogin, kPath, kManager, QStringLiteral("PrepareForSleep"), this,
                                         SLOT(prepareForSleep(bool)));
}

void SleepAfterWake::setAlarm(const QDateTime &atUtc, qint64 leadMs)
{
    m_alarm = atUtc;
    m_leadMs = leadMs;
}

void SleepAfterWake::prepareForSleep(bool sleeping)
{
    // True is the notice before a suspend; only the resume that follows is judged.
    if (sleeping)
        return;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // An invalid alarm, as set when no run needs the PC, makes no resume count.
    m_wokeForRun = m_alarm.isValid() && now >= m_alarm.toMSecsSinceEpoch() - kResumeSlackMs
                   && now <= m_alarm.toMSecsSinceEpoch() + m_leadMs + kResumeSlackMs;
}

void SleepAfterWake::runsOver(bool optionOn, qint64 msToNextRun)
{
    const qint64 keepAwakeMs = m_leadMs + kResumeSlackMs;
    // runsGoing and idle are passed as settled because the caller has no run left and idleness is
    // asked afterwards; with a 10 minute lead, a next run 14 minutes away keeps the PC awake.
    if (!shouldSleepAgain(optionOn, m_wokeForRun, false, msToNextRun, true, keepAwakeMs))
        return;
    // Cleared before asking, so one wake leads to at most one suspend.
    m_wokeForRun = false;
    // Whether anyone used the PC since it woke: logind's idle hint, which the desktop keeps.
    QDBusConnection bus = QDBusConnection::systemBus();
    QDBusMessage get = QDBusMessage::createMethodCall(kLogin, kPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << kManager << QStringLiteral("IdleHint");
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(get, 3000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        const QDBusPendingReply<QDBusVariant> idle = *watcher;
        // An error reply or no answer within 3000 ms counts as use.
        if (!idle.isValid() || !idle.value().variant().toBool()) {
            Q_EMIT message(QStringLiteral("the recording is over; the PC stays awake: it was used since it woke"));
            return;
        }
        Q_EMIT message(QStringLiteral("the recording is over and nobody used the PC: back to sleep"));
        QDBusMessage suspend = QDBusMessage::createMethodCall(kLogin, kPath, kManager, QStringLiteral("Suspend"));
        suspend << false; // not interactive: no password asked
        QDBusConnection::systemBus().asyncCall(suspend);
    });
}

} // namespace qvpvr
