#pragma once
// One task service per task store: the service holds an exclusive lock on a file in the store for
// as long as it runs. The kernel drops the lock when the process ends, however it ends.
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
    // Unavailable, with the reason in *error, when the folder cannot be made or written.
    Result acquire(const QString &storeFolder, QString *error = nullptr);
    void release();
    // Whether a service holds the lock of the store folder right now.
    static bool isHeld(const QString &storeFolder);
    static QString lockFile(const QString &storeFolder);

private:
    int m_fd = -1;
};

} // namespace qvpvr
