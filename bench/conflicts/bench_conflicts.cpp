// Prints, for 1,000 and 10,000 recording tasks, the median time of TimeConflict (the overlap check
// the Schedule button runs) for a recording that overlaps none of them, so that every task is
// compared, beside the task component's own walk of the same store (refresh, then every task's
// marker, next run and trigger 1). The check should cost no more than that walk.
#include "clock.h"
#include "localtaskstore.h"
#include "options.h"
#include "recordingtask.h"
#include "schedulechecks.h"
#include "taskscheduler.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

using namespace qvpvr;

namespace {

constexpr int kRounds = 9;

class BenchClock : public Clock
{
public:
    QDateTime now() const override { return QDateTime(QDate(2026, 12, 4), QTime(12, 0)); }
};

void fillStore(TaskScheduler &scheduler, int count)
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

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.at(v.size() / 2);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const auto clock = std::make_shared<BenchClock>();
    // A year ahead: after every one-time task, and no recurring task's next run is that far.
    const QDateTime start(QDate(2027, 12, 4), QTime(20, 0));
    std::printf("   tasks   TimeConflict med ms   walk med ms   ratio\n");
    for (int count : {1000, 10000}) {
        QTemporaryDir dir;
        const auto store = std::make_shared<LocalTaskStore>(dir.path());
        {
            TaskScheduler scheduler(store, clock);
            fillStore(scheduler, count);
        }
        QList<double> check;
        QList<double> walk;
        qint64 checksum = 0;
        for (int round = 0; round < kRounds; ++round) {
            TaskScheduler forCheck(store, clock);
            QElapsedTimer t;
            t.start();
            if (recording::TimeConflict(forCheck, start, 30))
                std::fprintf(stderr, "unexpected overlap\n");
            check.append(t.nsecsElapsed() / 1e6);

            TaskScheduler forWalk(store, clock);
            t.restart();
            forWalk.refresh();
            for (int i = 1; i <= forWalk.count(); ++i) {
                const Task task = forWalk.item(i);
                checksum += task.markerText().size() + task.triggers().item(1).duration;
                if (const std::optional<QDateTime> next = task.nextRunTime())
                    checksum += next->time().minute();
            }
            walk.append(t.nsecsElapsed() / 1e6);
        }
        const double c = median(check);
        const double w = median(walk);
        std::printf("  %6d   %19.1f   %11.1f   %5.2f\n", count, c, w, c / w);
    }
    return 0;
}
