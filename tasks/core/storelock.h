#pragma once
// One task service per task store: the service holds an exclusive lock on a file in the store for
// as long as it runs. The kernel drops the lock when the process ends, however it ends. A store
// folder that can be read but not written (a read-only disk, another user's folder) still has its
// recordings started: its lock then lives in the user's runtime folder, named after the store.
#include <QString>

namespace qvpvr {

class StoreLock
{
public:
    enum Result { Taken, HeldElsewhere, Unavailable };

    StoreLock() = default;
    ~StoreLock();
    StoreLock(const StoreLock &) = delete;
    StoreLock &operator=(const StoreLock &) = delete;

    // Takes the lock of the store folder (made first when missing, without rights for others).
    // Unavailable, with the reason in *error, when the folder can neither be made nor read.
    Result acquire(const QString &storeFolder, QString *error = nullptr);
    void release();
    // The lock taken is the runtime folder's: the store folder cannot be written (*why says why).
    bool storeIsReadOnly(QString *why = nullptr) const;
    // Whether a service holds the lock of the store folder right now, in either place.
    static bool isHeld(const QString &storeFolder);
    static QString lockFile(const QString &storeFolder);
    // The lock of a store that cannot be written: $XDG_RUNTIME_DIR/qvpvr (else /tmp/qvpvr-UID),
    // "qvtaskd-" and the first 16 hex digits of the SHA-1 of the store's absolute path.
    static QString runtimeLockFile(const QString &storeFolder);

private:
    static Result lock(const QString &path, int *fd, QString *error);
    static bool isHeldAt(const QString &lockFile);

    int m_fd = -1;
    QString m_readOnlyReason; // empty while the lock is the store's own
};

} // namespace qvpvr
