#include "runprocess.h"

#include "error.h"
#include "processstarter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <QStandardPaths>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace qvpvr {

namespace {

int openPidfd(qint64 pid)
{
    return int(::syscall(SYS_pidfd_open, pid_t(pid), 0));
}

QByteArray readSmallFile(const char *path)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    char buffer[1024];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    return n > 0 ? QByteArray(buffer, n) : QByteArray();
}

QByteArray bootId()
{
    static const QByteArray id = readSmallFile("/proc/sys/kernel/random/boot_id").trimmed();
    return id;
}

QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Owns the C strings handed to posix_spawn.
struct CStrings
{
    std::vector<QByteArray> bytes;
    std::vector<char *> pointers() const
    {
        std::vector<char *> p;
        for (const QByteArray &b : bytes)
            p.push_back(const_cast<char *>(b.constData()));
        p.push_back(nullptr);
        return p;
    }
};

} // namespace

RunProcess::RunProcess(qint64 pid, int pidfd, bool isChild, QObject *parent)
    : QObject(parent), m_pid(pid), m_pidfd(pidfd), m_isChild(isChild)
{
    m_identity = identityOf(pid);
    m_notifier = new QSocketNotifier(m_pidfd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &RunProcess::onReadable);
}

RunProcess::~RunProcess()
{
    closeStartPipes();
    if (m_isChild && !m_ended) {
        int status = 0;
        ::waitpid(pid_t(m_pid), &status, WNOHANG); // reap it when it is done; never wait here
    }
    ::close(m_pidfd);
}

QString RunProcess::identityOf(qint64 pid)
{
    const QByteArray stat = readSmallFile(QByteArray("/proc/" + QByteArray::number(pid) + "/stat").constData());
    // The command name in brackets may hold blanks and brackets: count fields after the last ')'.
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0 || bootId().isEmpty())
        return QString();
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    // After the name come state (field 3) ... starttime (field 22).
    constexpr int kStartTimeIndex = 22 - 3;
    if (fields.size() <= kStartTimeIndex)
        return QString();
    return QString::fromLatin1(bootId() + ':' + fields.at(kStartTimeIndex));
}

namespace {

// What a made process that was never let go writes into its run log, with its process id
// (qvtaskd-run writes it).
constexpr char kNeverLetGo[] = "qvtaskd: the task service ended before run ";

// A descriptor moved to 10 or above, close-on-exec: out of the way of the numbers the run's first
// program is given.
int lifted(int fd)
{
    const int high = ::fcntl(fd, F_DUPFD_CLOEXEC, 10);
    ::close(fd);
    return high;
}

} // namespace

QString RunProcess::holderProgram()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("qvtaskd-run"));
}

RunProcess *RunProcess::make(const SpawnRequest &request, QObject *parent)
{
    QString program = request.application;
    if (!program.contains(u'/')) {
        program = QStandardPaths::findExecutable(program);
        if (program.isEmpty())
            throw PlatformError(errorText(ENOENT));
    }
    const QByteArray holder = QFile::encodeName(holderProgram());
    CStrings argv;
    argv.bytes.push_back(holder);
    argv.bytes.push_back(request.runLog.isEmpty() ? QByteArray("nolog") : QByteArray("log"));
    argv.bytes.push_back(QFile::encodeName(program));
    argv.bytes.push_back(QFile::encodeName(request.application));
    for (const QString &a : splitWindowsCommandLine(request.parameters))
        argv.bytes.push_back(a.toLocal8Bit());
    CStrings envp;
    for (char **e = environ; *e; ++e) {
        const QByteArrayView entry(*e);
        if (!entry.startsWith("QVPVR_PARAMETERS=") && !entry.startsWith("QVPVR_HOME="))
            envp.bytes.push_back(QByteArray(*e));
    }
    envp.bytes.push_back("QVPVR_PARAMETERS=" + request.parameters.toLocal8Bit());
    if (!request.home.isEmpty())
        envp.bytes.push_back("QVPVR_HOME=" + QFile::encodeName(request.home));
    const std::vector<char *> args = argv.pointers();
    const std::vector<char *> env = envp.pointers();
    const QByteArray log = QFile::encodeName(request.runLog);
    const QByteArray workingFolder = QFile::encodeName(QDir::homePath());

    int go[2];
    int report[2];
    if (::pipe2(go, O_CLOEXEC) != 0)
        throw PlatformError(errorText(errno));
    if (::pipe2(report, O_CLOEXEC) != 0) {
        const int error = errno;
        ::close(go[0]);
        ::close(go[1]);
        throw PlatformError(errorText(error));
    }
    for (int *fd : {&go[0], &go[1], &report[0], &report[1]})
        *fd = lifted(*fd);
    if (go[0] < 0 || go[1] < 0 || report[0] < 0 || report[1] < 0) {
        const int error = EMFILE;
        for (int fd : {go[0], go[1], report[0], report[1]})
            if (fd >= 0)
                ::close(fd);
        throw PlatformError(errorText(error));
    }

    // posix_spawn, not fork: the service's memory is neither copied nor shared copy-on-write by
    // hundreds of waiting runs. The run gets a session of its own (its processes are ended as a
    // group, and take no signal meant for the service's terminal), default signal handling, no
    // standard input, its log as standard output and error, and only its two pipes besides.
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawnattr_init(&attributes);
    ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (!log.isEmpty()) {
        ::posix_spawn_file_actions_addopen(&actions, 1, log.constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        ::posix_spawn_file_actions_adddup2(&actions, 1, 2);
    }
    ::posix_spawn_file_actions_adddup2(&actions, go[0], 3);
    ::posix_spawn_file_actions_adddup2(&actions, report[1], 4);
    ::posix_spawn_file_actions_addclosefrom_np(&actions, 5);
    ::posix_spawn_file_actions_addchdir_np(&actions, workingFolder.constData());
    sigset_t none;
    sigemptyset(&none);
    sigset_t standard;
    sigemptyset(&standard);
    for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGPIPE, SIGCHLD})
        sigaddset(&standard, signal);
    ::posix_spawnattr_setsigmask(&attributes, &none);
    ::posix_spawnattr_setsigdefault(&attributes, &standard);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, holder.constData(), &actions, &attributes, args.data(), env.data());
    ::posix_spawn_file_actions_destroy(&actions);
    ::posix_spawnattr_destroy(&attributes);
    ::close(go[0]);
    ::close(report[1]);
    if (spawned != 0) {
        ::close(go[1]);
        ::close(report[0]);
        throw PlatformError(errorText(spawned));
    }
    const int pidfd = openPidfd(pid);
    if (pidfd < 0) {
        const int error = errno;
        ::close(go[1]); // the run reads end of file and ends without starting anything
        ::close(report[0]);
        int status = 0;
        ::waitpid(pid, &status, 0);
        throw PlatformError(QStringLiteral("it cannot be watched: %1").arg(errorText(error)));
    }
    auto *process = new RunProcess(pid, pidfd, true, parent);
    process->m_go = go[1];
    process->m_report = report[0];
    return process;
}

void RunProcess::letGo()
{
    if (m_go < 0)
        return;
    const char byte = 1;
    [[maybe_unused]] const ssize_t sent = ::write(m_go, &byte, 1);
    ::close(m_go);
    m_go = -1;
}

void RunProcess::confirmStarted()
{
    if (m_report < 0)
        return;
    // The report pipe closes at a successful exec; otherwise it carries the reason.
    int error = 0;
    ssize_t n;
    do {
        n = ::read(m_report, &error, sizeof error);
    } while (n < 0 && errno == EINTR);
    ::close(m_report);
    m_report = -1;
    if (n == sizeof error) {
        int status = 0;
        ::waitpid(pid_t(m_pid), &status, 0);
        m_ended = true;
        m_notifier->setEnabled(false);
        throw PlatformError(errorText(error));
    }
}

void RunProcess::abandon()
{
    closeStartPipes(); // the child reads end of file and ends without starting anything
    if (m_isChild && !m_ended) {
        int status = 0;
        ::waitpid(pid_t(m_pid), &status, 0);
        m_ended = true;
        m_notifier->setEnabled(false);
    }
}

void RunProcess::closeStartPipes()
{
    if (m_go >= 0)
        ::close(m_go);
    if (m_report >= 0)
        ::close(m_report);
    m_go = m_report = -1;
}

bool RunProcess::wasNeverLetGo(const QString &runLog, qint64 pid)
{
    if (runLog.isEmpty() || pid <= 0)
        return false;
    QFile log(runLog);
    if (!log.open(QIODevice::ReadOnly))
        return false;
    constexpr qint64 kTail = 8192;
    log.seek(std::max<qint64>(0, log.size() - kTail));
    const QByteArray line = QByteArray(kNeverLetGo) + QByteArray::number(pid) + ' ';
    return log.readAll().contains(line);
}

RunProcess *RunProcess::adopt(qint64 pid, const QString &identity, QObject *parent)
{
    if (pid <= 1 || identity.isEmpty())
        return nullptr;
    const int pidfd = openPidfd(pid);
    if (pidfd < 0)
        return nullptr;
    // Checked after the pidfd is open: from here on the id cannot pass to another process.
    if (identityOf(pid) != identity) {
        ::close(pidfd);
        return nullptr;
    }
    return new RunProcess(pid, pidfd, false, parent);
}

void RunProcess::signalGroup(int signal) const
{
    if (m_pid > 1)
        ::kill(pid_t(-m_pid), signal);
}

bool RunProcess::waitEnded(int msecs)
{
    if (m_ended)
        return true;
    pollfd p{m_pidfd, POLLIN, 0};
    const int n = ::poll(&p, 1, msecs);
    return n > 0;
}

void RunProcess::onReadable()
{
    if (m_ended)
        return;
    m_ended = true;
    m_notifier->setEnabled(false);
    std::optional<int> exitCode;
    if (m_isChild) {
        int status = 0;
        pid_t r;
        do {
            r = ::waitpid(pid_t(m_pid), &status, 0);
        } while (r < 0 && errno == EINTR);
        if (r == pid_t(m_pid))
            exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    Q_EMIT ended(exitCode);
}

} // namespace qvpvr
