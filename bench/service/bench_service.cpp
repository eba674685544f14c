// Figures of the task service, measured on the real qvtaskd and qvtasks in a temporary store:
//   lateness  how long after its minute a due run starts, with 1, 10,000 and 100,000 tasks, three
//             samples each (real minute boundaries: the service's own clock, not a set one), beside
//             a bare wall-clock timer that forks the same recorder at the same minute (goal: under
//             50 ms at any store size)
//   spread    500 runs due in the same minute in a store of 10,000 tasks: from the first start to
//             the last (goal: under 1 s)
//   change    CPU the service spends on one changed task file in a store of 10,000 tasks, each
//             change measured alone
//   run       CPU the service spends on one run from its start to its end, beside the CPU of
//             reading the whole store once
//   create    wall time of one qvtasks create with 10,000 tasks in the store, beside an empty one
// Usage: bench_service [lateness] [spread] [change] [run] [create]   (all when none is named)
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
#include <spawn.h>
#include <sys/timerfd.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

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

// A bare wall-clock timer that forks the recorder at the same moments as the service: what the
// kernel and the recorder's start cost by themselves. Runs in a thread of the benchmark.
void bareTimer(QList<QDateTime> moments, QByteArray recorder, QByteArray home)
{
    const int fd = ::timerfd_create(CLOCK_REALTIME, TFD_CLOEXEC);
    for (const QDateTime &moment : std::as_const(moments)) {
        const qint64 ms = moment.toMSecsSinceEpoch();
        itimerspec spec{};
        spec.it_value.tv_sec = time_t(ms / 1000);
        spec.it_value.tv_nsec = long(ms % 1000) * 1000000;
        ::timerfd_settime(fd, TFD_TIMER_ABSTIME, &spec, nullptr);
        quint64 expirations = 0;
        if (::read(fd, &expirations, sizeof expirations) < 0)
            break;
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::setenv("QVPVR_HOME", home.constData(), 1);
            ::setenv("STAMP", "bare", 1);
            ::execl(recorder.constData(), recorder.constData(), static_cast<char *>(nullptr));
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
    ::close(fd);
}

QList<qint64> stamps(const QString &file)
{
    QFile f(file);
    QList<qint64> out;
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray &line : f.readAll().split('\n'))
            if (!line.trimmed().isEmpty())
                out.append(line.trimmed().toLongLong());
    std::sort(out.begin(), out.end());
    return out;
}

// The recorder: bench_stamp appends the nanosecond it started at, to "service" or, from the bare
// timer, to "bare".
QString writeRecorder(const QString &)
{
    return binary("bench_stamp");
}

void lateness(int samples)
{
    std::printf("lateness of a due run after its minute (the recorder's first instruction), %d samples\n", samples);
    std::printf("%8s %24s %24s\n", "tasks", "service min/med/max ms", "bare timer min/med/max ms");
    for (int size : {1, 10000, 100000}) {
        QTemporaryDir home;
        const QString store = QDir(home.path()).filePath(QStringLiteral("tasks"));
        const QString recorder = writeRecorder(home.path());
        fill(store, size - 1);
        // Minutes that leave the service time to read the store first; one task a minute.
        const QDateTime now = QDateTime::currentDateTime();
        QDateTime first(now.date(), QTime(now.time().hour(), now.time().minute()));
        first = first.addSecs(60);
        if (now.secsTo(first) < 10 + size / 10000)
            first = first.addSecs(60);
        QList<QDateTime> moments;
        for (int i = 0; i < samples; ++i) {
            const QDateTime due = first.addSecs(60 * i);
            moments.append(due);
            TaskDefinition d = definition(QStringLiteral("Due %1").arg(i), recorder, due);
            d.triggers.item(1).type = TriggerType::Once;
            d.triggers.item(1).flags = 0;
            LocalTaskStore(store).write(LocalTaskStore::safeKey(d.name), d, std::nullopt);
        }
        Service service;
        if (!service.start(store))
            qFatal("qvtaskd did not start");
        std::thread bare(bareTimer, moments, QFile::encodeName(recorder), QFile::encodeName(home.path()));
        const QString serviceStamps = QDir(home.path()).filePath(QStringLiteral("service"));
        QElapsedTimer waited;
        waited.start();
        while (stamps(serviceStamps).size() < samples && waited.elapsed() < (samples + 3) * 60000)
            QThread::msleep(200);
        bare.join();
        const auto late = [&](const QString &file) {
            QList<double> ms;
            const QList<qint64> started = stamps(file);
            for (qsizetype i = 0; i < started.size() && i < moments.size(); ++i)
                ms.append((started.at(i) - moments.at(i).toMSecsSinceEpoch() * 1000000) / 1e6);
            std::sort(ms.begin(), ms.end());
            return ms.isEmpty() ? QStringLiteral("no run started")
                                : QStringLiteral("%1 / %2 / %3")
                                      .arg(ms.first(), 0, 'f', 1)
                                      .arg(ms.at(ms.size() / 2), 0, 'f', 1)
                                      .arg(ms.last(), 0, 'f', 1);
        };
        std::printf("%8d %24s %24s\n", size, qPrintable(late(serviceStamps)),
                    qPrintable(late(QDir(home.path()).filePath(QStringLiteral("bare")))));
        std::fflush(stdout);
    }
    std::printf("goal: the service under 50 ms at any store size\n");
}

void spread()
{
    constexpr int kSize = 10000, kDue = 500;
    QTemporaryDir home;
    const QString store = QDir(home.path()).filePath(QStringLiteral("tasks"));
    const QString recorder = writeRecorder(home.path());
    fill(store, kSize - kDue);
    const QDateTime now = QDateTime::currentDateTime();
    QDateTime due(now.date(), QTime(now.time().hour(), now.time().minute()));
    due = due.addSecs(now.time().second() < 40 ? 60 : 120);
    LocalTaskStore s(store);
    for (int i = 0; i < kDue; ++i) {
        TaskDefinition d = definition(QStringLiteral("Due %1").arg(i, 3, 10, QChar(u'0')), recorder, due);
        d.triggers.item(1).type = TriggerType::Once;
        d.triggers.item(1).flags = 0;
        s.write(LocalTaskStore::safeKey(d.name), d, std::nullopt);
    }
    Service service;
    if (!service.start(store))
        qFatal("qvtaskd did not start");
    const QString file = QDir(home.path()).filePath(QStringLiteral("service"));
    QElapsedTimer waited;
    waited.start();
    while (stamps(file).size() < kDue && waited.elapsed() < 240000)
        QThread::msleep(200);
    const QList<qint64> started = stamps(file);
    if (started.isEmpty()) {
        std::printf("%d runs due in one minute: none started\n", kDue);
        return;
    }
    std::printf("%d runs due in one minute, %d tasks: %lld started, first %.1f ms after the minute, last %.1f ms "
                "after the first (goal: under 1000 ms)\n",
                kDue, kSize, qint64(started.size()), (started.first() - due.toMSecsSinceEpoch() * 1000000) / 1e6,
                (started.last() - started.first()) / 1e6);

    // What the machine itself needs: the same program spawned 500 times at once by a bare loop.
    const QByteArray program = QFile::encodeName(recorder);
    const QByteArray homeVariable = "QVPVR_HOME=" + QFile::encodeName(home.path());
    char stampVariable[] = "STAMP=bare";
    char *environment[] = {const_cast<char *>(homeVariable.constData()), stampVariable, nullptr};
    char *arguments[] = {const_cast<char *>(program.constData()), nullptr};
    const qint64 from = QDateTime::currentMSecsSinceEpoch();
    QList<pid_t> pids;
    for (int i = 0; i < kDue; ++i) {
        pid_t pid = 0;
        if (::posix_spawn(&pid, program.constData(), nullptr, nullptr, arguments, environment) == 0)
            pids.append(pid);
    }
    for (pid_t pid : std::as_const(pids)) {
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
    const QList<qint64> bare = stamps(QDir(home.path()).filePath(QStringLiteral("bare")));
    if (!bare.isEmpty())
        std::printf("  beside it, a bare loop spawning the same program %d times: first %.1f ms after the loop began, "
                    "last %.1f ms after the first\n",
                    kDue, (bare.first() - from * 1000000) / 1e6, (bare.last() - bare.first()) / 1e6);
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
    // Each change alone: the service has settled before it and after it.
    QList<double> samples;
    qint64 before = loaded;
    for (int i = 0; i < kChanges; ++i) {
        const QString loadedRevision = d.revision;
        d.revision = QStringLiteral("change %1").arg(i);
        s.write(LocalTaskStore::safeKey(name), d, loadedRevision);
        const qint64 after = settledCpu(pid);
        samples.append((after - before) / 1e6);
        before = after;
    }
    std::sort(samples.begin(), samples.end());
    std::printf("CPU for one changed task file, %d tasks, %d changes each alone: min %.2f, median %.2f, max %.2f ms "
                "(starting up with them: %.1f ms)\n",
                kSize, kChanges, samples.first(), samples.at(samples.size() / 2), samples.last(), loaded / 1e6);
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
        what = {QStringLiteral("lateness"), QStringLiteral("spread"), QStringLiteral("change"), QStringLiteral("run"),
                QStringLiteral("create")};
    if (what.contains(QStringLiteral("change")))
        change();
    if (what.contains(QStringLiteral("run")))
        run();
    if (what.contains(QStringLiteral("create")))
        create();
    if (what.contains(QStringLiteral("spread")))
        spread();
    if (what.contains(QStringLiteral("lateness")))
        lateness(3);
    return 0;
}
