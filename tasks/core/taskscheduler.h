#pragma once
// The task scheduler component: the scheduler (select computer, refresh, enumerate, item, create,
// remove), the task and its triggers. Each window that reaches tasks holds one TaskScheduler; tasks
// are addressed by their 1-based position in the order of their names compared without regard to case.
#include "taskdefinition.h"
#include "taskstore.h"

#include <QTimeZone>
#include <functional>
#include <memory>
#include <optional>

namespace qvpvr {

class Clock;

class Task
{
public:
    QString name() const { return m_def.name; }
    QString application() const { return m_def.application; }
    void setApplication(const QString &path) { m_def.application = path; }
    QString parameters() const { return m_def.parameters; }
    void setParameters(const QString &line) { m_def.parameters = line; }
    QString markerText() const { return m_def.markerText; }
    void setMarkerText(const QString &text) { m_def.markerText = text; }
    QString authorText() const { return m_def.authorText; }
    void setAuthorText(const QString &text) { m_def.authorText = text; }
    quint32 flags() const { return m_def.flags; }
    void setFlags(quint32 flags) { m_def.flags = flags; }
    QString account() const { return m_def.account; }
    QString station() const { return m_def.station; }
    void setStation(const QString &station) { m_def.station = station; }
    // Only the user name is kept. A password is never written anywhere: the local service runs
    // tasks as the user who owns the store, and a remote store uses it to connect, not to store it.
    void setAccount(const QString &user, const QString &password);

    TriggerList &triggers() { return m_def.triggers; }
    const TriggerList &triggers() const { return m_def.triggers; }

    // Writes the definition, whole or not at all; a new task whose name is taken (in any letter
    // case) is refused. Throws PlatformError on failure, leaving the task as it was.
    void save();
    // TaskStatus::HasNotRun until the service has run the definition last saved.
    quint32 status() const;
    // The earliest run of any trigger at or after now; nothing when no run is left.
    std::optional<QDateTime> nextRunTime() const;

    const TaskDefinition &definition() const { return m_def; }
    // The store's handle for the task: where it is stored, whatever its name.
    QString key() const { return m_key; }
    const std::optional<TaskState> &state() const { return m_state; }

private:
    friend class TaskScheduler;
    Task() = default;

    std::shared_ptr<TaskStore> m_store;
    std::shared_ptr<const Clock> m_clock;
    QTimeZone m_zone;
    QString m_key;
    bool m_isNew = false;
    TaskDefinition m_def;
    std::optional<TaskState> m_state;
};

class TaskScheduler
{
public:
    // Opens the store of another PC as the account given (the password is used to connect and
    // kept nowhere); throws PlatformError when that PC cannot be reached.
    using RemoteStoreOpener = std::function<std::shared_ptr<TaskStore>(const QString &computer, const QString &user,
                                                                       const QString &password)>;

    TaskScheduler(std::shared_ptr<TaskStore> localStore, std::shared_ptr<const Clock> clock,
                  RemoteStoreOpener openRemote = {});

    // The account another PC is reached as; set before selectComputer. Changed while another PC
    // is selected, that PC is reached again as the new account.
    void setRemoteAccount(const QString &user, const QString &password);
    // Later calls act on that PC. An empty name, "localhost" or this PC's own name select this PC.
    void selectComputer(const QString &name);
    QString computer() const { return m_computer; }

    // Re-reads the task list; throws PlatformError when the store cannot be read at all. The
    // other calls work on what the last refresh read: none of them reads the store again.
    void refresh();
    int count() const; // tasks of the last refresh (none before the first), unreadable ones included
    // index: 1-based, in enumeration order. Throws PlatformError when there is no such task or
    // its file cannot be read; the caller logs it and goes on with the next index.
    Task item(int index) const;
    // The task at index of the last refresh, read again from the store now. Throws PlatformError
    // when it is gone or cannot be read; it may carry another name than at the refresh. With
    // refused, a task refused though read whole comes back too, its refusal in refused.
    Task reread(int index, QString *refused = nullptr) const;
    // The task at index as far as its file could be read: also one that is refused although its
    // file was read whole (it has no trigger, say), whose refusal comes back in why. Throws
    // PlatformError when there is no such task or its file cannot be read.
    Task asRead(int index, QString *why = nullptr) const;
    // The name of the task at index, or what the store knows of it when its file cannot be read.
    // Throws PlatformError when there is no such task.
    QString nameAt(int index) const;
    // A new, unsaved task. Throws PlatformError when the name is empty or already taken in any
    // letter case; only the task's own file is looked at, the store is not read.
    Task create(const QString &name);
    // index as for item(). Later tasks move up by one.
    void remove(int index);

private:
    const StoredTask &at(int index) const;
    Task makeTask(const QString &key) const;
    Task taskFrom(const StoredTask &stored) const; // throws PlatformError with the task's read error
    // taskFrom, but a task refused though read whole comes back when refused is given.
    Task taskAsRead(const StoredTask &stored, QString *refused) const;

    std::shared_ptr<TaskStore> m_localStore;
    std::shared_ptr<TaskStore> m_store;
    std::shared_ptr<const Clock> m_clock;
    RemoteStoreOpener m_openRemote;
    QString m_computer;
    QString m_account;
    QString m_password;
    QTimeZone m_zone;
    QList<StoredTask> m_tasks;
};

} // namespace qvpvr
