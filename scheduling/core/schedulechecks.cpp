#include "schedulechecks.h"

#include "error.h"
#include "nextruntime.h"
#include "options.h"

namespace qvpvr::recording {

namespace {
const QString kErrorTitle = QStringLiteral("Error Message");
const QString kQvErrorTitle = QStringLiteral("QV Error Message");
const QString kWarningTitle = QStringLiteral("DI Dedudariz warning");
const QString kOverlap = QStringLiteral("You have a TV schedule that overlappes with the one you are trying to create!");
// A recording's file name: the title, the name suffix and ".mpg".
constexpr qsizetype kMaxFileNameBytes = 255;

// What the classic IsNumeric() accepts: a number, with blanks around it.
bool isNumeric(const QString &text)
{
    bool ok = false;
    text.trimmed().toDouble(&ok);
    return ok;
}
} // namespace

std::optional<Refusal> checkFields(const ScheduleFields &f)
{
    if (f.period == TriggerType::Weekly && f.weekDays == 0)
        return Refusal{QStringLiteral("You have to select weekly days to schedule weekly"), 0, QString()};
    if (!isNumeric(f.channel))
        return Refusal{QStringLiteral("You must have a channel entered in order to schedule"), 16, kErrorTitle};
    if (leadingNumber(f.duration) < 1)
        return Refusal{QStringLiteral("Please check the Duration, it must be greater than 0"), 16, kQvErrorTitle};
    if (!(f.end > f.start))
        return Refusal{QStringLiteral("Start Date and Time must be earlier than End Date and Time"), 16, kQvErrorTitle};
    if (f.start < f.now)
        return Refusal{QStringLiteral("Start Date and Time must be later than current time"), 16, kQvErrorTitle};
    return std::nullopt;
}

std::optional<Refusal> checkTitleSafety(const QString &title)
{
    for (QChar c : title)
        if (c == u'/' || c == u'"' || c.category() == QChar::Other_Control)
            return Refusal{QStringLiteral("A title may not hold \"/\", a double quote or control characters: "
                                          "they would change where the recording is written."),
                           48, kWarningTitle};
    // A repeating recording's file name also carries the recurring mark.
    if (title.trimmed().toUtf8().size() + RecurringMark.size() + NameSuffixLength + 4 > kMaxFileNameBytes)
        return Refusal{QStringLiteral("The title is too long to make the recording's file name: shorten it."), 48,
                       kWarningTitle};
    return std::nullopt;
}

bool ListConflict(const QStringList &listedNames, const QString &title, const QString &nameSuffix)
{
    return listedNames.contains(title.trimmed() + nameSuffix);
}

namespace {
// The minute a moment lies in, counted from the epoch (floored, also before it).
qint64 minuteOf(qint64 msecsSinceEpoch)
{
    return msecsSinceEpoch >= 0 ? msecsSinceEpoch / 60000 : -((-msecsSinceEpoch + 59999) / 60000);
}
} // namespace

qint64 minutesCrossed(const QDateTime &from, const QDateTime &to)
{
    return minuteOf(to.toMSecsSinceEpoch()) - minuteOf(from.toMSecsSinceEpoch());
}

bool TimeConflict(TaskScheduler &scheduler, const QDateTime &start, int durationMinutes)
{
    // A local start is the moment the service will run it: in the hour the autumn change repeats,
    // its first occurrence (a plain local QDateTime is either, depending on what the process
    // converted before); in the spring gap, the first minute after it.
    const QTime minute(start.time().hour(), start.time().minute());
    QDateTime s = start;
    s.setTime(minute);
    if (start.timeSpec() == Qt::LocalTime)
        s = firstLocalOccurrence(start.date(), minute, QTimeZone::systemTimeZone());
    // Each moment is turned into a count since the epoch once: in local time that conversion is
    // what the comparisons of thousands of tasks would spend their time on.
    const qint64 sMs = s.toMSecsSinceEpoch();
    scheduler.refresh();
    for (int i = 1; i <= scheduler.count(); ++i) {
        try {
            const Task task = scheduler.item(i);
            if (!isRecordingMarker(task.markerText()))
                continue;
            const std::optional<QDateTime> next = task.nextRunTime();
            if (!next)
                continue; // no run left: nothing to overlap
            const int existing = task.triggers().item(1).duration;
            const qint64 nextMs = next->toMSecsSinceEpoch();
            const qint64 m = minuteOf(sMs) - minuteOf(nextMs);
            if (sMs > nextMs ? m < existing : m > -qint64(durationMinutes))
                return true;
        } catch (const PlatformError &) {
            // a task that cannot be read is no recording anyone can compare with
        }
    }
    return false;
}

ConflictVerdict conflictVerdict(bool duplicate, bool overlap, bool reminder, bool bypass)
{
    if (duplicate)
        return {false, Refusal{QStringLiteral("This show seems to be already scheduled, check the list or change the title"), 16,
                               QString()}};
    if (!overlap || reminder)
        return {};
    if (!bypass)
        return {false, Refusal{kOverlap, 16, QString()}};
    return {true, Refusal{kOverlap + QStringLiteral("\r\n\r\nThe Option By-Pass Time Conflict checker is enabled!\r\n"
                                                    "Conflict will be ignored and scheduling of this program will proceed!"),
                          64, QString()}};
}

} // namespace qvpvr::recording
