#pragma once
// What a task is made of: the definition the program writes (name, application, parameter line,
// marker text, one or more triggers) and the state the task service records about its runs.
// The two are kept apart so that the window and the service never overwrite each other.
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>
#include <optional>

namespace qvpvr {

// The published Task Scheduler 1.0 status codes, so that the program's checks keep their meaning.
namespace TaskStatus {
inline constexpr quint32 Ready = 0x00041300;      // has run, more runs to come
inline constexpr quint32 Running = 0x00041301;
inline constexpr quint32 HasNotRun = 0x00041303;  // the definition has not run yet
inline constexpr quint32 NoMoreRuns = 0x00041304;
inline constexpr quint32 Terminated = 0x00041306; // ended at the end of the duration
}

// Task flags of the Task Scheduler 1.0 model; the program always writes 0x3002.
namespace TaskFlags {
inline constexpr quint32 DeleteWhenDone = 0x2;
inline constexpr quint32 SystemRequired = 0x1000;
inline constexpr quint32 RunOnlyIfLoggedOn = 0x2000;
}

// Trigger flags are bits: a trigger may carry both. Readers test a bit, never compare the whole value.
namespace TriggerFlags {
inline constexpr int HasEndDate = 0x1;
inline constexpr int KillAtDurationEnd = 0x2;
}

namespace TriggerType {
inline constexpr int Once = 0;
inline constexpr int Daily = 1;
inline constexpr int Weekly = 2;
}

struct Trigger
{
    int type = TriggerType::Once;
    int daysOfWeek = 0; // Sunday 1, Monday 2, Tuesday 4 ... Saturday 64
    int duration = 0;   // minutes
    int flags = 0;      // TriggerFlags bits
    QDate beginDate;
    QTime startTime;    // hour and minute; seconds are never kept
    QDate endDate;      // the last day with a run, when flags has HasEndDate

    bool hasEndDate() const { return flags & TriggerFlags::HasEndDate; }
    bool killsAtDurationEnd() const { return flags & TriggerFlags::KillAtDurationEnd; }
    bool operator==(const Trigger &) const = default;
};

// The triggers of one task. Indexes are 1-based, as the program addresses them.
class TriggerList
{
public:
    Trigger &create();
    Trigger &item(int index);             // throws PlatformError when there is no such trigger
    const Trigger &item(int index) const; // likewise
    int count() const { return int(m_items.size()); }
    const QList<Trigger> &all() const { return m_items; }
    bool operator==(const TriggerList &) const = default;

private:
    QList<Trigger> m_items;
};

struct TaskDefinition
{
    QString name;
    QString application;
    QString parameters;
    QString markerText;
    QString authorText;
    quint32 flags = 0;  // TaskFlags bits
    QString account;    // the user the task runs as; its password is never kept
    QString revision;   // changes at every save; the service's state names the revision it ran
    QString station;    // the input a recording is made with, as the creator named it; empty before
    TriggerList triggers;
    bool operator==(const TaskDefinition &) const = default;
};

// What the task service records after a run of a definition.
struct TaskState
{
    QString revision;              // the definition revision these facts belong to
    quint32 status = TaskStatus::HasNotRun;
    QDateTime lastRun;             // local time; invalid when it never ran
    std::optional<int> exitCode;   // of the last run; absent when the start itself failed or none ran
    QString lastError;             // why the last start failed, when it did
    QDateTime lastDue;             // the scheduled time of the last run handled: started, failed or missed
    // The run going on now, so that a service started again finds it: its process id, what
    // identifies that process beyond its id ("<boot id>:<start time in clock ticks>"), and when
    // the run is to be ended (UTC; invalid = it ends by itself).
    qint64 runPid = 0;
    QString runProcess;
    QDateTime runEnd;
    // Fields of the state file that were refused, each with its line and why; the rest of the
    // state was read. Never written.
    QStringList refused;
    bool operator==(const TaskState &) const = default;

    // Facts recorded for an earlier definition no longer apply once the task was saved again. A
    // definition written by hand without a revision keeps the facts recorded for it.
    bool appliesTo(const TaskDefinition &definition) const { return revision == definition.revision; }
};

} // namespace qvpvr
