#pragma once
// When a trigger runs next, counted in a time zone's local time, as the task service will run it.
// A start time that a daylight-saving change skips runs at the first minute after the gap; a start
// time that occurs twice runs once, at its first occurrence.
#include "taskdefinition.h"

#include <QTimeZone>
#include <optional>

namespace qvpvr {

// The first run at or after now, or nothing when the trigger has no run left.
std::optional<QDateTime> nextRunTime(const Trigger &trigger, const QDateTime &now, const QTimeZone &zone);

// The moment a local date and time of zone stands for: its first occurrence when the hour repeats,
// the end of the gap when the clocks skip it.
QDateTime firstLocalOccurrence(QDate date, QTime time, const QTimeZone &zone);

} // namespace qvpvr
