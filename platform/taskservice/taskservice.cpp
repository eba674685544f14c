/*
 * Runs the stored tasks on time. plan reads every task from the store, takes the run-now request
 * files, starts what is due and arms one wall-clock wake for the earliest future run. Each started
 * run lives in m_runs under its task key until finishRun or a failed start takes it out, which
 * keeps a task to one run at a time. Both of those paths record the outcome in the task's state
 * (or remove a done task) and call planSoon. The folder watcher and the 100 ms debounce bring plan
 * back after store changes, and the wake timer calls it directly when it fires or the clock is
 * set.
 */
#include "taskservice.h"

#include "clock.h"
#include "error.h"
#include "nextruntime.h"
#include "taskrun.h"
#include "walltimer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <utility>

namespace qvpvr {

namespace {
const QString kRunRequestPrefix = QStringLiteral(".run-");

QString localText(const QDateTime &t)
{
    return t.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

// What the service knows of the task as it is defined now: a state recorded for an earlier
// definition does not count.
TaskState currentState(const StoredTask &task)
{
    // A state left by an earlier definition is ignored. The fresh one carries the definition's
    // revision and default values, so an edited task is planned as if it had never run.
    if (task.state && task.state->appliesTo(task.definition))
        return *task.state;
    TaskState fresh;
    fresh.revision = task.definition.revision;
    return fresh;
}
} // namespace

TaskService::TaskService(const QString &storeFolder, const QString &runLogFolder, std::shared_ptr<const Clock> clock,
                         QObject *parent)
    : QObject(parent),
      m_storeFolder(QDir::cleanPath(QDir(storeFolder).absolutePath())),
      m_runLogFolder(runLogFolder),
      m_store(m_storeFolder),
      m_clock(std::move(clock)),
      m_zone(QTimeZone::systemTimeZone())
{
    m_wake = new WallTimer(this);
    connect(m_wake, &WallTimer::fired, this, &TaskService::plan);
    connect(m_wake, &WallTimer::clockChanged, this, [this] {
        Q_EMIT message(QStringLiteral("the system clock was set; planning again"));
        plan();
    });
    m_debounce.setSingleShot(true);
    m_debounce.setInterval(100); // a save is a write and a rename: let both land
    connect(&m_debounce, &QTimer::timeout, this, &TaskService::plan);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &TaskService::planSoon);
}

TaskService::~TaskService()
{
    // Ending the service ends its runs: a recording nobody watches over must not go on forever.
    const QHash<QString, Running> runs = std::exchange(m_runs, {});
    // Each run is disconnected before it is deleted: ~TaskRun waits for its process to end, and
    // any finished signal it emits must not reach finishRun, since the state is written here
    // instead.
    for (auto it = runs.cbegin(); it != runs.cend(); ++it) {
        it->run->disconnect(this);
        delete it->run;
        TaskState state = it->state;
        // The status says whether a run exists after lastDue, or after now when the run was
        // started on request without a due time.
        state.status = hasRunAfter(it->definition, state.lastDue.isValid() ? state.lastDue : nowUtc())
                           ? TaskStatus::Ready
                           : TaskStatus::NoMoreRuns;
        state.exitCode.reset();
        state.lastError = QStringLiteral("the run was ended because the task service stopped");
        saveState(it.key(), state);
    }
}

QString TaskService::runRequestFile(const QString &storeFolder, const QString &key)
{
    return QDir(storeFolder).filePath(kRunRequestPrefix + key);
}

void TaskService::start()
{
    QDir().mkpath(m_storeFolder);
    QDir().mkpath(m_runLogFolder);
    watchStore();
    plan();
}

void TaskService::watchStore()
{
    // The parent is watched too, so that a store folder removed and made again is found again.
    const QString parent = QFileInfo(m_storeFolder).absolutePath();
    for (const QString &folder : {parent, m_storeFolder})
        if (QFileInfo(folder).isDir() && !m_watcher.directories().contains(folder))
            m_watcher.addPath(folder);
}

void TaskService::planSoon()
{
    watchStore();
    // Restarting the single-shot timer folds a burst of changes into one plan, 100 ms after the
    // last change.
    m_debounce.start();
}

QDateTime TaskService::nowUtc() const
{
    return m_clock->nowUtc();
}

QDateTime TaskService::onSystemClock(const QDateTime &serviceTime) const
{
    // The service's clock may run ahead of or behind the system's (a test sets it); alarms are
    // set on the system's wall clock.
    const qint64 offset = nowUtc().toMSecsSinceEpoch() - QDateTime::currentMSecsSinceEpoch();
    return QDateTime::fromMSecsSinceEpoch(serviceTime.toMSecsSinceEpoch() - offset, Qt::UTC);
}

void TaskService::armWake(const QDateTime &dueUtc)
{
    m_wake->arm(onSystemClock(dueUtc));
}

bool TaskService::hasRunAfter(const TaskDefinition &definition, const QDateTime &after) const
{
    for (const Trigger &t : definition.triggers.all())
        if (nextRunTime(t, after.addMSecs(1), m_zone))
            return true;
    return false;
}

void TaskService::saveState(const QString &key, const TaskState &state)
{
    try {
        if (m_store.contains(key))
            m_store.writeState(key, state);
    } catch (const PlatformError &e) {
        Q_EMIT message(e.message());
    }
}

void TaskService::plan()
{
    // The wake is armed again below only for the earliest future run; when no task has one, it
    // stays disarmed.
    m_wake->disarm();
    QList<StoredTask> tasks;
    try {
        tasks = m_store.readAll();
    } catch (const PlatformError &e) {
        Q_EMIT message(e.message()); // the folder will change again; the watcher brings us back
        return;
    }
    // Run requests are taken first, so a task they start is already in m_runs and the loop below
    // skips it.
    takeRunRequests(tasks);

    const QDateTime now = nowUtc();
    QDateTime nextWake;
    for (const StoredTask &task : std::as_const(tasks)) {
        // Unreadable tasks and tasks with a run going on are neither started nor planned; for the
        // latter, finishRun's planSoon brings them back.
        if (!task.error.isEmpty() || m_runs.contains(task.key))
            continue;
        const TaskDefinition &def = task.definition;
        TaskState state = currentState(task);

        for (const Trigger &trigger : def.triggers.all()) {
            // Example: a 30-minute trigger gives 1800 seconds, and a trigger with duration 0 still
            // gets 60.
            const qint64 window = qint64(std::max(trigger.duration, 1)) * 60; // seconds a late start may still be made
            // Searching from just past the last due time finds the first run not yet handled; a
            // task that never had one searches from the epoch.
            const QDateTime from = state.lastDue.isValid() ? state.lastDue.addMSecs(1)
                                                           : QDateTime::fromSecsSinceEpoch(0, Qt::UTC);
            std::optional<QDateTime> due = nextRunTime(trigger, from, m_zone);
            // A due run is missed when its window has closed by now. Moving lastDue to now minus
            // the window skips every missed run in one step: with a 30-minute window at 20:00,
            // runs due at or before 19:30 are passed over, while one due at 19:45 would still
            // start late.
            if (due && due->addSecs(window) <= now) {
                // Runs whose whole duration passed while nobody could start them: say so once.
                state.lastDue = now.addSecs(-window);
                state.lastError = QStringLiteral("missed the run of %1: the task service was not running").arg(localText(*due));
                saveState(task.key, state);
                Q_EMIT message(QStringLiteral("%1: %2").arg(def.name, state.lastError));
                due = nextRunTime(trigger, state.lastDue.addMSecs(1), m_zone);
            }
            if (!due)
                continue;
            if (*due <= now) {
                // The end is counted from the due time, not from now, so a run that starts late
                // still ends at the same instant and gets less than its full duration.
                const QDateTime endAt = trigger.killsAtDurationEnd() ? due->addSecs(qint64(trigger.duration) * 60) : QDateTime();
                startRun(task, state, *due, endAt);
                // The rest of this task's triggers are not looked at here, neither started nor
                // counted toward nextWake.
                break; // one run of a task at a time
            }
            if (!nextWake.isValid() || *due < nextWake)
                nextWake = *due;
        }
    }
    if (nextWake.isValid())
        armWake(nextWake);
}

void TaskService::takeRunRequests(const QList<StoredTask> &tasks)
{
    // QDir::Hidden is needed because the request file names start with a dot.
    const QStringList requests = QDir(m_storeFolder).entryList({kRunRequestPrefix + u'*'}, QDir::Files | QDir::Hidden);
    for (const QString &request : requests) {
        // The file is removed before the key is checked, so a request for an unknown, unreadable
        // or already running task is dropped rather than kept for later.
        QFile::remove(QDir(m_storeFolder).filePath(request));
        const QString key = request.mid(kRunRequestPrefix.size());
        for (const StoredTask &task : tasks) {
            if (task.key != key || !task.error.isEmpty() || m_runs.contains(key))
                continue;
            const QDateTime now = nowUtc();
            QDateTime endAt;
            // A run that was asked for is ended after its first trigger's duration, counted from
            // now.
            if (task.definition.triggers.count() > 0 && task.definition.triggers.item(1).killsAtDurationEnd())
                endAt = now.addSecs(qint64(task.definition.triggers.item(1).duration) * 60);
            Q_EMIT message(QStringLiteral("%1: run now, as asked").arg(task.definition.name));
            // An invalid due time leaves lastDue as it was, so the planned runs are not shifted by
            // this one.
            startRun(task, currentState(task), QDateTime(), endAt);
        }
    }
}

void TaskService::startRun(const StoredTask &task, const TaskState &before, const QDateTime &due, const QDateTime &endAt)
{
    const TaskDefinition &def = task.definition;
    RunRequest request;
    request.application = def.application;
    request.parameters = def.parameters;
    request.runLog = QDir(m_runLogFolder).filePath(task.key + QStringLiteral(".log"));
    // The end instant is handed to the run on the system clock, which the run's WallTimer follows.
    if (endAt.isValid())
        request.endAt = onSystemClock(endAt);

    Running running;
    running.definition = def;
    running.state = before;
    if (due.isValid())
        running.state.lastDue = due;
    running.run = new TaskRun(request, this);
    const QString key = task.key;

    // Each handler looks the key up again and does nothing when the entry is already gone.
    connect(running.run, &TaskRun::started, this, [this, key] {
        auto it = m_runs.find(key);
        if (it == m_runs.end())
            return;
        it->state.status = TaskStatus::Running;
        it->state.lastRun = nowUtc().toLocalTime();
        it->state.exitCode.reset();
        it->state.lastError.clear();
        saveState(key, it->state);
        Q_EMIT message(QStringLiteral("%1: started %2").arg(it->definition.name, it->definition.application));
    });
    connect(running.run, &TaskRun::failedToStart, this, [this, key](const QString &error) {
        auto it = m_runs.find(key);
        if (it == m_runs.end())
            return;
        // A start that failed keeps the task's status and records why; it is not tried again.
        it->state.lastError = QStringLiteral("%1 could not be started: %2").arg(it->definition.application, error);
        saveState(key, it->state);
        Q_EMIT message(QStringLiteral("%1: %2").arg(it->definition.name, it->state.lastError));
        // Taking the entry out lets plan see the task again; for a planned run, the saved lastDue
        // already covers this due time, so the same run is not started twice.
        Running gone = m_runs.take(key);
        if (gone.holdsWake)
            m_inhibitor.release();
        // deleteLater rather than delete, because this runs inside a signal of that very run.
        gone.run->deleteLater();
        planSoon();
    });
    connect(running.run, &TaskRun::finished, this, [this, key](int exitCode, bool endedAtDuration) {
        finishRun(key, exitCode, endedAtDuration);
    });

    // Only tasks flagged SystemRequired hold the inhibitor; holdsWake records this so that exactly
    // one matching release follows.
    if (def.flags & TaskFlags::SystemRequired) {
        m_inhibitor.hold();
        running.holdsWake = true;
    }
    TaskRun *run = running.run;
    // The entry is in m_runs before start, so a signal emitted from inside start already finds it.
    m_runs.insert(key, running);
    run->start();
}

void TaskService::finishRun(const QString &key, int exitCode, bool endedAtDuration)
{
    Running done = m_runs.take(key);
    // A key with no entry gives a default Running whose run is null, so there is nothing to
    // finish.
    if (!done.run)
        return;
    if (done.holdsWake)
        m_inhibitor.release();
    done.run->deleteLater();

    const QDateTime after = done.state.lastDue.isValid() ? done.state.lastDue : nowUtc();
    const bool more = hasRunAfter(done.definition, after);
    // Example: a weekly run due Monday 20:00 that was ended at its duration end becomes
    // Terminated. The same run ending by itself becomes Ready, or NoMoreRuns when nothing follows
    // 20:00.
    done.state.status = endedAtDuration ? TaskStatus::Terminated : more ? TaskStatus::Ready : TaskStatus::NoMoreRuns;
    if (exitCode >= 0)
        done.state.exitCode = exitCode;
    else
        done.state.exitCode.reset();
    Q_EMIT message(QStringLiteral("%1: ended%2, exit code %3")
                       .arg(done.definition.name, endedAtDuration ? QStringLiteral(" at the end of its duration") : QString())
                       .arg(exitCode));

    if (!more && (done.definition.flags & TaskFlags::DeleteWhenDone)) {
        try {
            if (m_store.contains(key)) {
                m_store.remove(key);
                Q_EMIT message(QStringLiteral("%1: deleted, it has no run left").arg(done.definition.name));
            }
        } catch (const PlatformError &e) {
            Q_EMIT message(e.message());
            // When removing the task fails, its state is saved instead, so the outcome is still
            // recorded.
            saveState(key, done.state);
        }
    } else {
        saveState(key, done.state);
    }
    // The task's entry has left m_runs, so planning again arms its next run.
    planSoon();
}

} // namespace qvpvr
