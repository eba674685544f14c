/*
 * Counts the runs that need the PC awake: only the step from none to one asks logind for the lock,
 * and only the step back to none drops it. The m_asked counter ties each answer to its request, so
 * a late answer cannot take a lock nobody needs.
 */
#include "sleepinhibitor.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace qvpvr {

void SleepInhibitor::hold()
{
    // The count rises even without a bus, so each release still balances its hold.
    if (m_holders++ > 0)
        return;
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"));
    call << QStringLiteral("sleep") << QStringLiteral("qvtaskd") << QStringLiteral("A recording is running")
         << QStringLiteral("block");
    const quint64 request = ++m_asked;
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 3000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, request] {
        watcher->deleteLater();
        const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *watcher;
        // Kept only while the runs that asked for it still go on.
        if (request == m_asked && m_holders > 0 && reply.isValid())
            m_lock = reply.value();
    });
}

void SleepInhibitor::release()
{
    if (m_holders == 0 || --m_holders > 0)
        return;
    // An answer still on its way for the hold just ended is then dropped.
    ++m_asked;
    m_lock = QDBusUnixFileDescriptor();
}

} // namespace qvpvr
