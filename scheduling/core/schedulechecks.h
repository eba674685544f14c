#pragma once
// The checks a new recording passes before it is written: the fields of the Schedule button in
// their order, the duplicate check against the dialog's list and the overlap check against every
// recording task. Each refusal carries the message, style and title the dialog shows.
#include "recordingtask.h"

#include <QStringList>

namespace qvpvr::recording {

struct Refusal
{
    QString text;
    int style = 0;
    QString title; // empty: the program's title
};

// What the Schedule button reads from the dialog.
struct ScheduleFields
{
    int period = TriggerType::Once;
    int weekDays = 0;
    QString channel;
    QString duration; // the text of txtduration
    QDateTime start;  // DTPicker1: the start date and time
    QDateTime end;    // DTPicker2: the end date and time
    QDateTime now;
};

// The first field check that fails, in the designed order; nothing when all pass.
std::optional<Refusal> checkFields(const ScheduleFields &fields);

// Why a title cannot become a task name, a file name and part of a command line: a "/", a double
// quote or a control character would steer where the recording is written or how its line is
// split, and a file name over 255 bytes cannot be made. Nothing when it can.
std::optional<Refusal> checkTitleSafety(const QString &title);

// The duplicate check: the trimmed title followed by the suffix, against the full task names of
// the dialog's list, exactly.
bool ListConflict(const QStringList &listedNames, const QString &title, const QString &nameSuffix);

// Minute boundaries crossed from one moment to another (negative when to is earlier); seconds are
// ignored.
qint64 minutesCrossed(const QDateTime &from, const QDateTime &to);

// The overlap check: refreshes the scheduler and compares the new recording (start, seconds
// dropped; duration in minutes) with the next run and trigger duration of every recording task.
// Recordings that only touch do not overlap. A task that cannot be read takes no part.
bool TimeConflict(TaskScheduler &scheduler, const QDateTime &start, int durationMinutes);

// What the Schedule button says about the two checks: a refusal, or (with the bypass option) the
// notice that the overlap is ignored. A reminder is never refused for an overlap.
struct ConflictVerdict
{
    bool proceed = true;
    std::optional<Refusal> message;
};
ConflictVerdict conflictVerdict(bool duplicate, bool overlap, bool reminder, bool bypass);

} // namespace qvpvr::recording
