#pragma once
// The task store on this PC: a folder of task files on the local disk, with what only a local
// store has: the paths of its files, a folder made on demand, leftovers of killed saves cleaned.
#include "localstorefiles.h"
#include "taskstore.h"

namespace qvpvr {

class LocalTaskStore : public TaskStore
{
public:
    explicit LocalTaskStore(const QString &folder);

    QString folder() const { return m_local->location(); }
    // Also refuses the task when the folder could have been written by someone else.
    StoredTask readOne(const QString &key) const override;

    // Makes the store folder (and any missing folder above it) with mode 0700 when it is missing.
    // Throws PlatformError with the reason when it cannot.
    void ensureFolder() const { m_local->ensureFolder(); }
    // Removes what saves killed half-way left in the folder: temporary files older than a few
    // minutes. For the service to call when it starts.
    void removeStaleTemporaries() const { m_local->removeStaleTemporaries(); }

    QString definitionPath(const QString &key) const;
    QString statePath(const QString &key) const;
    QString runRequestPath(const QString &key) const;

private:
    LocalTaskStore(std::shared_ptr<LocalStoreFiles> files);
    std::shared_ptr<LocalStoreFiles> m_local;
};

} // namespace qvpvr
