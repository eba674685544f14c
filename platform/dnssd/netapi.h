#pragma once
// clsNetAPI: the PCs of the network that run the task service, found through DNS-SD (Avahi on the
// system bus), and the version each one publishes; the program's NetworkPcs. Calls wait for the
// answers, each wait bounded, processing events but no user input meanwhile; every failure gives
// the empty result. Use it from one thread: the one that first asks.
#include "networkpcs.h"

#include <QDBusConnection>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <optional>

namespace qvpvr {

// One PC that publishes the task service, its records (IPv4, IPv6, every interface) merged.
struct ServerRecord
{
    QString name;                  // as listed: the host name without the browsed domain, "pc1"
    QString hostName;              // as published, "pc1.local": the name its SSH host key is kept under
    QList<QHostAddress> addresses; // IPv4 first; IPv6 link-local ones carry their interface as scope
    quint16 sshPort = 0;
    int versionMajor = -1; // the PC's kernel version; -1 = it published none
    int versionMinor = -1;
    QString domain; // the DNS-SD domain it was found in, "local"
};

class clsNetAPI : public NetworkPcs
{
public:
    // Asks Avahi on the system bus, connected on the first call.
    clsNetAPI();
    // Asks Avahi on the bus given: a test's own.
    explicit clsNetAPI(const QDBusConnection &bus);
    ~clsNetAPI() override;
    clsNetAPI(const clsNetAPI &) = delete;
    clsNetAPI &operator=(const clsNetAPI &) = delete;

    // "PC1,PC2,": the PCs that publish the task service in the DNS-SD domain (empty = "local"),
    // sorted without regard to case; "" when the listing fails or finds none. The server-type
    // mask is accepted for the callers and has no DNS-SD meaning.
    QString EnumerateServers(qint32 serverType, const QString &domain) override;
    // "V major.minor" of a PC (a listed name, or a host name such as "pc1.local"); "" when the PC
    // does not answer or publishes no version.
    QString GetServerVersion(const QString &serverName) override;

    // The PC's records: from the last listing of this object when it found the name, else asked
    // afresh. A leading "\\" is ignored. Nothing when the PC does not answer.
    std::optional<ServerRecord> server(const QString &serverName);
    // The records the last listing found, in the listed order.
    QList<ServerRecord> servers() const { return m_servers; }
    // The addresses of a host name through Avahi ("pc1" means "pc1.local"), for a PC that does
    // not publish the task service; empty when it does not answer.
    QList<QHostAddress> resolveHost(const QString &hostName);

    // Bounds of the waits (milliseconds): for the browser's "all for now" and for each resolution.
    void setTimeouts(int browseMs, int resolveMs);

    static constexpr int DefaultBrowseMs = 10000;
    static constexpr int DefaultResolveMs = 15000;

private:
    QList<ServerRecord> browse(const QString &domain);
    QDBusConnection bus();

    std::optional<QDBusConnection> m_bus; // connected on first use
    QList<ServerRecord> m_servers;
    int m_browseMs = DefaultBrowseMs;
    int m_resolveMs = DefaultResolveMs;
};

} // namespace qvpvr
