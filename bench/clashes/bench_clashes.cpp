// Prints, for 1,000 and 10,000 recording tasks, the median time of the creator's check over every
// run (clashQuestion: the store read, every recording's runs over eight weeks, a new daily
// recording's runs against them) beside the task component's own walk of the same store (refresh,
// then every task's marker, next run and trigger 1). Goal: within 3x of the walk. Reports only.
#include "benchservices.h"
#include "clashes.h"
#include "clock.h"
#include "localtaskstore.h"
#include "options.h"
#include "recordingstore.h"
#include "taskscheduler.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

using namespace qvpvr;
using bench::BenchClock;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const auto clock = std::make_shared<BenchClock>();
    const QDateTime now(QDate(2026, 12, 4), QTime(12, 0));
    Trigger daily;
    daily.type = TriggerType::Daily;
    daily.beginDate = now.date();
    daily.startTime = QTime(20, 0);
    daily.duration = 30;
    constexpr int kRounds = 7;
    std::printf("   tasks   every run med ms   walk med ms   ratio (goal: within 3x)\n");
    for (int count : {1000, 10000}) {
        const auto [c, w] = bench::timeAgainstWalk(count, kRounds, clock, [&](TaskScheduler &scheduler) {
            if (recording::clashQuestion(scheduler, daily, QString(), now, 8).value_or(QString()).isEmpty())
                std::fprintf(stderr, "no clash found\n");
        });
        std::printf("  %6d   %16.1f   %11.1f   %5.2f\n", count, c, w, c / w);
    }
    return 0;
}
