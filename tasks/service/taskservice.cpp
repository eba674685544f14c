#include "taskservice.h"

#include "clock.h"
#include "error.h"
#include "folderwatch.h"
#include "inifile.h"
#include "nextruntime.h"
#include "runprocess.h"
#include "storelock.h"
#include "savefile.h"
#include "walltimer.h"
#include "wakestatus.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qvpvr {

namespace {

const QString kDefinitionSuffix = QStringLiteral(".task");
constexpr quint32 kStoreEvents = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_ATTRIB
                                 | IN_DELETE_SELF | IN_MOVE_SELF;
constexpr quint32 kZoneEvents = IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_DELETE | IN_ATTRIB;
// Runs of a weekly trigger are at most this far apart: looking back this far finds the last one.
constexpr qint64 kLongestGapSecs = 8 * 24 * 3600;

QString localText(const QDateTime &t)
{
    return t.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

// The state of a task saved again: the new definition has not run, but the run handled last and a
// run going on now stay what they are, so that saving a task again never starts a run twice.
TaskState carriedOver(const TaskState &old, const QString &revision)
{
    TaskState state;
    state.revision = revision;
    state.lastDue = old.lastDue;
    if (old.runPid > 0) {
        state.status = TaskStatus::Running;
        state.lastRun = old.lastRun;
        state.runPid = old.runPid;
        state.runProcess = old.runProcess;
        state.runEnd = old.runEnd;
    }
    return state;
}

TaskState stateFor(const StoredTask &task)
{
    if (!task.state)
        return carriedOver(TaskState{}, task.definition.revision);
    if (task.state->appliesTo(task.definition))
        return *task.state;
    return carriedOver(*task.state, task.definition.revision);
}

bool fileId(int dirFd, const char *name, quint64 *inode, qint64 *size, qint64 *modifiedNs)
{
    struct stat st{};
    if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    *inode = st.st_ino;
    *size = st.st_size;
    *modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return true;
}

QDateTime utc(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

// How many more descriptors this process may open.
qsizetype freeDescriptors()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return 1 << 20;
    qsizetype open = 0;
    if (DIR *dir = ::opendir("/proc/self/fd")) {
        while (::readdir(dir))
            ++open;
        ::closedir(dir);
    }
    return qsizetype(limit.rlim_cur) - open;
}

} // namespace

TaskService::TaskService(const QString &storeFolder, const QString &runLogFolder, const QString &home,
                         std::shared_ptr<const Clock> clock, StoreLock *lock, QObject *parent)
    : QObject(parent),
      m_storeFolder(QDir::cleanPath(QDir(storeFolder).absolutePath())),
      m_runLogFolder(runLogFolder),
      m_home(home),
      m_store(m_storeFolder),
      m_clock(std::move(clock)),
      m_lock(lock),
      m_zone(QTimeZone::systemTimeZone()),
      m_zoneId(QTimeZone::systemTimeZoneId()),
      m_lockName(QFileInfo(StoreLock::lockFile(m_storeFolder)).fileName())
{
    m_wake = new WallTimer(this);
    connect(m_wake, &WallTimer::fired, this, &TaskService::onWake);
    connect(m_wake, &WallTimer::clockChanged, this, [this] {
        Q_EMIT message(QStringLiteral("the system clock was set; planning again"));
        onWake();
    });
    m_watch = new FolderWatch(this);
    connect(m_watch, &FolderWatch::changed, this, &TaskService::onFolderChanged);
    connect(m_watch, &FolderWatch::overflowed, this, [this] {
        m_rescan = true;
        m_changes.start();
    });
    // Changes are taken together once the events that came with them are all read.
    m_changes.setSingleShot(true);
    m_changes.setInterval(0);
    connect(&m_changes, &QTimer::timeout, this, &TaskService::processChanges);
    m_relock.setSingleShot(true);
    m_relock.setInterval(200); // long enough for a removal of the folder to finish
    connect(&m_relock, &QTimer::timeout, this, &TaskService::relock);
    m_zoneTimer.setInterval(60 * 1000);
    connect(&m_zoneTimer, &QTimer::timeout, this, &TaskService::checkZone);
    connect(&m_sleepAfterWake, &SleepAfterWake::message, this, &TaskService::message);
}

TaskService::~TaskService()
{
    stop();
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
    return utc(serviceTime.toMSecsSinceEpoch() - offset);
}

QString TaskService::runLogPath(const QString &key) const
{
    return QDir(m_runLogFolder).filePath(key + QStringLiteral(".log"));
}

void TaskService::start()
{
    if (!m_wake->isValid())
        throw PlatformError(QStringLiteral("no wall-clock timer can be made: %1").arg(QString::fromLocal8Bit(strerror(errno))));
    if (!m_watch->isValid())
        throw PlatformError(QStringLiteral("the task folder cannot be watched: %1").arg(QString::fromLocal8Bit(strerror(errno))));
    m_store.ensureFolder();
    m_store.removeStaleTemporaries();
    if (QString why; m_lock && m_lock->storeIsReadOnly(&why))
        stateNotSaved(QStringLiteral("the task folder %1 is read-only here: %2").arg(m_storeFolder, why));
    m_runLogsWritable = QDir().mkpath(m_runLogFolder)
                        && ::access(QFile::encodeName(m_runLogFolder).constData(), W_OK | X_OK) == 0;
    if (!m_runLogsWritable)
        Q_EMIT message(QStringLiteral("the run log folder %1 cannot be written; the runs' output goes to this log")
                           .arg(m_runLogFolder));
    m_storeWatch = m_watch->add(m_storeFolder, kStoreEvents);
    if (m_storeWatch < 0)
        throw PlatformError(QStringLiteral("the task folder %1 cannot be watched: %2")
                                .arg(m_storeFolder, QString::fromLocal8Bit(strerror(errno))));
    m_zoneWatch = m_watch->add(QStringLiteral("/etc"), kZoneEvents);
    m_zoneTimer.start();
    m_sleepAfterWake.start();
    loadAll();
    onWake();
}

// ---- what the service knows of the store -------------------------------------------------------

void TaskService::loadAll()
{
    QList<StoredTask> tasks;
    try {
        tasks = m_store.readAll();
    } catch (const PlatformError &e) {
        Q_EMIT message(e.message()); // the folder will change again; the watch brings us back
    }
    for (StoredTask &task : tasks) {
        const QString key = task.key;
        Entry &entry = m_entries[key];
        if (!task.error.isEmpty())
            Q_EMIT message(task.error);
        else
            entry.state = stateFor(task);
        if (task.state && !task.state->refused.isEmpty())
            Q_EMIT message(QStringLiteral("%1: the state file was read without %2")
                               .arg(task.definition.name, task.state->refused.join(QStringLiteral("; "))));
        entry.state.refused.clear(); // said once; never written
        entry.task = std::move(task);
        adopt(key, entry);
        if (!m_runs.contains(key))
            schedule(entry);
    }
    if (!m_restarts.isEmpty())
        startRuns(std::exchange(m_restarts, {}));
    rescan(); // file identities, for the day the kernel drops events, and waiting run requests
}

void TaskService::adopt(const QString &key, Entry &entry)
{
    if (entry.state.status != TaskStatus::Running || m_runs.contains(key))
        return;
    TaskState &state = entry.state;
    RunProcess *process = RunProcess::adopt(state.runPid, state.runProcess, this);
    if (!process && restartIfNeverLetGo(key, entry))
        return;
    if (!process) {
        // Its process ended (or was never recorded) while no service watched it.
        recordRunEnded(key, state, entry.task.definition, QStringLiteral("the run ended while the task service was not running"));
        Q_EMIT message(QStringLiteral("%1: %2").arg(entry.task.definition.name, state.lastError));
        return;
    }
    Run run;
    run.process = process;
    run.definition = entry.task.definition;
    run.endMs = state.runEnd.isValid() ? state.runEnd.toMSecsSinceEpoch() : kNever;
    connect(process, &RunProcess::ended, this, [this, key](std::optional<int> code) { onRunEnded(key, code); });
    if (run.definition.flags & TaskFlags::SystemRequired) {
        m_inhibitor.hold();
        run.holdsWake = true;
    }
    m_runs.insert(key, run);
    Q_EMIT message(QStringLiteral("%1: watching the run that was going on (process %2)")
                       .arg(entry.task.definition.name, QString::number(state.runPid)));
}

bool TaskService::restartIfNeverLetGo(const QString &key, Entry &entry)
{
    // The service that made the run's process died after writing the run down and before letting
    // it go: the process ended without starting anything, and said so in the run log. The run
    // starts now, once, while its time lasts.
    TaskState &state = entry.state;
    if (!RunProcess::wasNeverLetGo(runLogPath(key), state.runPid))
        return false;
    const QDateTime endAt = state.runEnd;
    const TaskDefinition &def = entry.task.definition;
    QDateTime lastsUntil = endAt;
    if (!lastsUntil.isValid() && state.lastDue.isValid() && def.triggers.count() > 0)
        lastsUntil = state.lastDue.addSecs(qint64(std::max(def.triggers.item(1).duration, 1)) * 60);
    state.status = hasRunAfter(def, state.lastDue.isValid() ? state.lastDue : nowUtc()) ? TaskStatus::Ready
                                                                                     : TaskStatus::NoMoreRuns;
    state.runPid = 0;
    state.runProcess.clear();
    state.runEnd = QDateTime();
    if (lastsUntil.isValid() && lastsUntil <= nowUtc()) {
        recordRunEnded(key, state, def,
                       QStringLiteral("the run was never started: the task service ended before letting it go, "
                                      "and its time has passed"));
        Q_EMIT message(QStringLiteral("%1: %2").arg(def.name, state.lastError));
        return true;
    }
    Q_EMIT message(QStringLiteral("%1: the task service that made the run ended before letting it go; starting it now")
                       .arg(def.name));
    m_restarts.append(Start{key, state.lastDue, endAt});
    return true;
}

void TaskService::reload(const QString &key)
{
    auto it = m_entries.find(key);
    const QByteArray name = QFile::encodeName(key + kDefinitionSuffix);
    FileId id;
    const int dirFd = ::open(QFile::encodeName(m_storeFolder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool exists = dirFd >= 0 && fileId(dirFd, name.constData(), &id.inode, &id.size, &id.modifiedNs);
    if (dirFd >= 0)
        ::close(dirFd);
    if (!exists) {
        if (it != m_entries.end()) {
            unschedule(*it);
            m_entries.erase(it);
        }
        return;
    }
    StoredTask task = m_store.readOne(key);
    if (it == m_entries.end()) {
        it = m_entries.insert(key, Entry{});
        if (task.error.isEmpty())
            it->state = stateFor(task);
    } else if (task.error.isEmpty() && it->state.revision != task.definition.revision) {
        it->state = carriedOver(it->state, task.definition.revision);
    }
    if (!task.error.isEmpty() && task.error != it->task.error)
        Q_EMIT message(task.error);
    it->file = id;
    it->task = std::move(task);
    if (!m_runs.contains(key))
        schedule(*it);
}

void TaskService::rescan()
{
    // Compares what the folder holds with what the service knows: after the kernel dropped
    // events, and once at the start.
    DIR *dir = ::opendir(QFile::encodeName(m_storeFolder).constData());
    if (!dir)
        return;
    QSet<QString> seen;
    while (const dirent *e = ::readdir(dir)) {
        const QString name = QFile::decodeName(e->d_name);
        if (const QString request = LocalTaskStore::runRequestKey(name); !request.isEmpty()) {
            m_requests.insert(request);
            continue;
        }
        if (name.startsWith(u'.') || !name.endsWith(kDefinitionSuffix))
            continue;
        const QString key = name.chopped(kDefinitionSuffix.size());
        seen.insert(key);
        FileId id;
        if (!fileId(::dirfd(dir), e->d_name, &id.inode, &id.size, &id.modifiedNs))
            continue;
        auto it = m_entries.find(key);
        if (it == m_entries.end() || it->file != id) {
            if (it != m_entries.end() && it->file == FileId{}) {
                it->file = id; // first look: read by loadAll already
                continue;
            }
            m_changed.insert(key);
        }
    }
    ::closedir(dir);
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it)
        if (!seen.contains(it.key()))
            m_changed.insert(it.key());
    if (!m_changed.isEmpty() || !m_requests.isEmpty())
        m_changes.start();
}

void TaskService::onFolderChanged(int watch, quint32 mask, const QString &name)
{
    if (watch == m_zoneWatch) {
        if (name == QLatin1String("localtime") || name == QLatin1String("timezone"))
            checkZone();
        return;
    }
    if (watch != m_storeWatch)
        return;
    if (name == m_lockName) {
        if (mask & (IN_DELETE | IN_MOVED_FROM))
            lockLost();
        return;
    }
    if (name.isEmpty()) {
        if (mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) {
            storeRemoved();
        } else if (mask & IN_ATTRIB) {
            m_rescan = true; // the folder's rights decide whether any task may run
            for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it)
                m_changed.insert(it.key());
            m_changes.start();
        }
        return;
    }
    if (const QString request = LocalTaskStore::runRequestKey(name); !request.isEmpty()) {
        if (mask & (IN_CLOSE_WRITE | IN_MOVED_TO)) {
            m_requests.insert(request);
            m_changes.start();
        }
        return;
    }
    // Temporary files of a save and the service's own state files say nothing new.
    if (name.startsWith(u'.') || !name.endsWith(kDefinitionSuffix))
        return;
    m_changed.insert(name.chopped(kDefinitionSuffix.size()));
    m_changes.start();
}

void TaskService::processChanges()
{
    if (std::exchange(m_rescan, false))
        rescan();
    const QSet<QString> changed = std::exchange(m_changed, {});
    for (const QString &key : changed)
        reload(key);
    const QSet<QString> requests = std::exchange(m_requests, {});
    for (const QString &key : requests)
        takeRunRequest(key);
    onWake();
}

void TaskService::storeRemoved()
{
    m_watch->remove(m_storeWatch);
    m_storeWatch = -1;
    for (Entry &entry : m_entries)
        unschedule(entry);
    m_entries.clear();
    lockLost();
}

void TaskService::lockLost()
{
    // The lock file was removed (with the folder, most likely): let go of it, so that the folder
    // can go, and take the lock again in a moment, making the folder again. If another service
    // took it meanwhile, that one carries on alone.
    if (m_lock)
        m_lock->release();
    m_relock.start();
}

void TaskService::relock()
{
    QString why;
    const StoreLock::Result lock = m_lock ? m_lock->acquire(m_storeFolder, &why) : StoreLock::Taken;
    if (lock == StoreLock::HeldElsewhere) {
        Q_EMIT failed(3, QStringLiteral("the task folder %1 was removed and another task service runs for it now").arg(m_storeFolder));
        return;
    }
    if (lock == StoreLock::Unavailable) {
        Q_EMIT failed(4, QStringLiteral("the task folder %1 was removed and cannot be made again: %2").arg(m_storeFolder, why));
        return;
    }
    if (m_storeWatch >= 0)
        return; // only the lock file had gone
    m_storeWatch = m_watch->add(m_storeFolder, kStoreEvents);
    if (m_storeWatch < 0) {
        Q_EMIT failed(4, QStringLiteral("the task folder %1 cannot be watched: %2").arg(m_storeFolder, QString::fromLocal8Bit(strerror(errno))));
        return;
    }
    Q_EMIT message(QStringLiteral("the task folder was removed; watching it again"));
    rescan();
}

void TaskService::takeRunRequest(const QString &key)
{
    QString path;
    try {
        path = m_store.runRequestPath(key);
    } catch (const PlatformError &e) {
        Q_EMIT message(QStringLiteral("a run request names no task of the store: %1").arg(e.message()));
        return;
    }
    if (!QFile::remove(path))
        return; // taken already
    const auto it = m_entries.constFind(key);
    if (it == m_entries.cend()) {
        Q_EMIT message(QStringLiteral("a request to run %1 now was dropped: no task is stored under that name").arg(key));
        return;
    }
    if (!it->task.error.isEmpty()) {
        Q_EMIT message(QStringLiteral("a request to run %1 now was dropped: %2").arg(key, it->task.error));
        return;
    }
    const TaskDefinition &def = it->task.definition;
    if (m_runs.contains(key)) {
        Q_EMIT message(QStringLiteral("%1: a request to run it now was dropped: it is running").arg(def.name));
        return;
    }
    QDateTime endAt;
    if (def.triggers.count() > 0 && def.triggers.item(1).killsAtDurationEnd())
        endAt = nowUtc().addSecs(qint64(def.triggers.item(1).duration) * 60);
    Q_EMIT message(QStringLiteral("%1: run now, as asked").arg(def.name));
    startRuns({Start{key, QDateTime(), endAt}});
}

// ---- planning -----------------------------------------------------------------------------------

bool TaskService::hasRunAfter(const TaskDefinition &definition, const QDateTime &after) const
{
    for (const Trigger &t : definition.triggers.all())
        if (nextRunTime(t, after.addMSecs(1), m_zone))
            return true;
    return false;
}

void TaskService::unschedule(Entry &entry)
{
    if (entry.dueMs != kNever)
        m_agenda.erase({entry.dueMs, entry.task.key});
    entry.dueMs = kNever;
}

void TaskService::schedule(Entry &entry)
{
    unschedule(entry);
    if (!entry.task.error.isEmpty())
        return;
    const TaskDefinition &def = entry.task.definition;
    TaskState &state = entry.state;
    const QDateTime now = nowUtc();
    for (int i = 1; i <= def.triggers.count(); ++i) {
        const Trigger &trigger = def.triggers.item(i);
        const qint64 window = qint64(std::max(trigger.duration, 1)) * 60; // seconds a late start may still be made
        const QDateTime from = state.lastDue.isValid() ? state.lastDue.addMSecs(1) : utc(0);
        std::optional<QDateTime> due = nextRunTime(trigger, from, m_zone);
        if (due && due->addSecs(window) <= now) {
            // Runs whose whole duration passed while nobody could start them: say so once, for
            // the last of them. Runs are at most a week apart, so looking back that far finds it.
            const QDateTime lookFrom = std::max(*due, now.addSecs(-window - kLongestGapSecs));
            QDateTime missed = *due;
            for (std::optional<QDateTime> t = nextRunTime(trigger, lookFrom, m_zone); t && t->addSecs(window) <= now;
                 t = nextRunTime(trigger, t->addMSecs(1), m_zone))
                missed = *t;
            state.lastDue = missed;
            state.lastError = QStringLiteral("missed the run of %1: the task service was not running").arg(localText(missed));
            saveState(entry.task.key, state);
            Q_EMIT message(QStringLiteral("%1: %2").arg(def.name, state.lastError));
            due = nextRunTime(trigger, missed.addMSecs(1), m_zone);
        }
        if (due && due->toMSecsSinceEpoch() < entry.dueMs) {
            entry.dueMs = due->toMSecsSinceEpoch();
            entry.dueTrigger = i;
        }
    }
    if (entry.dueMs != kNever)
        m_agenda.insert({entry.dueMs, entry.task.key});
}

void TaskService::checkZone()
{
    const QByteArray id = QTimeZone::systemTimeZoneId();
    if (id == m_zoneId)
        return;
    m_zoneId = id;
    m_zone = QTimeZone::systemTimeZone();
    Q_EMIT message(QStringLiteral("the time zone is now %1; planning again").arg(QString::fromUtf8(id)));
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
        if (!m_runs.contains(it.key()))
            schedule(*it);
    armWake();
}

QDateTime TaskService::nextWake() const
{
    qint64 next = m_agenda.empty() ? kNever : m_agenda.begin()->first;
    for (const Run &run : m_runs)
        if (!run.endedAtDuration)
            next = std::min(next, run.endMs);
    // The moment the PC is to be kept awake for the run to come (as the last plan found it).
    if (m_pcRunDueMs != kNever) {
        const qint64 near = m_pcRunDueMs - qint64(m_wakeLead) * 60 * 1000;
        if (near > nowUtc().toMSecsSinceEpoch())
            next = std::min(next, near);
    }
    return next == kNever ? QDateTime() : utc(next);
}

void TaskService::armWake()
{
    planWake();
    m_wake->disarm();
    const QDateTime next = nextWake();
    if (next.isValid() && !m_wake->arm(onSystemClock(next)))
        Q_EMIT failed(1, QStringLiteral("the wall-clock timer cannot be set: %1").arg(QString::fromLocal8Bit(strerror(errno))));
}

void TaskService::onWake()
{
    checkZone();
    // What is due starts first; everything else can wait for it.
    const qint64 now = nowUtc().toMSecsSinceEpoch();
    QList<Start> starts;
    while (!m_agenda.empty() && m_agenda.begin()->first <= now) {
        const QString key = m_agenda.begin()->second;
        m_agenda.erase(m_agenda.begin());
        m_entries[key].dueMs = kNever;
        if (const std::optional<Start> start = dueStart(key))
            starts.append(*start);
    }
    if (!starts.isEmpty())
        startRuns(starts);
    for (Run &run : m_runs)
        if (!run.endedAtDuration && run.endMs <= now)
            endAtDuration(run);
    armWake();
}

// ---- waking the PC ------------------------------------------------------------------------------

void TaskService::setWakeAlarm(const QString &alarmFile)
{
    m_alarm.emplace(alarmFile);
}

void TaskService::readSettings()
{
    // The options screen may change them any time.
    const QString file = QDir(m_home).filePath(QStringLiteral("qvsched.ini"));
    const QDateTime changed = QFileInfo(file).lastModified();
    if (changed == m_settingsChanged)
        return;
    m_settingsChanged = changed;
    const std::optional<QString> lead = ini::readValue(file, QStringLiteral("Options"), QStringLiteral("wakelead"));
    bool ok = false;
    const int minutes = lead ? lead->toInt(&ok) : DefaultWakeLeadMinutes;
    m_wakeLead = lead && (!ok || minutes < 0 || minutes > 24 * 60) ? DefaultWakeLeadMinutes : minutes;
    if (lead && m_wakeLead != minutes)
        Q_EMIT message(QStringLiteral("[Options] wakelead=%1 is no number of minutes from 0 to 1440; waking %2 minutes early")
                           .arg(*lead, QString::number(m_wakeLead)));
    m_sleepAfter = ini::readValue(file, QStringLiteral("Options"), QStringLiteral("sleepafter")).value_or(QString())
                   == QLatin1String("1");
}

std::pair<qint64, QString> TaskService::nextRunNeedingPc() const
{
    std::pair<qint64, QString> first{kNever, QString()};
    for (const auto &[due, key] : m_agenda) {
        const auto it = m_entries.constFind(key);
        if (it != m_entries.cend() && (it->task.definition.flags & TaskFlags::SystemRequired)) {
            first = {due, key};
            break;
        }
    }
    // A task that runs now is on no agenda: its next run counts too.
    for (auto run = m_runs.cbegin(); run != m_runs.cend(); ++run) {
        const auto it = m_entries.constFind(run.key());
        if (it == m_entries.cend() || !(run->definition.flags & TaskFlags::SystemRequired))
            continue;
        const QDateTime after = it->state.lastDue.isValid() ? it->state.lastDue : nowUtc();
        for (const Trigger &t : run->definition.triggers.all())
            if (const std::optional<QDateTime> next = nextRunTime(t, after.addMSecs(1), m_zone);
                next && next->toMSecsSinceEpoch() < first.first)
                first = {next->toMSecsSinceEpoch(), run.key()};
    }
    return first;
}

void TaskService::planWake()
{
    const qint64 leadMs = wakeLeadMs();
    const auto [due, key] = nextRunNeedingPc();
    m_pcRunDueMs = due;
    const qint64 now = nowUtc().toMSecsSinceEpoch();

    // No sleep from the lead time on: a PC put to sleep a minute before a recording misses it.
    const bool near = due != kNever && due - leadMs <= now;
    if (near != m_nearRunHeld) {
        m_nearRunHeld = near;
        near ? m_inhibitor.hold() : m_inhibitor.release();
    }

    if (!m_alarm)
        return;
    // The lead time early; a run nearer than that wakes the PC at its start should it sleep all the
    // same. The kernel sets no alarm in the past.
    qint64 at = 0;
    if (due != kNever)
        at = due - leadMs > now ? due - leadMs : due > now + 10000 ? due : 0;
    if (m_alarmSetMs == at)
        return;
    const QDateTime when = at ? onSystemClock(utc(at)) : QDateTime();
    const WakeAlarm::Outcome outcome = m_alarm->set(when);
    const QString name = at ? m_entries.value(key).task.definition.name : QString();
    if (!outcome.problem.isEmpty()) {
        if (outcome.problem != m_alarmProblem)
            Q_EMIT message(outcome.problem);
        m_alarmProblem = outcome.problem;
        m_alarmSetMs.reset(); // tried again at the next change
        writeWakeStatus(WakeStatus{QDateTime(), name, outcome.reason, outcome.problem});
        return;
    }
    m_alarmProblem.clear();
    m_alarmSetMs = at;
    m_sleepAfterWake.setAlarm(when, leadMs);
    if (at)
        Q_EMIT message(QStringLiteral("the PC will wake at %1 for %2 (%3 holds %4)")
                           .arg(localText(utc(at)), name, m_alarm->file(), outcome.readBack));
    else
        Q_EMIT message(QStringLiteral("the wake alarm is cleared: no run needs the PC"));
    if (outcome.readBackDiffers)
        Q_EMIT message(QStringLiteral("the wake alarm %1 reads back \"%2\", not what was written (%3)")
                           .arg(m_alarm->file(), outcome.readBack,
                                at ? QString::number((when.toMSecsSinceEpoch() + 999) / 1000) : QStringLiteral("0")));
    writeWakeStatus(WakeStatus{at ? utc(at) : QDateTime(), name, QString(), QString()});
}

void TaskService::writeWakeStatus(const WakeStatus &status)
{
    const QByteArray text = formatWakeStatus(status);
    if (text == m_wakeStatus)
        return;
    try {
        saveFileWhole(wakeStatusFile(m_storeFolder), text, SaveOptions{false, 0600});
        m_wakeStatus = text;
    } catch (const PlatformError &) {
        // A store the service cannot write: the runs' states say so already.
    }
}

// ---- runs ---------------------------------------------------------------------------------------

std::optional<TaskService::Start> TaskService::dueStart(const QString &key)
{
    Entry &entry = m_entries[key];
    if (m_runs.contains(key))
        return std::nullopt; // one run of a task at a time; it is planned again when the run ends
    // Woken late (a suspend): a run whose duration passed in the meantime is recorded as missed.
    schedule(entry);
    const qint64 dueMs = entry.dueMs;
    if (dueMs > nowUtc().toMSecsSinceEpoch())
        return std::nullopt;
    unschedule(entry);
    const Trigger &trigger = entry.task.definition.triggers.item(entry.dueTrigger);
    const QDateTime due = utc(dueMs);
    const QDateTime endAt = trigger.killsAtDurationEnd() ? due.addSecs(qint64(trigger.duration) * 60) : QDateTime();
    return Start{key, due, endAt};
}

void TaskService::startRuns(const QList<Start> &starts)
{
    // Many runs due together start in groups: the first recordings start while the later ones are
    // made. A run costs the service three descriptors until it is let go, two until its program
    // runs and one afterwards: a group fits the descriptors left, and the programs that started
    // are confirmed when the descriptors run short, else once every group is let go.
    constexpr qsizetype kGroup = 64;
    QList<Made> letGo;
    for (qsizetype from = 0; from < starts.size();) {
        qsizetype room = (freeDescriptors() - 16) / 3;
        if (room < 1 && !letGo.isEmpty()) {
            confirmRuns(std::exchange(letGo, {}));
            room = (freeDescriptors() - 16) / 3;
        }
        const qsizetype group = std::clamp<qsizetype>(room, 1, kGroup);
        letGo += makeAndLetGo(starts.mid(from, group));
        from += group;
    }
    confirmRuns(letGo);
}

QList<TaskService::Made> TaskService::makeAndLetGo(const QList<Start> &starts)
{
    // Each process of the group is made first, then the states of all of them are saved in one
    // pass, their syncs side by side, and only then is each let go. A service that dies before the
    // states are saved leaves processes that end without starting anything; one that dies after
    // has its runs written down, process and all.
    QList<Made> made;
    QList<QPair<QString, TaskState>> states;
    for (const Start &start : starts) {
        Entry &entry = m_entries[start.key];
        TaskState &state = entry.state;
        const TaskDefinition &def = entry.task.definition;
        Made m{start, state, nullptr, -1};
        if (start.due.isValid())
            state.lastDue = start.due; // handled, whatever happens next
        SpawnRequest request;
        request.application = def.application;
        request.parameters = def.parameters;
        request.runLog = m_runLogsWritable ? runLogPath(start.key) : QString();
        request.home = m_home;
        const QFileInfo log(request.runLog);
        m.logOffset = request.runLog.isEmpty() ? -1 : log.exists() ? log.size() : 0;
        try {
            m.process = RunProcess::make(request, this);
        } catch (const PlatformError &e) {
            recordStartFailed(start.key, m.before, e.message());
            continue;
        }
        state.status = TaskStatus::Running;
        state.lastRun = nowUtc().toLocalTime();
        state.exitCode.reset();
        state.lastError.clear();
        state.runPid = m.process->pid();
        state.runProcess = m.process->identity();
        state.runEnd = start.endAt;
        states.append({start.key, state});
        made.append(m);
    }
    saveStates(states);
    for (const Made &m : std::as_const(made))
        m.process->letGo();
    return made;
}

void TaskService::confirmRuns(const QList<Made> &made)
{
    // The programs start side by side; each is waited for only now.
    for (const Made &m : made) {
        Entry &entry = m_entries[m.start.key];
        const TaskDefinition &def = entry.task.definition;
        try {
            m.process->confirmStarted();
        } catch (const PlatformError &e) {
            delete m.process;
            recordStartFailed(m.start.key, m.before, e.message());
            continue;
        }
        Run run;
        run.process = m.process;
        run.definition = def;
        run.endMs = m.start.endAt.isValid() ? m.start.endAt.toMSecsSinceEpoch() : kNever;
        run.logOffset = m.logOffset;
        const QString key = m.start.key;
        connect(m.process, &RunProcess::ended, this, [this, key](std::optional<int> code) { onRunEnded(key, code); });
        // Asked for only now, and without waiting: the recorder does not wait for logind.
        if (def.flags & TaskFlags::SystemRequired) {
            m_inhibitor.hold();
            run.holdsWake = true;
        }
        m_runs.insert(key, run);
        Q_EMIT message(QStringLiteral("%1: started %2").arg(def.name, def.application));
    }
}

void TaskService::recordStartFailed(const QString &key, const TaskState &before, const QString &why)
{
    // A start that failed keeps the task's status and records why; it is not tried again.
    Entry &entry = m_entries[key];
    TaskState &state = entry.state;
    const QDateTime handled = state.lastDue;
    state = before;
    state.lastDue = handled;
    state.lastError = QStringLiteral("%1 could not be started: %2").arg(entry.task.definition.application, why);
    saveState(key, state);
    Q_EMIT message(QStringLiteral("%1: %2").arg(entry.task.definition.name, state.lastError));
    schedule(entry);
}

void TaskService::endAtDuration(Run &run)
{
    run.endedAtDuration = true;
    run.process->signalGroup(SIGTERM);
    // The whole group, 10 seconds on, whether its first process ended or not: a wrapper script
    // that ended on SIGTERM may leave the recorder it started behind.
    const qint64 group = run.process->pid();
    QTimer::singleShot(m_killDelayMs, this, [group] { ::kill(pid_t(-group), SIGKILL); });
}

QString TaskService::lastFailureLine(const QString &key, qint64 offset) const
{
    if (offset < 0)
        return QString();
    QFile log(runLogPath(key));
    if (!log.open(QIODevice::ReadOnly))
        return QString();
    constexpr qint64 kTail = 4096;
    log.seek(std::max(offset, log.size() - kTail));
    const QList<QByteArray> lines = log.readAll().split('\n');
    for (auto it = lines.crbegin(); it != lines.crend(); ++it)
        if (!it->trimmed().isEmpty())
            return QString::fromLocal8Bit(it->trimmed());
    return QString();
}

void TaskService::onRunEnded(const QString &key, std::optional<int> exitCode)
{
    Run run = m_runs.take(key);
    if (!run.process)
        return;
    if (run.holdsWake)
        m_inhibitor.release();
    run.process->deleteLater();

    const auto it = m_entries.find(key);
    const QString name = run.definition.name;
    Q_EMIT message(QStringLiteral("%1: ended%2, exit code %3")
                       .arg(name, run.endedAtDuration ? QStringLiteral(" at the end of its duration") : QString(),
                            exitCode ? QString::number(*exitCode) : QStringLiteral("not known")));
    if (it == m_entries.end())
        return; // the task was removed while it ran
    Entry &entry = *it;
    TaskState &state = entry.state;
    // A process adopted while it was still noticing that its maker had died: it never started.
    if (!exitCode && entry.task.error.isEmpty() && restartIfNeverLetGo(key, entry)) {
        if (!m_restarts.isEmpty())
            startRuns(std::exchange(m_restarts, {}));
        armWake();
        return;
    }
    const TaskDefinition &def = entry.task.error.isEmpty() ? entry.task.definition : run.definition;
    const bool more = hasRunAfter(def, state.lastDue.isValid() ? state.lastDue : nowUtc());
    state.status = run.endedAtDuration ? TaskStatus::Terminated : more ? TaskStatus::Ready : TaskStatus::NoMoreRuns;
    state.exitCode = exitCode;
    state.lastError.clear();
    if (!exitCode)
        state.lastError = QStringLiteral("the run was started before the task service was; its exit code is not known");
    else if (*exitCode != 0 && !run.endedAtDuration)
        state.lastError = lastFailureLine(key, run.logOffset);
    state.runPid = 0;
    state.runProcess.clear();
    state.runEnd = QDateTime();

    if (!more && (def.flags & TaskFlags::DeleteWhenDone)) {
        try {
            m_store.remove(key);
            Q_EMIT message(QStringLiteral("%1: deleted, it has no run left").arg(name));
            unschedule(entry);
            m_entries.erase(it);
            armWake();
            return;
        } catch (const PlatformError &e) {
            Q_EMIT message(e.message());
        }
    }
    saveState(key, state);
    schedule(entry);
    onWake(); // a run left waiting by this one may be due now
    if (m_runs.isEmpty()) {
        // onWake planned the wake just now: its settings and its next run are current.
        const qint64 next = m_pcRunDueMs;
        m_sleepAfterWake.runsOver(m_sleepAfter, next == kNever ? kNever : next - nowUtc().toMSecsSinceEpoch());
    }
}

void TaskService::recordRunEnded(const QString &key, TaskState &state, const TaskDefinition &definition,
                                 const QString &why)
{
    state.status = hasRunAfter(definition, state.lastDue.isValid() ? state.lastDue : nowUtc()) ? TaskStatus::Ready
                                                                                               : TaskStatus::NoMoreRuns;
    state.exitCode.reset();
    state.lastError = why;
    state.runPid = 0;
    state.runProcess.clear();
    state.runEnd = QDateTime();
    saveState(key, state);
}

void TaskService::saveState(const QString &key, const TaskState &state)
{
    // Not for a task removed meanwhile: its state would stay behind alone.
    try {
        if (!m_store.contains(key))
            return;
    } catch (const PlatformError &) {
    }
    saveStates({{key, state}});
}

void TaskService::saveStates(const QList<QPair<QString, TaskState>> &states)
{
    if (states.isEmpty())
        return;
    if (QString why; m_lock && m_lock->storeIsReadOnly(&why)) {
        stateNotSaved(QStringLiteral("the task folder %1 is read-only here: %2").arg(m_storeFolder, why));
        return;
    }
    try {
        m_store.writeStates(states);
        m_statesUnsaved = false;
    } catch (const PlatformError &e) {
        // The service goes on from what it remembers; the disk will be told at the next change.
        stateNotSaved(e.message());
    }
}

void TaskService::stateNotSaved(const QString &why)
{
    // Said once until a save works again: a store that cannot be written fails at every run.
    if (std::exchange(m_statesUnsaved, true))
        return;
    Q_EMIT message(QStringLiteral("the states of the runs cannot be saved (%1); runs start all the same, once "
                                  "each while the service runs, but a service started again may start a run again")
                       .arg(why));
}

void TaskService::stop()
{
    if (m_runs.isEmpty())
        return;
    // Every run at once: one wait for all, not one after another.
    for (const Run &run : std::as_const(m_runs))
        run.process->signalGroup(SIGTERM);
    QDeadlineTimer deadline(m_killDelayMs);
    for (const Run &run : std::as_const(m_runs))
        run.process->waitEnded(int(std::max<qint64>(0, deadline.remainingTime())));
    for (const Run &run : std::as_const(m_runs))
        run.process->signalGroup(SIGKILL);

    const QHash<QString, Run> runs = std::exchange(m_runs, {});
    for (auto it = runs.cbegin(); it != runs.cend(); ++it) {
        it->process->disconnect(this);
        it->process->waitEnded(1000);
        delete it->process;
        if (it->holdsWake)
            m_inhibitor.release();
        const auto entry = m_entries.find(it.key());
        if (entry == m_entries.end())
            continue;
        recordRunEnded(it.key(), entry->state, it->definition,
                       QStringLiteral("the run was ended because the task service stopped"));
    }
}

} // namespace qvpvr
