#include "nextruntime.h"

namespace qvpvr {

QDateTime firstLocalOccurrence(QDate date, QTime time, const QTimeZone &zone)
{
    // A local wall-clock reading W stands for every instant U with U + offset(U) = W. Offsets
    // never differ by more than a day, so the offsets in force 14 hours either side cover every
    // candidate; the earliest candidate that agrees with its own offset is the first occurrence.
    const QDateTime wall(date, time, Qt::UTC);
    const int before = zone.offsetFromUtc(wall.addSecs(-14 * 3600));
    const int after = zone.offsetFromUtc(wall.addSecs(14 * 3600));
    QDateTime best;
    for (int offset : {before, after}) {
        const QDateTime candidate = wall.addSecs(-offset);
        if (zone.offsetFromUtc(candidate) == offset && (!best.isValid() || candidate < best))
            best = candidate;
    }
    if (!best.isValid()) {
        // In a gap: the clocks jumped over this reading at the transition just before the instant
        // the old offset would give; that transition is the first minute after the gap.
        const QTimeZone::OffsetData jump = zone.previousTransition(wall.addSecs(-before + 1));
        best = jump.atUtc.isValid() ? jump.atUtc : wall.addSecs(-after);
    }
    return best.toTimeZone(zone);
}

namespace {

int dayBit(QDate date)
{
    return 1 << (date.dayOfWeek() % 7); // Qt counts Monday 1 .. Sunday 7; the mask starts at Sunday
}

} // namespace

std::optional<QDateTime> nextRunTime(const Trigger &trigger, const QDateTime &now, const QTimeZone &zone)
{
    if (!trigger.beginDate.isValid() || !trigger.startTime.isValid())
        return std::nullopt;
    const QTime start(trigger.startTime.hour(), trigger.startTime.minute());
    const bool limited = trigger.hasEndDate() && trigger.endDate.isValid();
    const QDate today = now.toTimeZone(zone).date();

    if (trigger.type == TriggerType::Once) {
        if (limited && trigger.beginDate > trigger.endDate)
            return std::nullopt;
        const QDateTime run = firstLocalOccurrence(trigger.beginDate, start, zone);
        return run >= now ? std::optional(run) : std::nullopt;
    }
    if (trigger.type != TriggerType::Daily && trigger.type != TriggerType::Weekly)
        return std::nullopt;
    if (trigger.type == TriggerType::Weekly && (trigger.daysOfWeek & 0x7f) == 0)
        return std::nullopt;

    // A run on a day before today is in the past, and a week holds every day of the mask, so
    // eight days from the later of today and the begin date always find the next run.
    QDate day = std::max(today, trigger.beginDate);
    for (int i = 0; i < 8; ++i, day = day.addDays(1)) {
        if (limited && day > trigger.endDate)
            return std::nullopt;
        if (trigger.type == TriggerType::Weekly && !(trigger.daysOfWeek & dayBit(day)))
            continue;
        const QDateTime run = firstLocalOccurrence(day, start, zone);
        if (run >= now)
            return run;
    }
    return std::nullopt;
}

} // namespace qvpvr
