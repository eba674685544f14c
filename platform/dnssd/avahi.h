#pragma once
// What the PC listing and the task service's announcement share: the DNS-SD service type, the
// TXT key of the PC's version, and the names and numbers of Avahi's D-Bus interface.
#include <QByteArrayList>
#include <QString>
#include <optional>
#include <utility>

namespace qvpvr::avahi {

inline const QString ServiceType = QStringLiteral("_qvpvr._tcp");
inline const QByteArray VersionKey = QByteArrayLiteral("version"); // TXT "version=6.1": major.minor

inline const QString Service = QStringLiteral("org.freedesktop.Avahi");
inline const QString ServerInterface = QStringLiteral("org.freedesktop.Avahi.Server");
inline const QString BrowserInterface = QStringLiteral("org.freedesktop.Avahi.ServiceBrowser");
inline const QString EntryGroupInterface = QStringLiteral("org.freedesktop.Avahi.EntryGroup");

constexpr int IfUnspec = -1;
constexpr int ProtoUnspec = -1;
constexpr int ProtoInet = 0;
constexpr int ProtoInet6 = 1;
constexpr int ServerRunning = 2;    // AVAHI_SERVER_RUNNING
constexpr int GroupEstablished = 2; // AVAHI_ENTRY_GROUP_ESTABLISHED
constexpr int GroupCollision = 3;
constexpr int GroupFailure = 4;

// "major.minor" from a TXT record, each number of the "version" entry; nothing when the record
// holds none or a malformed one.
inline std::optional<std::pair<int, int>> versionFromTxt(const QByteArrayList &txt)
{
    for (const QByteArray &entry : txt) {
        const qsizetype equals = entry.indexOf('=');
        if (equals < 0 || entry.left(equals).toLower() != VersionKey)
            continue;
        const QList<QByteArray> parts = entry.mid(equals + 1).trimmed().split('.');
        if (parts.size() != 2)
            return std::nullopt;
        bool majorOk = false, minorOk = false;
        const int major = parts[0].trimmed().toInt(&majorOk);
        const int minor = parts[1].trimmed().toInt(&minorOk);
        if (!majorOk || !minorOk || major < 0 || minor < 0)
            return std::nullopt;
        return std::make_pair(major, minor);
    }
    return std::nullopt;
}

} // namespace qvpvr::avahi
