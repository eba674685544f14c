/*
 * Adds to the shared task store what a local folder allows: tasks refused when the folder itself
 * is untrusted, and the full path of each task file.
 */
#include "localtaskstore.h"

namespace qvpvr {

LocalTaskStore::LocalTaskStore(const QString &folder) : LocalTaskStore(std::make_shared<LocalStoreFiles>(folder)) {}

LocalTaskStore::LocalTaskStore(std::shared_ptr<LocalStoreFiles> files) : TaskStore(files), m_local(std::move(files)) {}

StoredTask LocalTaskStore::readOne(const QString &key) const
{
    StoredTask t = TaskStore::readOne(key);
    // An untrusted folder overrides whatever was read: the task is rebuilt from an empty read with
    // the folder's refusal.
    if (const QString refusal = m_local->folderRefusal(); !refusal.isEmpty())
        t = taskOf(key, StoreRead{}, nullptr, refusal);
    return t;
}

QString LocalTaskStore::definitionPath(const QString &key) const
{
    return m_local->pathOf(key + QStringLiteral(".task"));
}

QString LocalTaskStore::statePath(const QString &key) const
{
    return m_local->pathOf(key + QStringLiteral(".state"));
}

QString LocalTaskStore::runRequestPath(const QString &key) const
{
    return m_local->pathOf(runRequestName(key));
}

} // namespace qvpvr
