#pragma once
// One task service per task store: the service holds an exclusive lock on a file in the store for
// as long as it runs. The kernel drops the lock when the process ends, however it ends.
#include <QString>

namespace qvpvr {

class StoreLock
{
public:
    StoreLock() = default;
    ~StoreLock();
    StoreLock(const StoreLock &) = delete;
    StoreLock &operator=(const StoreLock &) = delete;

    // Takes the lock of the store folder; false when another process holds it (or it cannot be made).
    bool acquire(const QString &storeFolder);
    // Whether a service holds the lock of the store folder right now.
    static bool isHeld(const QString &storeFolder);
    static QString lockFile(const QString &storeFolder);

private:
    int m_fd = -1;
};

} // namespace qvpvr
