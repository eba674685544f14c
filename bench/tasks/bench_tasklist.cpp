// Prints, for 1,000 and 10,000 recording tasks, how long a list walk takes and how long cat takes
// to read the same files. The walk is what every list refresh does; it should stay within a small
// multiple of the bare file reads.
#include "clock.h"
#include "recordingstore.h"
#include "localtaskstore.h"
#include "options.h"
#include "recordingtask.h"
#include "taskscheduler.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

using namespace qvpvr;

namespace {

constexpr int kRounds = 7;


// Milliseconds of one walk; the checksum keeps the reads from being optimised away.
double walk(TaskScheduler &scheduler, qint64 &checksum)
{
    QElapsedTimer timer;
    timer.start();
    scheduler.refresh();
    for (int i = 1; i <= scheduler.count(); ++i) {
        const Task task = scheduler.item(i);
        checksum += task.name().size() + task.markerText().size() + task.parameters().size();
        if (const std::optional<QDateTime> next = task.nextRunTime())
            checksum += next->time().minute();
        checksum += task.triggers().item(1).duration;
    }
    return timer.nsecsElapsed() / 1e6;
}

double catFiles(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, {QStringLiteral("*.task")}, QDir::Files);
    while (it.hasNext())
        files << it.next();
    QProcess cat;
    cat.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    cat.start(QStringLiteral("cat"), files);
    cat.waitForFinished(-1);
    return timer.nsecsElapsed() / 1e6;
}


} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    auto clock = std::make_shared<SystemClock>();
    std::printf("%8s %14s %14s %14s %8s\n", "tasks", "walk min ms", "walk med ms", "cat med ms", "ratio");
    for (int count : {1000, 10000}) {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("tasks"));
        TaskScheduler scheduler(std::make_shared<LocalTaskStore>(folder), clock);
        bench::fillRecordingStore(scheduler, count);

        qint64 checksum = 0;
        QList<double> walks, cats;
        walk(scheduler, checksum); // warms the page cache for both
        catFiles(folder);
        for (int round = 0; round < kRounds; ++round) {
            walks << walk(scheduler, checksum);
            cats << catFiles(folder);
        }
        const double walkMedian = bench::median(walks);
        const double catMedian = bench::median(cats);
        std::printf("%8d %14.1f %14.1f %14.1f %8.2f\n", count, *std::min_element(walks.begin(), walks.end()),
                    walkMedian, catMedian, walkMedian / catMedian);
        if (checksum == 42)
            std::puts("");
    }
    return 0;
}
