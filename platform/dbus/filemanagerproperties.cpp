#include "filemanagerproperties.h"

#include "error.h"
#include "wait.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QFileInfo>
#include <QUrl>

namespace qvpvr {

namespace {

// The file manager may be started by the bus for this request: give it time to come up. The
// window goes on meanwhile, and Escape gives up.
constexpr int ReplyTimeout = 10000; // milliseconds

} // namespace

void FileManagerProperties::showProperties(const QString &path)
{
    QDBusConnection bus =
        m_busAddress.isEmpty()
            ? QDBusConnection::sessionBus()
            : QDBusConnection::connectToBus(m_busAddress, QStringLiteral("qvpvr-properties ") + m_busAddress);
    if (!bus.isConnected())
        throw PlatformError(QStringLiteral("The Properties of %1 cannot be shown: there is no session bus.").arg(path));
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItemProperties"));
    const QString uri = QString::fromLatin1(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded());
    call << QStringList{uri} << QString(); // no start-up notification id
    QDBusPendingCallWatcher reply(bus.asyncCall(call, ReplyTimeout));
    Wait wait(QStringLiteral("Waiting for the file manager..."), std::chrono::milliseconds(ReplyTimeout + 1000));
    QObject::connect(&reply, &QDBusPendingCallWatcher::finished, &wait, &Wait::done);
    switch (reply.isFinished() ? WaitEnd::Done : wait.exec()) {
    case WaitEnd::Cancelled:
        throw PlatformError(QStringLiteral("The Properties of %1 were not waited for.").arg(path));
    case WaitEnd::TimedOut:
        throw PlatformError(QStringLiteral("The Properties of %1 cannot be shown: the file manager did not answer.").arg(path));
    case WaitEnd::Done:
        break;
    }
    if (reply.isError())
        throw PlatformError(QStringLiteral("The Properties of %1 cannot be shown: %2").arg(path, reply.error().message()));
}

} // namespace qvpvr
