#pragma once
// Who reaches another PC's task store, where, and how: the account typed in the remote dialog,
// the addresses the network listing gives for the PC, and the store folder and bounds. Plain
// values, so that what asks for a store and what reaches it can live in different processes.
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <optional>
#include <utility>

namespace qvpvr {

struct SftpAccount
{
    QString computer; // host name or address as typed: host keys are looked up under it
    quint16 port = 0; // 0: the port the PC published (SftpHost), else 22
    QString user;
    QString password; // to log in when no key is accepted; kept in memory only, never shown
};

// Where a PC is reached, when something other than the system's resolver knows it (the network
// listing: a system without nss-mdns cannot resolve ".local" names itself).
struct SftpHost
{
    QString hostKeyName;   // the name the PC's host key is checked under, "pc1.local"
    QStringList addresses; // numeric, tried in order; link-local IPv6 ones with their "%interface"
    quint16 port = 0;      // the SSH port it published; 0: none
};

struct SftpOptions
{
    // The store folder on the other PC; a relative path is below the user's home there. The
    // default is the task store of a PC whose data folder is the default one.
    QString folder = QStringLiteral(".config/qvpvr/tasks");
    // The user's keys and known_hosts; empty: ~/.ssh.
    QString sshFolder;
    // known_hosts of the whole system, also trusted; empty: /etc/ssh/ssh_known_hosts.
    QString systemKnownHosts;
    // For connecting, and for each answer of the other PC once connected.
    std::chrono::seconds timeout{15};
    // Asked on connecting for the PC's addresses; nothing: the system's resolver finds it under
    // its own name.
    std::function<std::optional<SftpHost>(const QString &computer)> lookUp;
};

// "pc", "pc:2222", "[fe80::1]:2222": the host name and the port (0 when none is given).
std::pair<QString, quint16> splitComputerName(const QString &computer);

// Whether the network listing may know the name: a name without a dot or a ".local" one. An
// address or a DNS name goes to the system's resolver.
bool mayBeListedPc(const QString &computer);

// "user@computer:folder" for messages, a relative folder shown below "~/".
QString sftpLocation(const SftpAccount &account, const QString &folder);

} // namespace qvpvr
