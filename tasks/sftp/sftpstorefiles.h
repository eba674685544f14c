#pragma once
// The files of a task store on another PC, reached over SSH/SFTP as the account typed in the
// remote dialog. Connects on first use, checks the PC's host key against known_hosts (never
// accepts an unknown or changed key), tries keys and the agent before the password, and gives up
// after a timeout instead of hanging. Saves replace a file whole or not at all, as on this PC.
#include "sftpaccount.h"
#include "storefiles.h"

#include <memory>

namespace qvpvr {

class TaskStore;
class Watchdog;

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
    // Removes the save temporaries of the folder older than kStaleTemporarySeconds by the other
    // PC's clock (serverNow, seconds since the epoch), but own.
    static void removeStaleTemporaries(Connection &c, qint64 serverNow, const QByteArray &own);
    static constexpr qint64 kStaleTemporarySeconds = 5 * 60; // a save in progress is younger
    [[noreturn]] void fail(StoreFileError::Kind kind, const QString &what, const QString &reason) const;

    SftpAccount m_account;
    SftpOptions m_options;
    mutable std::unique_ptr<Watchdog> m_watchdog; // made with the first connection, outlives each
    mutable std::unique_ptr<Connection> m_connection;
};

// Opens the task store of another PC over SFTP: what TaskScheduler::RemoteStoreOpener asks.
std::shared_ptr<TaskStore> openSftpTaskStore(const QString &computer, const QString &user, const QString &password,
                                             const SftpOptions &options = {});

} // namespace qvpvr
