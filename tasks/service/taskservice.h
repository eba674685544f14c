#pragma once
// The task service: keeps the tasks of a store in memory, sleeps on the wall clock until the next
// run is due, starts the task's application, records what happened in the task's state file,
// ends runs at the end of their duration when the trigger says so and deletes tasks that are done
// when the task says so. A run missed while the service was down starts late when its duration
// has not passed yet; otherwise it is recorded as missed. Only the files that changed are read
// again, and a service started again takes over the runs its predecessor left going.
#include "localtaskstore.h"
#include "sleepafterwake.h"
#include "sleepinhibitor.h"
#include "wakealarm.h"
#include "wakestatus.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QTimeZone>
#include <QTimer>
#include <limits>
#include <memory>
#include <set>

namespace qvpvr {

class Clock;
class FolderWatch;
class RunProcess;
class StoreLock;
class WallTimer;

class TaskService : public QObject
{
    Q_OBJECT
public:
    // The service runs the tasks of storeFolder, whose lock the caller has taken; runLogFolder
    // receives one "<task key>.log" per task with the output of its runs; home is exported to
    // every run as QVPVR_HOME.
    TaskService(const QString &storeFolder, const QString &runLogFolder, const QString &home,
                std::shared_ptr<const Clock> clock, StoreLock *lock, QObject *parent = nullptr);
    ~TaskService() override;

    // Reads the store and starts what is due. Throws PlatformError when the service cannot work
    // at all (no wall-clock timer, no way to watch the store).
    void start();
    // Ends every run: SIGTERM to each run's processes, one wait of the kill delay for all of them,
    // then SIGKILL to whatever is left. Each run's state records why it ended.
    void stop();
    // How long a run's processes have from SIGTERM to SIGKILL (milliseconds).
    void setKillDelay(int ms) { m_killDelayMs = ms; }
    // Keeps the real-time clock's wake alarm in this file at the first run that needs the PC
    // (the task flag "system required"), [Options] wakelead minutes early. Without it no alarm is
    // set; the PC is kept from sleeping from that moment on either way.
    void setWakeAlarm(const QString &alarmFile);

    // When the service wakes next: the next due run or the end of a run (UTC; invalid = never).
    QDateTime nextWake() const;
    // Follows a change of the system's time zone; the service also looks at every wake, when the
    // zone files change and once a minute.
    void checkZone();

    static constexpr int DefaultKillDelayMs = 10000; // from SIGTERM to SIGKILL
    static constexpr int DefaultWakeLeadMinutes = 3;

Q_SIGNALS:
    void message(const QString &line); // what a person reading the service's log wants to know
    // The service cannot go on; the program should end with this exit code.
    void failed(int exitCode, const QString &why);

private:
    static constexpr qint64 kNever = std::numeric_limits<qint64>::max();

    struct FileId
    {
        quint64 inode = 0;
        qint64 size = 0;
        qint64 modifiedNs = 0;
        bool operator==(const FileId &) const = default;
    };

    struct Entry
    {
        StoredTask task;       // the definition as read last, or why it cannot be read
        TaskState state;       // what the service knows; memory wins over what the disk says
        FileId file;
        qint64 dueMs = kNever; // next run, UTC milliseconds
        int dueTrigger = 0;    // 1-based
    };

    struct Run
    {
        RunProcess *process = nullptr;
        TaskDefinition definition;
        qint64 endMs = kNever;  // when the run is to be ended, UTC milliseconds
        qint64 logOffset = -1;  // where this run's output begins in the run log; -1 = unknown
        bool holdsWake = false;
        bool endedAtDuration = false;
    };

    void loadAll();
    void reload(const QString &key);
    void rescan();
    void onFolderChanged(int watch, quint32 mask, const QString &name);
    void processChanges();
    void storeRemoved();
    void lockLost();
    void relock();
    void takeRunRequest(const QString &key);
    void adopt(const QString &key, Entry &entry);
    bool restartIfNeverLetGo(const QString &key, Entry &entry);

    void schedule(Entry &entry);
    void unschedule(Entry &entry);
    void onWake();
    struct Start
    {
        QString key;
        QDateTime due;   // the run's scheduled time (UTC); invalid for a run asked for now
        QDateTime endAt; // when the run is to be ended (UTC); invalid = it ends by itself
    };
    // A run whose process is made and let go, its program not yet confirmed.
    struct Made
    {
        Start start;
        TaskState before; // the task's state before the start, kept when the start fails
        RunProcess *process = nullptr;
        qint64 logOffset = -1;
    };
    std::optional<Start> dueStart(const QString &key);
    void startRuns(const QList<Start> &starts);
    QList<Made> makeAndLetGo(const QList<Start> &starts);
    void confirmRuns(const QList<Made> &made);
    void recordStartFailed(const QString &key, const TaskState &before, const QString &why);
    void onRunEnded(const QString &key, std::optional<int> exitCode);
    void endAtDuration(Run &run);
    void armWake();

    // The first run to come that needs the PC awake: due time (UTC ms) and task key.
    std::pair<qint64, QString> nextRunNeedingPc() const;
    // [Options] wakelead and sleepafter, read again when the settings file changed.
    void readSettings();
    qint64 wakeLeadMs() { readSettings(); return qint64(m_wakeLead) * 60 * 1000; }
    // The sleep inhibitor from the lead time on, and the wake alarm, for the run to come.
    void planWake();
    void writeWakeStatus(const WakeStatus &status);

    void saveState(const QString &key, const TaskState &state);
    // In one pass, with one sync of the folder.
    void saveStates(const QList<QPair<QString, TaskState>> &states);
    void stateNotSaved(const QString &why);
    // A run that ended without an exit code the service knows: recorded with why.
    void recordRunEnded(const QString &key, TaskState &state, const TaskDefinition &definition, const QString &why);
    bool hasRunAfter(const TaskDefinition &definition, const QDateTime &after) const;
    QString lastFailureLine(const QString &key, qint64 offset) const;
    QString runLogPath(const QString &key) const;
    QDateTime nowUtc() const;
    QDateTime onSystemClock(const QDateTime &serviceTime) const;

    QString m_storeFolder;
    QString m_runLogFolder;
    QString m_home;
    LocalTaskStore m_store;
    std::shared_ptr<const Clock> m_clock;
    StoreLock *m_lock;
    QTimeZone m_zone;
    QByteArray m_zoneId;
    QString m_lockName;
    QHash<QString, Entry> m_entries;           // by task key
    std::set<std::pair<qint64, QString>> m_agenda; // (due, key) of every task not running now
    QHash<QString, Run> m_runs;                // by task key
    WallTimer *m_wake = nullptr;
    FolderWatch *m_watch = nullptr;
    int m_storeWatch = -1;
    int m_zoneWatch = -1;
    QSet<QString> m_changed;                   // task keys to read again
    QSet<QString> m_requests;                  // task keys asked to run now
    bool m_rescan = false;
    QTimer m_changes;
    QTimer m_relock;
    QTimer m_zoneTimer;
    SleepInhibitor m_inhibitor;
    bool m_nearRunHeld = false;      // the inhibitor is held for a run due within the lead time
    qint64 m_pcRunDueMs = kNever;    // the first run that needs the PC, as planWake found it (UTC)
    std::optional<WakeAlarm> m_alarm;
    std::optional<qint64> m_alarmSetMs; // what the alarm was set to last (UTC ms; 0 cleared)
    QString m_alarmProblem;            // said once, until the alarm can be set again
    QByteArray m_wakeStatus;           // what the status file holds
    int m_wakeLead = DefaultWakeLeadMinutes;
    bool m_sleepAfter = false;         // back to sleep after a run the PC woke for
    QDateTime m_settingsChanged;       // of the settings file when it was read
    SleepAfterWake m_sleepAfterWake;
    int m_killDelayMs = DefaultKillDelayMs;
    QList<Start> m_restarts;       // runs to start once the store is read
    bool m_statesUnsaved = false;  // the last save failed, and the log said so
    bool m_runLogsWritable = true; // the runs' output goes to their logs
};

} // namespace qvpvr
