#pragma once
// A task store: the layout of a store folder (one definition file "<key>.task" per task, the
// service's "<key>.state" beside it, run requests ".run-<key>") and the reading and writing of
// those files, over the files of a folder on this PC or on another one. The scheduler asks it for
// every task at refresh and hands it single definitions to write or remove.
#include "storefiles.h"
#include "taskdefinition.h"

#include <QList>
#include <QString>
#include <memory>

namespace qvpvr {

struct StoredTask
{
    QString key;                  // the store's own handle for the task (its file name without ".task")
    QString sortName;             // the task name, or what the store knows of it when it cannot be read
    TaskDefinition definition;    // valid when error is empty; read whole but refused when readable is set
    QString error;                // why the task cannot be read or is refused; it still holds its place
    bool readable = false;        // with an error: the definition was read, yet it can never run
    std::optional<TaskState> state; // what the service recorded, when it recorded anything readable
};

class TaskStore
{
public:
    explicit TaskStore(std::shared_ptr<StoreFiles> files);
    virtual ~TaskStore() = default;

    // A text for messages: the folder, or the PC and folder.
    QString location() const { return m_files->location(); }
    StoreFiles &files() const { return *m_files; }

    // Every task the store holds, in no particular order. Throws PlatformError only when the
    // store itself cannot be read; a task that cannot be read comes back with its error.
    QList<StoredTask> readAll() const;
    // One task as readAll() gives it; a task that is not stored comes back with an error.
    virtual StoredTask readOne(const QString &key) const;

    // The key a task of this name is stored under; names differing only in letter case share it.
    QString keyFor(const QString &taskName) const { return safeKey(taskName); }
    bool contains(const QString &key) const;

    // Writes the definition under key, whole or not at all: on any failure (a full disk too) the
    // old definition stays and PlatformError is thrown. A new task (no loaded revision) is refused
    // when a task is already stored under that key; the check and the creation are one step, so of
    // two creations of one name exactly one succeeds. A task saved again is refused when the
    // stored definition is no longer the revision it was loaded as: someone else changed it since.
    void write(const QString &key, const TaskDefinition &task, const std::optional<QString> &loadedRevision);

    // For the task service: records what happened to a run, apart from the definition. Saved
    // whole or not at all; throws PlatformError when it cannot be saved.
    void writeState(const QString &key, const TaskState &state);
    // Several states in one pass, synced together. Throws PlatformError at the first that cannot
    // be written.
    void writeStates(const QList<QPair<QString, TaskState>> &states);

    // Removes the definition and the service's state. Throws PlatformError when it cannot.
    void remove(const QString &key);

    // Asks the task service to run the task at once. Throws PlatformError when it cannot.
    void requestRun(const QString &key);
    // The task key a file name of the folder asks to run, or an empty string.
    static QString runRequestKey(const QString &fileName);
    static QString runRequestName(const QString &key);

    // The file base name for a task name: the name folded to one letter case, with every
    // character that could steer a path (separators, a leading dot, control characters, '%')
    // written as %XX, and shortened with a hash of the name when it would be too long.
    static QString safeKey(const QString &taskName);

    // Whether a file name is one of a task's two files (definition or state), by its ending.
    static bool isTaskOrStateName(const QString &fileName);

    // Task and state files larger than this are refused unread.
    static constexpr qsizetype kMaxFileBytes = 64 * 1024;

protected:
    // The task of key from what was read of its files (state: nothing when it has no state file);
    // with folderRefusal, refused with it whatever was read.
    StoredTask taskOf(const QString &key, const StoreRead &definition, const StoreRead *state,
                      const QString &folderRefusal) const;

private:
    std::shared_ptr<StoreFiles> m_files;
};

} // namespace qvpvr
