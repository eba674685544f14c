#pragma once
// The files of a task store on another PC, reached over SSH/SFTP as the account typed in the
// remote dialog. Connects on first use, checks the PC's host key against known_hosts (never
// accepts an unknown or changed key), tries keys and the agent before the password, and gives up
// after a timeout instead of hanging. Saves replace a file whole or not at all, as on this PC.
#include "storefiles.h"

#include <chrono>
#include <functional>
#include <memory>

namespace qvpvr {

class TaskStore;
class Watchdog;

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

class SftpStoreFiles : public StoreFiles
{
public:
    SftpStoreFiles(SftpAccount account, SftpOptions options = {});
    ~SftpStoreFiles() override;
    SftpStoreFiles(const SftpStoreFiles &) = delete;
    SftpStoreFiles &operator=(const SftpStoreFiles &) = delete;

    // "user@computer:folder", the folder as given.
    QString location() const override;
    // The store folder missing on the other PC is an error: its task service makes it when it
    // first starts, so a missing folder means nothing there would run the tasks.
    // Only names that can be task or state files of this folder: a name with "/", "..", a
    // control character or a leading dot, or without the ".task" or ".state" ending, is passed
    // over (one warning per listing).
    StoreListing list() const override;
    static bool isListableName(const QString &name);
    std::optional<QByteArray> read(const QString &name, qsizetype maxBytes) const override;
    void write(const QString &name, const QByteArray &bytes) override;
    void create(const QString &name, const QByteArray &bytes) override;
    void remove(const QString &name) override;

    // Connects now unless connected; throws StoreFileError with the reason when it cannot.
    void connect() const;
    bool isConnected() const;

private:
    struct Connection;
    Connection &connection() const;
    void save(const QString &name, const QByteArray &bytes, bool mustBeNew);
    QString posixRename(Connection &c, const QByteArray &from, const QByteArray &to);
    [[noreturn]] void fail(StoreFileError::Kind kind, const QString &what, const QString &reason) const;

    SftpAccount m_account;
    SftpOptions m_options;
    mutable std::unique_ptr<Watchdog> m_watchdog; // made with the first connection, outlives each
    mutable std::unique_ptr<Connection> m_connection;
};

// "pc", "pc:2222", "[fe80::1]:2222": the host name and the port (0 when none is given).
std::pair<QString, quint16> splitComputerName(const QString &computer);

// Opens the task store of another PC over SFTP: what TaskScheduler::RemoteStoreOpener asks.
std::shared_ptr<TaskStore> openSftpTaskStore(const QString &computer, const QString &user, const QString &password,
                                             const SftpOptions &options = {});

} // namespace qvpvr
