/*
 * Counts the runs that need the PC awake. hold asks logind over the system bus for a blocking
 * sleep lock only on the first hold, and release drops the lock's descriptor only when the last
 * holder lets go.
 */
#include "sleepinhibitor.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>

namespace qvpvr {

void SleepInhibitor::hold()
{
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
    // Waits up to three seconds for logind; on an error or timeout the count still rises, but no
    // lock is held.
    const QDBusReply<QDBusUnixFileDescriptor> reply = bus.call(call, QDBus::Block, 3000);
    if (reply.isValid())
        m_lock = reply.value();
}

void SleepInhibitor::release()
{
    if (m_holders == 0 || --m_holders > 0)
        return;
    m_lock = QDBusUnixFileDescriptor();
}

} // namespace qvpvr
