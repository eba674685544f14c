// Prints, for 1,000 and 10,000 recording tasks, how long reading the store takes (the listing and
// every task file, read, checked and parsed: TaskStore::readAll) beside a plain C loop built here
// that lists the folder and opens, reads and closes the same files (goal: within 1.5x), and how
// long a whole list walk takes (the refresh, then name, marker, parameters, next run and trigger 1
// of every task), which every list refresh does.
#include "clock.h"
#include "recordingstore.h"
#include "localtaskstore.h"
#include "options.h"
#include "recordingtask.h"
#include "taskscheduler.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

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

// Milliseconds of reading the store once.
double readStore(const TaskStore &store, qint64 &checksum)
{
    QElapsedTimer timer;
    timer.start();
    const QList<StoredTask> tasks = store.readAll();
    for (const StoredTask &t : tasks)
        checksum += t.definition.name.size();
    return timer.nsecsElapsed() / 1e6;
}

// The disk's part of it in plain C: the folder listed, every task file opened, read and closed.
double cLoop(const QByteArray &folder, qint64 &checksum)
{
    QElapsedTimer timer;
    timer.start();
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return -1;
    char buffer[65536];
    while (const dirent *e = ::readdir(dir)) {
        const size_t length = std::strlen(e->d_name);
        if (length < 5 || std::strcmp(e->d_name + length - 5, ".task") != 0)
            continue;
        const int fd = ::openat(::dirfd(dir), e->d_name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            continue;
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        checksum += n;
        ::close(fd);
    }
    ::closedir(dir);
    return timer.nsecsElapsed() / 1e6;
}


} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    auto clock = std::make_shared<SystemClock>();
    std::printf("medians of %d rounds, each pair run back to back\n", kRounds);
    std::printf("%8s %14s %14s %10s %14s %10s\n", "tasks", "readAll ms", "C loop ms", "ratio", "list walk ms",
                "vs C loop");
    for (int count : {1000, 10000}) {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("tasks"));
        auto store = std::make_shared<LocalTaskStore>(folder);
        TaskScheduler scheduler(store, clock);
        bench::fillRecordingStore(scheduler, count);

        qint64 checksum = 0;
        QList<double> reads, loops, walks, ratios;
        const QByteArray encoded = QFile::encodeName(folder);
        walk(scheduler, checksum); // warms the page cache for all three
        cLoop(encoded, checksum);
        for (int round = 0; round < kRounds; ++round) {
            const double loop = cLoop(encoded, checksum);
            const double read = readStore(*store, checksum);
            loops << loop;
            reads << read;
            ratios << read / loop;
            walks << walk(scheduler, checksum);
        }
        const double loopMedian = bench::median(loops);
        std::printf("%8d %14.1f %14.1f %9.2fx %14.1f %9.2fx\n", count, bench::median(reads), loopMedian,
                    bench::median(ratios), bench::median(walks), bench::median(walks) / loopMedian);
        if (checksum == 42)
            std::puts("");
    }
    std::printf("goal: readAll within 1.5x of the C loop\n");
    return 0;
}
