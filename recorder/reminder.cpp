#include "reminder.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>
#include <cstdio>

namespace qvpvr::recorder {

namespace {
constexpr int kNotifyWaitMs = 10000;
}

int showReminder(const QString &title, const QString &channel)
{
    const QString body = channel.isEmpty() ? QString() : QStringLiteral("Channel %1").arg(channel);
    const QString line = QStringLiteral("Reminder: %1%2").arg(title, channel.isEmpty() ? QString() : QStringLiteral(", channel ") + channel);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
            QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
        call << QStringLiteral("qvsched") << uint(0) << QStringLiteral("video-display") << title << body
             << QStringList() << QVariantMap() << int(-1);
        const QDBusMessage reply = bus.call(call, QDBus::Block, kNotifyWaitMs);
        if (reply.type() == QDBusMessage::ReplyMessage) {
            std::printf("qvsched: reminder shown: %s\n", qPrintable(line.mid(10)));
            std::fflush(stdout);
            return 0;
        }
        std::fprintf(stderr, "qvsched: no notification was shown: %s\n", qPrintable(reply.errorMessage()));
        std::fflush(stderr);
    }
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
    return 0;
}

} // namespace qvpvr::recorder
