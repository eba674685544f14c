// Prints, for 1,000 and 10,000 recording tasks, the median time of TimeConflict (the overlap check
// the Schedule button runs) for a recording that overlaps none of them, so that every task is
// compared, beside the task component's own walk of the same store (refresh, then every task's
// marker, next run and trigger 1). The check should cost no more than that walk.
#include "benchservices.h"
#include "clock.h"
#include "localtaskstore.h"
#include "options.h"
#include "recordingstore.h"
#include "recordingtask.h"
#include "schedulechecks.h"
#include "taskscheduler.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

using namespace qvpvr;
using bench::BenchClock;

namespace {

constexpr int kRounds = 9;

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const auto clock = std::make_shared<BenchClock>();
    // A year ahead: after every one-time task, and no recurring task's next run is that far.
    const QDateTime start(QDate(2027, 12, 4), QTime(20, 0));
    std::printf("   tasks   TimeConflict med ms   walk med ms   ratio\n");
    for (int count : {1000, 10000}) {
        const auto [c, w] = bench::timeAgainstWalk(count, kRounds, clock, [&](TaskScheduler &scheduler) {
            if (recording::TimeConflict(scheduler, start, 30))
                std::fprintf(stderr, "unexpected overlap\n");
        });
        std::printf("  %6d   %19.1f   %11.1f   %5.2f\n", count, c, w, c / w);
    }
    return 0;
}
