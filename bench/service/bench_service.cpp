// Figures of the task service, measured on the real qvtaskd and qvtasks in a temporary store:
//   lateness  how long after its minute a due run starts, with 1, 10,000 and 100,000 tasks
//             (each figure waits for a real minute boundary: the service's own clock, not a set one)
//   change    CPU the service spends on one changed task file in a store of 10,000 tasks
//   run       CPU the service spends on one run from its start to its end, beside the CPU of
//             reading the whole store once
//   create    wall time of one qvtasks create with 10,000 tasks in the store, beside an empty one
// Usage: bench_service [lateness] [change] [run] [create]   (all when none is named)
// CPU is read from /proc/PID/schedstat (nanoseconds on a processor).
#include "localtaskstore.h"
#include "taskfile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>

using namespace qvpvr;

namespace {

QString binary(const char *name)
{
    return QCoreApplication::applicationDirPath() + u'/' + QLatin1String(name);
}

TaskDefinition definition(const QString &name, const QString &application, const QDateTime &start)
{
    TaskDefinition d;
    d.name = name;
    d.application = application;
    d.parameters = QStringLiteral(" -c12 -ntod -nss -qdef -startr:%1.mpg -limit:3600").arg(name);
    d.markerText = QStringLiteral("HCW Scheduler PVRFile");
    d.flags = 0x3002;
    d.account = QStringLiteral("ann");
    d.revision = QStringLiteral("r-") + name;
    Trigger &t = d.triggers.create();
    t.type = TriggerType::Weekly;
    t.daysOfWeek = 1 << (start.date().dayOfWeek() % 7);
    t.beginDate = start.date();
    t.startTime = QTime(start.time().hour(), start.time().minute());
    t.duration = 60;
    t.flags = TriggerFlags::KillAtDurationEnd;
    return d;
}

// Filler tasks, all due a year from now, written straight to the folder: no sync per file, the
// benchmark is not about writing them.
void fill(const QString &store, int count)
{
    QDir().mkpath(store);
    QFile::setPermissions(store, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QDateTime later = QDateTime::currentDateTime().addYears(1);
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("Show %1_1204_2027_1830_0060QV").arg(i, 6, 10, QChar(u'0'));
        QFile file(QDir(store).filePath(LocalTaskStore::safeKey(name) + QStringLiteral(".task")));
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(file.fileName()));
        file.write(taskfile::writeDefinition(definition(name, QStringLiteral("/bin/true"), later.addSecs(i * 60))));
        file.close();
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
}

qint64 cpuNs(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/schedstat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    return f.readAll().split(' ').value(0).toLongLong();
}

// Waits until the process has used no CPU for a while: it has done what it was given.
qint64 settledCpu(qint64 pid)
{
    qint64 last = cpuNs(pid);
    for (int quiet = 0; quiet < 3;) {
        QThread::msleep(100);
        const qint64 now = cpuNs(pid);
        quiet = now == last ? quiet + 1 : 0;
        last = now;
    }
    return last;
}

struct Service
{
    QProcess process;
    bool start(const QString &store)
    {
        process.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        process.start(binary("qvtaskd"), {QStringLiteral("--store"), store});
        if (!process.waitForStarted(30000))
            return false;
        QByteArray log;
        QElapsedTimer waited;
        waited.start();
        while (!log.contains("watching") && waited.elapsed() < 600000) {
            process.waitForReadyRead(1000);
            log += process.readAllStandardError();
        }
        return log.contains("watching");
    }
    ~Service()
    {
        process.terminate();
        process.waitForFinished(30000);
    }
};

void lateness()
{
    std::printf("lateness of a due run after its minute (the recorder's first instruction)\n");
    for (int size : {1, 10000, 100000}) {
        QTemporaryDir home;
        const QString store = QDir(home.path()).filePath(QStringLiteral("tasks"));
        const QString stamp = QDir(home.path()).filePath(QStringLiteral("started"));
        const QString recorder = QDir(home.path()).filePath(QStringLiteral("rec.sh"));
        QFile script(recorder);
        script.open(QIODevice::WriteOnly);
        script.write("#!/bin/sh\ndate +%s%N > \"$QVPVR_HOME/started\"\n");
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        fill(store, size - 1);
        // The next minute that leaves the service time to read the store first.
        const QDateTime now = QDateTime::currentDateTime();
        QDateTime due(now.date(), QTime(now.time().hour(), now.time().minute()));
        due = due.addSecs(60);
        if (now.secsTo(due) < 10 + size / 10000)
            due = due.addSecs(60);
        LocalTaskStore(store).write(LocalTaskStore::safeKey(QStringLiteral("Due")),
                                    definition(QStringLiteral("Due"), recorder, due), std::nullopt);
        Service service;
        if (!service.start(store))
            qFatal("qvtaskd did not start");
        QElapsedTimer waited;
        waited.start();
        while (!QFile::exists(stamp) && waited.elapsed() < 180000)
            QThread::msleep(50);
        QThread::msleep(50);
        QFile f(stamp);
        if (!f.open(QIODevice::ReadOnly)) {
            std::printf("  %6d tasks: the run did not start\n", size);
            continue;
        }
        const qint64 startedNs = f.readAll().trimmed().toLongLong();
        const double lateMs = (startedNs - due.toMSecsSinceEpoch() * 1000000) / 1e6;
        std::printf("  %6d tasks: %7.1f ms\n", size, lateMs);
        std::fflush(stdout);
    }
}

void change()
{
    constexpr int kSize = 10000, kChanges = 20;
    QTemporaryDir home;
    const QString store = QDir(home.path()).filePath(QStringLiteral("tasks"));
    fill(store, kSize);
    Service service;
    if (!service.start(store))
        qFatal("qvtaskd did not start");
    const qint64 pid = service.process.processId();
    const qint64 loaded = settledCpu(pid);
    LocalTaskStore s(store);
    const QString name = QStringLiteral("Show 000042_1204_2027_1830_0060QV");
    TaskDefinition d = definition(name, QStringLiteral("/bin/true"), QDateTime::currentDateTime().addYears(1));
    for (int i = 0; i < kChanges; ++i) {
        const QString loaded = d.revision;
        d.revision = QStringLiteral("change %1").arg(i);
        s.write(LocalTaskStore::safeKey(name), d, loaded);
        QThread::msleep(20);
    }
    const qint64 after = settledCpu(pid);
    std::printf("CPU for one changed task file, %d tasks: %.2f ms (starting up with them: %.1f ms)\n", kSize,
                (after - loaded) / 1e6 / kChanges, loaded / 1e6);
}

void run()
{
    constexpr int kSize = 10000;
    QTemporaryDir home;
    const QString store = QDir(home.path()).filePath(QStringLiteral("tasks"));
    fill(store, kSize);
    Service service;
    if (!service.start(store))
        qFatal("qvtaskd did not start");
    const qint64 pid = service.process.processId();
    const qint64 loaded = settledCpu(pid);
    constexpr int kRuns = 10;
    const QString key = LocalTaskStore::safeKey(QStringLiteral("Show 000007_1204_2027_1830_0060QV"));
    for (int i = 0; i < kRuns; ++i) {
        QFile request(LocalTaskStore(store).runRequestPath(key));
        request.open(QIODevice::WriteOnly);
        request.close();
        settledCpu(pid);
    }
    const qint64 after = settledCpu(pid);
    std::printf("CPU for one run from start to end, %d tasks: %.2f ms (reading the whole store once: %.1f ms)\n", kSize,
                (after - loaded) / 1e6 / kRuns, loaded / 1e6);
}

double createMs(const QString &store, int rounds)
{
    QList<double> times;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer t;
        t.start();
        QProcess p;
        p.start(binary("qvtasks"), {QStringLiteral("--store"), store, QStringLiteral("create"), QStringLiteral("--name"),
                                    QStringLiteral("New %1").arg(i), QStringLiteral("--application"), QStringLiteral("/bin/true"),
                                    QStringLiteral("--start"), QStringLiteral("2030-01-01T08:00")});
        p.waitForFinished(60000);
        times.append(t.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times.at(times.size() / 2);
}

void create()
{
    QTemporaryDir empty;
    QTemporaryDir full;
    const QString emptyStore = QDir(empty.path()).filePath(QStringLiteral("tasks"));
    const QString fullStore = QDir(full.path()).filePath(QStringLiteral("tasks"));
    fill(fullStore, 10000);
    const double e = createMs(emptyStore, 15);
    const double f = createMs(fullStore, 15);
    std::printf("qvtasks create, median wall time: empty store %.1f ms, 10,000 tasks %.1f ms (%.2fx)\n", e, f, f / e);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList what = app.arguments().mid(1);
    if (what.isEmpty())
        what = {QStringLiteral("lateness"), QStringLiteral("change"), QStringLiteral("run"), QStringLiteral("create")};
    if (what.contains(QStringLiteral("change")))
        change();
    if (what.contains(QStringLiteral("run")))
        run();
    if (what.contains(QStringLiteral("create")))
        create();
    if (what.contains(QStringLiteral("lateness")))
        lateness();
    return 0;
}
