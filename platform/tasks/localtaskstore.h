#pragma once
// The task store on this PC: a folder holding one definition file per task ("<key>.task") and,
// beside it, the file the task service writes about its runs ("<key>.state"). The key is made
// from the task name so that no name, whatever it holds, can lead a write outside the folder.
// Files are read only when this user alone can have written them, as cron does with crontabs.
#include "taskstore.h"

namespace qvpvr {

class LocalTaskStore : public TaskStore
{
public:
    explicit LocalTaskStore(const QString &folder);

    QString location() const override { return m_folder; }
    QList<StoredTask> readAll() const override;
    QString keyFor(const QString &taskName) const override;
    bool contains(const QString &key) const override;
    void write(const QString &key, const TaskDefinition &task, bool mustBeNew) override;
    void remove(const QString &key) override;

    // One task as readAll() gives it; a task that is not stored comes back with an error.
    StoredTask readOne(const QString &key) const;

    // For the task service: records what happened to a run, apart from the definition. Saved
    // whole or not at all; throws PlatformError when it cannot be saved.
    void writeState(const QString &key, const TaskState &state);

    // Makes the store folder (and any missing folder above it) with mode 0700 when it is missing.
    // Throws PlatformError with the reason when it cannot.
    void ensureFolder() const;

    // Removes what saves killed half-way left in the folder: temporary files older than a few
    // minutes. For the service to call when it starts.
    void removeStaleTemporaries() const;

    // A request to the service to run a task at once: an empty file of this name in the folder.
    QString runRequestPath(const QString &key) const;
    // Makes that file (mode 0600). Throws PlatformError when it cannot.
    void requestRun(const QString &key) const;
    // The task key a file name of the folder asks to run, or an empty string.
    static QString runRequestKey(const QString &fileName);

    QString definitionPath(const QString &key) const;
    QString statePath(const QString &key) const;

    // The file base name for a task name: the name folded to one letter case, with every
    // character that could steer a path (separators, a leading dot, control characters, '%')
    // written as %XX, and shortened with a hash of the name when it would be too long.
    static QString safeKey(const QString &taskName);

    // Task and state files larger than this are refused unread.
    static constexpr qsizetype kMaxFileBytes = 64 * 1024;

private:
    StoredTask readTask(const QString &key, bool withState, const QString &folderRefusal) const;
    QString folderRefusal() const;
    QString pathFor(const QString &key, const char *suffix) const;

    QString m_folder;
};

} // namespace qvpvr
