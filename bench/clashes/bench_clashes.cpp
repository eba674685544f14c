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
        QTemporaryDir dir;
        const auto store = std::make_shared<LocalTaskStore>(dir.path());
        {
            TaskScheduler scheduler(store, clock);
            bench::fillRecordingStore(scheduler, count);
        }
        QList<double> check;
        QList<double> walk;
        qint64 checksum = 0;
        for (int round = 0; round < kRounds; ++round) {
            TaskScheduler forCheck(store, clock);
            QElapsedTimer t;
            t.start();
            checksum += recording::clashQuestion(forCheck, daily, QString(), now, 8).value_or(QString()).size();
            check.append(t.nsecsElapsed() / 1e6);

            TaskScheduler forWalk(store, clock);
            t.restart();
            checksum += bench::walkStore(forWalk);
            walk.append(t.nsecsElapsed() / 1e6);
        }
        const double c = bench::median(check);
        const double w = bench::median(walk);
        std::printf("  %6d   %16.1f   %11.1f   %5.2f\n", count, c, w, c / w);
    }
    return 0;
}
