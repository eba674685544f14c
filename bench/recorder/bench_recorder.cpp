// CPU use of a recording: qvsched records the test picture (the test backend: ffmpeg encodes
// 720x576 at 25 frames a second to MPEG-2, as for a card that delivers raw frames) for a given
// length, and the CPU time it and its encoder used is set against the wall time. A recording must
// not starve the machine it runs on.
// Usage: bench_recorder [seconds]   (60 when not given)
// CPU comes from getrusage of the waited-for children: qvsched and the encoder it waited for.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <cstdio>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

double seconds(const timeval &t)
{
    return double(t.tv_sec) + double(t.tv_usec) / 1e6;
}

double cpuOfChildren()
{
    rusage r{};
    ::getrusage(RUSAGE_CHILDREN, &r);
    return seconds(r.ru_utime) + seconds(r.ru_stime);
}

// The process's own CPU seconds (without its children), from /proc; -1 once it is gone.
double ownCpu(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(::sysconf(_SC_CLK_TCK));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int length = argc > 1 ? QByteArray(argv[1]).toInt() : 60;
    if (length <= 0) {
        std::fprintf(stderr, "usage: bench_recorder [seconds]\n");
        return 2;
    }
    QTemporaryDir home;
    if (!home.isValid() || !QDir(home.path()).mkdir(QStringLiteral("library")))
        return 1;
    const QString library = home.filePath(QStringLiteral("library"));
    QFile ini(home.filePath(QStringLiteral("qvsched.ini")));
    if (!ini.open(QIODevice::WriteOnly))
        return 1;
    ini.write("[Options]\nlibpath=" + QFile::encodeName(library) + "\n[Recorder]\nBackend=test\n");
    ini.close();

    const QString name = QStringLiteral("Bench_1204_2026_1830_0001QV.mpg");
    const QByteArray program = QFile::encodeName(QCoreApplication::applicationDirPath() + QStringLiteral("/qvsched"));
    QList<QByteArray> env;
    for (char **e = environ; *e; ++e)
        if (!QByteArray(*e).startsWith("QVPVR_"))
            env.append(*e);
    env.append("QVPVR_HOME=" + QFile::encodeName(home.path()));
    env.append("QVPVR_PARAMETERS= -c12 -ntod -nss -qdef -startr:" + name.toUtf8() + " -limit:" + QByteArray::number(length));
    std::vector<char *> envp;
    for (QByteArray &e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    char *args[] = {const_cast<char *>(program.constData()), nullptr};

    std::printf("recording %d s of the test picture with %s\n", length, program.constData());
    std::fflush(stdout);
    const double cpuBefore = cpuOfChildren();
    QElapsedTimer wall;
    wall.start();
    pid_t pid = 0;
    if (::posix_spawn(&pid, program.constData(), nullptr, nullptr, args, envp.data()) != 0) {
        std::perror("posix_spawn");
        return 1;
    }
    double launcherCpu = 0;
    int status = 0;
    for (;;) {
        const double own = ownCpu(pid);
        if (own >= 0)
            launcherCpu = own;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid)
            break;
        if (done < 0 && errno != EINTR) {
            std::perror("waitpid");
            return 1;
        }
        ::usleep(200000);
    }
    const double wallSeconds = double(wall.elapsed()) / 1000.0;
    const double cpu = cpuOfChildren() - cpuBefore;
    const qint64 bytes = QFileInfo(QDir(library).filePath(name)).size();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "qvsched did not record (exit status %d)\n", status);
        return 1;
    }
    std::printf("wall %.1f s, CPU %.2f s (qvsched itself about %.2f s, the encoder the rest)\n", wallSeconds, cpu, launcherCpu);
    std::printf("CPU share of one core: %.1f %%\n", 100.0 * cpu / wallSeconds);
    std::printf("file %.1f MB, %.2f Mbit/s\n", double(bytes) / 1e6, double(bytes) * 8 / 1e6 / wallSeconds);
    return 0;
}
