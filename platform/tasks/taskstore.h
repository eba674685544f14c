#pragma once
// Where tasks are kept, behind one interface: the folder store on this PC now, a store on another
// PC (reached over SFTP) later. The scheduler asks a store for every task at refresh and hands it
// single definitions to write or remove; it never touches files itself.
#include "taskdefinition.h"

#include <QList>
#include <QString>

namespace qvpvr {

struct StoredTask
{
    QString key;                  // the store's own handle for the task (a file name for a folder store)
    QString sortName;             // the task name, or what the store knows of it when it cannot be read
    TaskDefinition definition;    // valid only when error is empty
    QString error;                // why the task cannot be read or is refused; it still holds its place
    std::optional<TaskState> state; // what the service recorded, when it recorded anything readable
};

class TaskStore
{
public:
    virtual ~TaskStore() = default;

    // A text for messages: the folder, or the PC and folder.
    virtual QString location() const = 0;

    // Every task the store holds, in no particular order. Throws PlatformError only when the
    // store itself cannot be read; a task that cannot be read comes back with its error.
    virtual QList<StoredTask> readAll() const = 0;

    // The key a task of this name is stored under; names differing only in letter case share it.
    virtual QString keyFor(const QString &taskName) const = 0;

    virtual bool contains(const QString &key) const = 0;

    // Writes the definition under key, whole or not at all: on any failure (a full disk too) the
    // old definition stays and PlatformError is thrown. With mustBeNew, refuses when a task is
    // already stored under that key; the check and the creation are one step, so of two creations
    // of one name exactly one succeeds.
    virtual void write(const QString &key, const TaskDefinition &task, bool mustBeNew) = 0;

    // Removes the definition and the service's state. Throws PlatformError when it cannot.
    virtual void remove(const QString &key) = 0;
};

} // namespace qvpvr
