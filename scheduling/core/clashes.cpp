#include "clashes.h"

#include "error.h"
#include "nextruntime.h"
#include "recordingtask.h"

#include <QLocale>
#include <algorithm>
#include <functional>

namespace qvpvr::recording {

namespace {

int dayBit(QDate date)
{
    return 1 << (date.dayOfWeek() % 7); // Qt counts Monday 1 .. Sunday 7; the mask starts at Sunday
}

// The minute a moment lies in, counted from the epoch.
qint64 minuteOf(const QDateTime &moment)
{
    const qint64 ms = moment.toMSecsSinceEpoch();
    return ms >= 0 ? ms / 60000 : -((-ms + 59999) / 60000);
}

struct Run
{
    qint64 start; // minutes since the epoch
    qint64 end;   // start + duration
    int recording;
    QDateTime at;
};

} // namespace

QList<QDateTime> runsBetween(const Trigger &trigger, const QDateTime &from, const QDateTime &to, const QTimeZone &zone)
{
    QList<QDateTime> runs;
    if (!trigger.beginDate.isValid() || !trigger.startTime.isValid() || from >= to)
        return runs;
    const QTime start(trigger.startTime.hour(), trigger.startTime.minute());
    const bool limited = trigger.hasEndDate() && trigger.endDate.isValid();
    const auto keep = [&](QDate day) {
        const QDateTime run = firstLocalOccurrence(day, start, zone);
        if (run >= from && run < to)
            runs.append(run);
    };
    if (trigger.type == TriggerType::Once) {
        if (!limited || trigger.beginDate <= trigger.endDate)
            keep(trigger.beginDate);
        return runs;
    }
    if (trigger.type != TriggerType::Daily && trigger.type != TriggerType::Weekly)
        return runs;
    const int mask = trigger.type == TriggerType::Weekly ? trigger.daysOfWeek & 0x7f : 0x7f;
    if (mask == 0)
        return runs;
    // A run is at most a day's offset change away from its local date: a day either side covers
    // every run that can start in the horizon.
    QDate last = to.toTimeZone(zone).date().addDays(1);
    if (limited)
        last = std::min(last, trigger.endDate);
    for (QDate day = std::max(from.toTimeZone(zone).date().addDays(-1), trigger.beginDate); day <= last;
         day = day.addDays(1)) {
        if (mask & dayBit(day))
            keep(day);
    }
    return runs;
}

namespace {

// Runs of every recording, sorted by start (then by name, so that ties come out in name order).
std::vector<Run> sortedRuns(const QList<ClashRecording> &recordings, const QDateTime &from, const QDateTime &to,
                            const QTimeZone &zone)
{
    std::vector<Run> runs;
    for (int i = 0; i < recordings.size(); ++i) {
        const int minutes = recordings.at(i).trigger.duration;
        if (minutes <= 0)
            continue; // a run of no length meets nothing
        for (const QDateTime &at : runsBetween(recordings.at(i).trigger, from, to, zone)) {
            const qint64 start = minuteOf(at);
            runs.push_back(Run{start, start + minutes, i, at});
        }
    }
    std::sort(runs.begin(), runs.end(), [&](const Run &a, const Run &b) {
        if (a.start != b.start)
            return a.start < b.start;
        return recordings.at(a.recording).name < recordings.at(b.recording).name;
    });
    return runs;
}

// The sweep: calls found for every two overlapping runs of different recordings, the earlier one
// first.
void sweep(const std::vector<Run> &runs, const std::function<void(const Run &, const Run &)> &found)
{
    std::vector<const Run *> going; // runs begun and not yet over
    for (const Run &run : runs) {
        std::erase_if(going, [&](const Run *r) { return r->end <= run.start; });
        for (const Run *earlier : going)
            if (earlier->recording != run.recording)
                found(*earlier, run);
        going.push_back(&run);
    }
}

Clash clashOf(const Run &a, const Run &b)
{
    return Clash{a.recording, b.recording, a.at, b.at, int(std::min(a.end, b.end) - std::max(a.start, b.start))};
}

} // namespace

QList<Clash> findClashes(const QList<ClashRecording> &recordings, const QDateTime &from, const QDateTime &to,
                         const QTimeZone &zone)
{
    QList<Clash> clashes;
    sweep(sortedRuns(recordings, from, to, zone), [&](const Run &a, const Run &b) { clashes.append(clashOf(a, b)); });
    std::stable_sort(clashes.begin(), clashes.end(), [&](const Clash &a, const Clash &b) {
        if (a.firstStart != b.firstStart)
            return a.firstStart < b.firstStart;
        if (recordings.at(a.first).name != recordings.at(b.first).name)
            return recordings.at(a.first).name < recordings.at(b.first).name;
        if (a.secondStart != b.secondStart)
            return a.secondStart < b.secondStart;
        return recordings.at(a.second).name < recordings.at(b.second).name;
    });
    return clashes;
}

QList<Clash> clashesOf(int subject, const QList<ClashRecording> &recordings, const QDateTime &from,
                       const QDateTime &to, const QTimeZone &zone)
{
    QList<Clash> clashes;
    sweep(sortedRuns(recordings, from, to, zone), [&](const Run &a, const Run &b) {
        if (a.recording == subject || b.recording == subject)
            clashes.append(clashOf(a, b));
    });
    const auto ownStart = [subject](const Clash &c) { return c.first == subject ? c.firstStart : c.secondStart; };
    std::stable_sort(clashes.begin(), clashes.end(),
                     [&](const Clash &a, const Clash &b) { return ownStart(a) < ownStart(b); });
    return clashes;
}

QList<ClashRecording> clashRecordings(TaskScheduler &scheduler)
{
    QList<ClashRecording> recordings;
    scheduler.refresh();
    for (int i = 1; i <= scheduler.count(); ++i) {
        try {
            const Task task = scheduler.item(i);
            if (!isRecordingMarker(task.markerText()) || isReminder(task.parameters()) || task.triggers().count() == 0)
                continue;
            recordings.append(ClashRecording{task.name(), titleOf(task.name(), task.markerText()),
                                             task.triggers().item(1)});
        } catch (const PlatformError &) {
            // a task that cannot be read is no recording anyone can compare with
        }
    }
    return recordings;
}

QHash<QString, QList<QDateTime>> clashingRuns(const QList<ClashRecording> &recordings, const QList<Clash> &clashes)
{
    QHash<QString, QList<QDateTime>> runs;
    for (const Clash &c : clashes) {
        runs[recordings.at(c.first).name].append(c.firstStart);
        runs[recordings.at(c.second).name].append(c.secondStart);
    }
    for (QList<QDateTime> &starts : runs) {
        std::sort(starts.begin(), starts.end());
        starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    }
    return runs;
}

QString clashDatesText(const QList<QDateTime> &starts, const QTimeZone &zone)
{
    if (starts.isEmpty())
        return {};
    constexpr int shown = 5;
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    QStringList dates;
    for (const QDateTime &start : starts.mid(0, shown))
        dates << english.toString(start.toTimeZone(zone), QStringLiteral("ddd d MMM HH:mm"));
    QString text = QStringLiteral("Clashes ahead: ") + dates.join(QStringLiteral(", "));
    if (starts.size() > shown)
        text += QStringLiteral(" and %1 more").arg(starts.size() - shown);
    return text;
}

std::optional<QString> clashQuestion(TaskScheduler &scheduler, const Trigger &trigger, const QString &replacing,
                                     const QDateTime &now, int weeks, const QTimeZone &zone)
{
    QList<ClashRecording> recordings = clashRecordings(scheduler);
    recordings.removeIf([&](const ClashRecording &r) { return r.name.compare(replacing, Qt::CaseInsensitive) == 0; });
    recordings.append(ClashRecording{QString(), QString(), trigger});
    const int subject = int(recordings.size() - 1);
    const QList<Clash> clashes = clashesOf(subject, recordings, now, now.addDays(7 * qint64(weeks)), zone);
    if (clashes.isEmpty())
        return std::nullopt;
    const Clash &c = clashes.first();
    const int other = c.first == subject ? c.second : c.first;
    const QDateTime at = (c.first == subject ? c.secondStart : c.firstStart).toTimeZone(zone);
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    return QStringLiteral("This recording overlaps %1 on %2 at %3. Schedule it anyway?")
        .arg(recordings.at(other).title, english.toString(at.date(), QStringLiteral("ddd d MMM yyyy")),
             english.toString(at.time(), QStringLiteral("HH:mm")));
}

} // namespace qvpvr::recording
