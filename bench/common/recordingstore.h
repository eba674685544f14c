#pragma once
// The store the benchmarks measure: recordings as the program writes them, of every kind (once,
// daily, weekly, with and without end dates and the WinTV-off minute), and the median of a run.
#include "options.h"
#include "recordingtask.h"
#include "taskscheduler.h"

#include "localtaskstore.h"

#include <QElapsedTimer>
#include <QList>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <utility>

namespace qvpvr::bench {

inline void fillRecordingStore(TaskScheduler &scheduler, int count)
{
    const recording::ComposeOptions paths{QStringLiteral("/opt/qvpvr/bin"), QStringLiteral("/usr/bin/wintv2k.exe")};
    for (int i = 0; i < count; ++i) {
        recording::RecordingTask r;
        r.title = QStringLiteral("Show %1").arg(i);
        r.channel = QString::number(1 + i % 60);
        r.startDate = QDate(2026, 12, 4).addDays(i % 90);
        r.startTime = QTime(i % 24, (i * 7) % 60);
        r.endDate = r.startDate.addDays(30);
        r.duration = 15 + i % 120;
        r.period = i % 3;
        r.weekDays = 1 << (i % 7);
        r.hasEndDate = i % 2;
        r.wintvOff = i % 5 == 0;
        const recording::ComposedTask c = recording::compose(r, defaultSlots(), paths);
        Task task = scheduler.create(c.name);
        recording::writeInto(task, c, QStringLiteral("ann"));
        task.save();
    }
}

// The task component's own walk of a store, the floor the checks are measured against: refresh,
// then every task's marker, trigger 1 and next run. Returns a sum of what it read, so that nothing
// is left out as unused.
inline qint64 walkStore(TaskScheduler &scheduler)
{
    qint64 checksum = 0;
    scheduler.refresh();
    for (int i = 1; i <= scheduler.count(); ++i) {
        const Task task = scheduler.item(i);
        checksum += task.markerText().size() + task.triggers().item(1).duration;
        if (const std::optional<QDateTime> next = task.nextRunTime())
            checksum += next->time().minute();
    }
    return checksum;
}

inline double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// Fills a store with count recordings, then times check (on a scheduler of its own over the store)
// and walkStore of the same store, rounds times each: the medians in milliseconds, check first.
inline std::pair<double, double> timeAgainstWalk(int count, int rounds, const std::shared_ptr<Clock> &clock,
                                                 const std::function<void(TaskScheduler &)> &check)
{
    QTemporaryDir dir;
    const auto store = std::make_shared<LocalTaskStore>(dir.path());
    {
        TaskScheduler scheduler(store, clock);
        fillRecordingStore(scheduler, count);
    }
    QList<double> checks;
    QList<double> walks;
    qint64 checksum = 0;
    for (int round = 0; round < rounds; ++round) {
        TaskScheduler forCheck(store, clock);
        QElapsedTimer t;
        t.start();
        check(forCheck);
        checks.append(t.nsecsElapsed() / 1e6);
        TaskScheduler forWalk(store, clock);
        t.restart();
        checksum += walkStore(forWalk);
        walks.append(t.nsecsElapsed() / 1e6);
    }
    if (checksum == -1)
        std::abort(); // never: keeps the walk's reading from being left out
    return {median(checks), median(walks)};
}

} // namespace qvpvr::bench
