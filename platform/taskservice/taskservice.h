#pragma once
// The task service: watches a task store, sleeps on the wall clock until the next run is due,
// starts the task's application, records what happened in the task's state file, ends runs at
// the end of their duration when the trigger says so and deletes tasks that are done when the
// task says so. A run missed while the service was down starts late when its duration has not
// passed yet; otherwise it is recorded as missed.
#include "localtaskstore.h"
#include "sleepinhibitor.h"

#include <QFileSystemWatcher>
#include <QHash>
#include <QObject>
#include <QTimeZone>
#include <QTimer>
#include <memory>

namespace qvpvr {

class Clock;
class TaskRun;
class WallTimer;

class TaskService : public QObject
{
    Q_OBJECT
public:
    // runLogFolder receives one "<task key>.log" per task with the output of its runs.
    TaskService(const QString &storeFolder, const QString &runLogFolder, std::shared_ptr<const Clock> clock,
                QObject *parent = nullptr);
    ~TaskService() override;

    void start();
    int runningCount() const { return int(m_runs.size()); }

    // A request to run a task at once: an empty file of this name in the store folder.
    static QString runRequestFile(const QString &storeFolder, const QString &key);

Q_SIGNALS:
    void message(const QString &line); // what a person reading the service's log wants to know

private:
    void plan();
    void planSoon();
    void watchStore();
    void takeRunRequests(const QList<StoredTask> &tasks);
    void startRun(const StoredTask &task, const TaskState &before, const QDateTime &due, const QDateTime &endAt);
    void finishRun(const QString &key, int exitCode, bool endedAtDuration);
    void saveState(const QString &key, const TaskState &state);
    bool hasRunAfter(const TaskDefinition &definition, const QDateTime &after) const;
    QDateTime nowUtc() const;
    QDateTime onSystemClock(const QDateTime &serviceTime) const;
    void armWake(const QDateTime &dueUtc);

    struct Running
    {
        TaskRun *run = nullptr;
        TaskDefinition definition;
        TaskState state;
        bool holdsWake = false;
    };

    QString m_storeFolder;
    QString m_runLogFolder;
    LocalTaskStore m_store;
    std::shared_ptr<const Clock> m_clock;
    QTimeZone m_zone;
    QHash<QString, Running> m_runs; // by task key
    WallTimer *m_wake = nullptr;
    QFileSystemWatcher m_watcher;
    QTimer m_debounce;
    SleepInhibitor m_inhibitor;
};

} // namespace qvpvr
