#include "filemanagerproperties.h"

#include "error.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFileInfo>
#include <QUrl>

namespace qvpvr {

namespace {

// The file manager may be started by the bus for this request: give it time to come up, but do
// not leave the window frozen when one hangs.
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
    const QDBusMessage reply = bus.call(call, QDBus::Block, ReplyTimeout);
    if (reply.type() != QDBusMessage::ReplyMessage)
        throw PlatformError(QStringLiteral("The Properties of %1 cannot be shown: %2").arg(path, reply.errorMessage()));
}

} // namespace qvpvr
