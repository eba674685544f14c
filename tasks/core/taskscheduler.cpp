/*
 * Keeps the task list of the selected computer's store and hands out Task objects that read and
 * write through that store. The scheduler holds the local store and, once selectComputer names
 * another PC, a store opened by the RemoteStoreOpener as the account from setRemoteAccount.
 * refresh reads every task once and sorts them by case-folded name; at, item, asRead, nameAt and
 * remove address that list by 1-based index. Each Task keeps its own store, clock, time zone and
 * key, so it goes on working with the store it came from after the selection changes.
 */
#include "taskscheduler.h"

#include "clock.h"
#include "error.h"
#include "nextruntime.h"

#include <QSysInfo>
#include <QUuid>
#include <algorithm>

namespace qvpvr {

Trigger &TriggerList::create()
{
    // The trigger is appended with default values; its number is count() after the call.
    m_items.append(Trigger{});
    return m_items.last();
}

Trigger &TriggerList::item(int index)
{
    // The non-const form reuses the const one, so the range check is written only once.
    return const_cast<Trigger &>(std::as_const(*this).item(index));
}

const Trigger &TriggerList::item(int index) const
{
    // With two triggers, 1 and 2 are valid, while 0 and 3 throw.
    if (index < 1 || index > m_items.size())
        throw PlatformError(QStringLiteral("The task has no trigger %1").arg(index));
    return m_items.at(index - 1);
}

void Task::setAccount(const QString &user, const QString &password)
{
    Q_UNUSED(password);
    m_def.account = user;
}

void Task::save()
{
    // The task takes its new revision only once it is stored: a failed save leaves it as it was.
    TaskDefinition saved = m_def;
    // Each save gets a fresh revision. The revision being replaced is passed to the store for an
    // existing task, and nullopt for a new one.
    saved.revision = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_store->write(m_key, saved, m_isNew ? std::nullopt : std::optional<QString>(m_def.revision));
    m_def.revision = saved.revision;
    m_isNew = false;
    // The state that was read describes the old revision; once it is dropped, status() gives
    // HasNotRun.
    m_state.reset();
}

quint32 Task::status() const
{
    if (m_state && m_state->appliesTo(m_def))
        return m_state->status;
    return TaskStatus::HasNotRun;
}

std::optional<QDateTime> Task::nextRunTime() const
{
    // All triggers are measured from one instant; triggers with no run left are skipped, and if
    // none has one, the result is empty.
    const QDateTime now = m_clock->nowUtc();
    std::optional<QDateTime> first;
    for (const Trigger &t : m_def.triggers.all()) {
        const std::optional<QDateTime> run = qvpvr::nextRunTime(t, now, m_zone);
        if (run && (!first || *run < *first))
            first = run;
    }
    return first;
}

TaskScheduler::TaskScheduler(std::shared_ptr<TaskStore> localStore, std::shared_ptr<const Clock> clock,
                             RemoteStoreOpener openRemote)
    : m_localStore(std::move(localStore))
    , m_store(m_localStore)
    , m_clock(std::move(clock))
    , m_openRemote(std::move(openRemote))
    , m_zone(QTimeZone::systemTimeZone())
{
}

void TaskScheduler::selectComputer(const QString &name)
{
    QString computer = name.trimmed();
    // Leading backslashes are dropped, so "\\pc" names the same PC as "pc".
    while (computer.startsWith(u'\\'))
        computer.remove(0, 1);
    const bool local = computer.isEmpty() || computer.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0
                       || computer.compare(QSysInfo::machineHostName(), Qt::CaseInsensitive) == 0;
    if (local) {
        m_store = m_localStore;
    } else if (m_openRemote) {
        m_store = m_openRemote(computer, m_account, m_password);
    } else {
        throw PlatformError(QStringLiteral("The computer %1 cannot be reached: no remote task store is set up").arg(computer));
    }
    // An empty name marks the local PC; setRemoteAccount reopens a store only when this is set.
    m_computer = local ? QString() : computer;
    // The list of the previous store is dropped, so count() is 0 until the next refresh.
    m_tasks.clear();
}

void TaskScheduler::refresh()
{
    // The zone is read again on each refresh, and each Task made afterwards gets the new one.
    m_zone = QTimeZone::systemTimeZone();
    QList<StoredTask> tasks = m_store->readAll();
    // Fold each name once rather than in every comparison; equal folds (files made by hand) fall
    // back to the exact names so the order stays the same from one refresh to the next.
    QList<std::pair<QString, qsizetype>> order;
    order.reserve(tasks.size());
    for (qsizetype i = 0; i < tasks.size(); ++i)
        order.append({tasks.at(i).sortName.toCaseFolded(), i});
    std::sort(order.begin(), order.end(), [&](const auto &a, const auto &b) {
        // With two tasks named "b" and "A", the folded names "a" and "b" put A first, whatever the
        // letter case.
        if (a.first != b.first)
            return a.first < b.first;
        return tasks.at(a.second).sortName < tasks.at(b.second).sortName;
    });
    m_tasks.clear();
    m_tasks.reserve(tasks.size());
    for (const auto &entry : order)
        m_tasks.append(std::move(tasks[entry.second]));
}

void TaskScheduler::setRemoteAccount(const QString &user, const QString &password)
{
    // The store is reopened only when the account really changes.
    const bool changed = user != m_account || password != m_password;
    m_account = user;
    m_password = password;
    // The PC selected is reached again as the new account; opening connects only on first use.
    if (changed && !m_computer.isEmpty() && m_openRemote) {
        m_store = m_openRemote(m_computer, m_account, m_password);
        m_tasks.clear();
    }
}

int TaskScheduler::count() const
{
    return int(m_tasks.size());
}

const StoredTask &TaskScheduler::at(int index) const
{
    if (index < 1 || index > m_tasks.size())
        throw PlatformError(QStringLiteral("There is no task %1 (%2 tasks)").arg(index).arg(m_tasks.size()));
    return m_tasks.at(index - 1);
}

Task TaskScheduler::makeTask(const QString &key) const
{
    Task task;
    task.m_store = m_store;
    task.m_clock = m_clock;
    task.m_zone = m_zone;
    task.m_key = key;
    return task;
}

Task TaskScheduler::taskFrom(const StoredTask &stored) const
{
    return taskAsRead(stored, nullptr);
}

Task TaskScheduler::item(int index) const
{
    return taskFrom(at(index));
}

Task TaskScheduler::taskAsRead(const StoredTask &stored, QString *refused) const
{
    if (!stored.error.isEmpty()) {
        // When the file could not be read, or the caller gave no refused pointer, the call throws;
        // a task that was read whole but has an error is returned, with the error put in refused.
        if (!stored.readable || !refused)
            throw PlatformError(stored.error);
        *refused = stored.error;
    }
    Task task = makeTask(stored.key);
    task.m_def = stored.definition;
    task.m_state = stored.state;
    return task;
}

Task TaskScheduler::asRead(int index, QString *why) const
{
    QString ignored;
    // A pointer is always passed, so a task refused though read whole comes back even when the
    // caller gives no why.
    return taskAsRead(at(index), why ? why : &ignored);
}

Task TaskScheduler::reread(int index, QString *refused) const
{
    // The key comes from the last refresh, while the content comes from the store now, so the name
    // may differ from nameAt.
    return taskAsRead(m_store->readOne(at(index).key), refused);
}

QString TaskScheduler::nameAt(int index) const
{
    return at(index).sortName;
}

Task TaskScheduler::create(const QString &name)
{
    if (name.trimmed().isEmpty())
        throw PlatformError(QStringLiteral("A task needs a name"));
    // Names differing only in letter case share a key, so the one file tells. The save that
    // creates the file is what really keeps a second task of the name out.
    const QString key = m_store->keyFor(name);
    if (m_store->contains(key))
        throw PlatformError(QStringLiteral("A task named \"%1\" already exists").arg(name));
    Task task = makeTask(key);
    // A new task passes no previous revision to the store when it is first saved.
    task.m_isNew = true;
    task.m_def.name = name;
    return task;
}

void TaskScheduler::remove(int index)
{
    const StoredTask &stored = at(index);
    // The store is changed first; if that throws, the list keeps the task. Afterwards, later
    // indexes move down by one.
    m_store->remove(stored.key);
    m_tasks.removeAt(index - 1);
}

} // namespace qvpvr
