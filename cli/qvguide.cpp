// qvguide: the programme guide from the command line. It fills the guide from an XMLTV listing
// (a file, or the user's grabber run now or every day as a task) and shows what is in it.
//   qvguide [--home DIR] import FILE | fetch [--scheduled] | schedule-fetch HH:MM
//   qvguide [--home DIR] channels | now | search TEXT... | show --channel ID --from T --to T
// Exit codes: 0 done, 1 the operation failed, 2 the command line is wrong.
#include "channelmap.h"
#include "clock.h"
#include "currentuser.h"
#include "datafolder.h"
#include "error.h"
#include "guidestore.h"
#include "inifile.h"
#include "listinginput.h"
#include "localtaskstore.h"
#include "printable.h"
#include "taskscheduler.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QTemporaryFile>
#include <QTextStream>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace qvpvr;
using namespace qvpvr::guide;

namespace {

enum Exit { Done = 0, Failed = 1, Usage = 2 };

const QString kRefreshTaskName = QStringLiteral("Programme guide refresh");
constexpr int kDefaultGrabberSeconds = 900;
// A fetch holds the lock for its grabber's Timeout and its import: a second one waits that long.
constexpr int kDefaultLockWaitSeconds = 1800;
constexpr int kDefaultRetryDelaySeconds = 600; // a scheduled fetch's wait before its second try
const QString kLockFileName = QStringLiteral(".guide.lock");
const QString kFetchFilePattern = QStringLiteral(".guide-fetch-*");

QString errnoText(int error = errno)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

int fail(const QString &why)
{
    err() << "qvguide: " << why << '\n';
    return Failed;
}

QString timeText(const QDateTime &t)
{
    return t.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

QString iniPathIn(const QString &home)
{
    return QDir(home).filePath(QStringLiteral("qvsched.ini"));
}

// A whole number of [Guide] in qvsched.ini, from 1 to most; the fallback when it is not set.
// Nothing, with why in *problem, when it is set to anything else.
std::optional<qint64> guideSetting(const QString &home, const QString &key, qint64 fallback, qint64 most,
                                   const QString &unit, QString *problem)
{
    const QString iniPath = iniPathIn(home);
    const auto text = ini::readValue(iniPath, GuideSection, key);
    if (!text || text->isEmpty())
        return fallback;
    bool ok = false;
    const qint64 value = text->toLongLong(&ok);
    if (ok && value >= 1 && value <= most)
        return value;
    *problem = QStringLiteral("%1= in the [Guide] section of %2 takes whole %3, not %4")
                   .arg(key, printable(iniPath), unit, printable(*text));
    return std::nullopt;
}

// Imports one at a time: the lock file of the data folder, held with flock while a listing is
// fetched or stored. Its text says since when, for the one who waits. The file stays: taken away,
// a third import could lock a new file while the second still holds the old one.
class ImportLock
{
public:
    ImportLock() = default;
    ~ImportLock()
    {
        if (m_fd >= 0)
            ::close(m_fd); // the lock goes with the descriptor
    }
    ImportLock(const ImportLock &) = delete;
    ImportLock &operator=(const ImportLock &) = delete;

    // Waits at most seconds for the lock. Empty when it is held, else why not.
    QString take(const QString &home, int seconds)
    {
        const QString path = QDir(home).filePath(kLockFileName);
        m_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd < 0)
            return QStringLiteral("cannot open %1: %2").arg(printable(path), errnoText());
        const QDeadlineTimer deadline(qint64(seconds) * 1000);
        for (;;) {
            if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
                const QByteArray since = QByteArray::number(::getpid()) + ' '
                                         + QByteArray::number(QDateTime::currentSecsSinceEpoch()) + '\n';
                // Unwritten, only the waiting one's words would lack the time: no reason to stop.
                const bool noted = ::ftruncate(m_fd, 0) == 0
                                   && ::pwrite(m_fd, since.constData(), size_t(since.size()), 0) == since.size();
                Q_UNUSED(noted)
                return QString();
            }
            if (errno != EWOULDBLOCK && errno != EINTR)
                return QStringLiteral("cannot lock %1: %2").arg(printable(path), errnoText());
            if (deadline.hasExpired())
                break;
            QThread::msleep(200);
        }
        char text[64] = {};
        const ssize_t n = ::pread(m_fd, text, sizeof text - 1, 0);
        const QList<QByteArray> fields = QByteArray(text, n > 0 ? int(n) : 0).trimmed().split(' ');
        const qint64 since = fields.value(1).toLongLong();
        const qint64 minutes = since > 0 ? std::max<qint64>(0, QDateTime::currentSecsSinceEpoch() - since) / 60 : 0;
        ::close(m_fd);
        m_fd = -1;
        return QStringLiteral("another import of the guide has run for %1 minutes; try again later").arg(minutes);
    }

private:
    int m_fd = -1;
};

// The most a listing may be: MaxListingMB= of [Guide], and half the space free in the data
// folder, the other half being for the guide it becomes. Nothing, with why, for a bad setting.
std::optional<ListingLimits> listingLimits(const QString &home, QString *problem)
{
    ListingLimits limits;
    const auto mostMB = guideSetting(home, QStringLiteral("MaxListingMB"), DefaultMostListingMB, qint64(1) << 30,
                                     QStringLiteral("megabytes"), problem);
    const auto timeout = guideSetting(home, QStringLiteral("ReadTimeout"), DefaultReadTimeout, INT_MAX / 1000,
                                      QStringLiteral("seconds"), problem);
    if (!mostMB || !timeout)
        return std::nullopt;
    limits.readTimeout = int(*timeout);
    limits.mostBytes = *mostMB << 20;
    limits.boundName = QStringLiteral("MaxListingMB= of [Guide] in ") + printable(iniPathIn(home));
    QString existing = QFileInfo(home).absoluteFilePath(); // a data folder not yet made: where it will be
    while (!QFileInfo::exists(existing) && QFileInfo(existing).absolutePath() != existing)
        existing = QFileInfo(existing).absolutePath();
    const QStorageInfo storage(existing);
    if (storage.isValid() && storage.bytesAvailable() >= 0 && storage.bytesAvailable() / 2 < limits.mostBytes) {
        limits.mostBytes = std::max<qint64>(storage.bytesAvailable() / 2, 1);
        limits.boundName = QStringLiteral("half the free space of ") + printable(home);
    }
    return limits;
}

int lockWaitSeconds(const QString &home, QString *problem)
{
    return int(guideSetting(home, QStringLiteral("LockWait"), kDefaultLockWaitSeconds, INT_MAX / 1000,
                            QStringLiteral("seconds"), problem)
                   .value_or(-1));
}

// The read commands leave a missing guide missing: they neither create the database nor fail.
bool guideExists(const QString &home)
{
    if (QFileInfo::exists(GuideStore::pathIn(home)))
        return true;
    err() << "qvguide: the guide is empty: run qvguide fetch or qvguide import FILE\n";
    return false;
}

int printProgrammes(const std::vector<Programme> &programmes)
{
    out() << "start\tstop\tchannel\ttitle\tsubtitle\n";
    for (const Programme &p : programmes)
        out() << timeText(p.start) << '\t' << timeText(p.stop) << '\t' << printable(p.channelId) << '\t'
              << printable(p.title) << '\t' << printable(p.subTitle) << '\n';
    return Done;
}

// Stores a listing; the caller holds the import lock. A damaged guide is set aside first, and
// said so once: the import then starts a new one.
int importListing(QIODevice &listing, const QString &home, const QString &source)
{
    ImportReport report;
    try {
        const QString path = GuideStore::pathIn(home);
        if (const QString setAside = GuideStore::setAsideIfDamaged(path); !setAside.isEmpty())
            err() << "qvguide: " << printable(setAside) << '\n';
        GuideStore store(path);
        report = store.import(listing); // the channel map plays no part in storing
    } catch (const GuideError &e) {
        return fail(source + QStringLiteral(": ") + printable(e.message()));
    }
    out() << report.summary() << '\n';
    for (const QString &why : report.skippedWhy)
        err() << "qvguide: skipped " << printable(why) << '\n';
    if (report.skipped > report.skippedWhy.size())
        err() << "qvguide: skipped " << report.skipped - report.skippedWhy.size() << " more\n";
    return Done;
}

// A listing is read as it comes, never copied first: a pipe's writer that stalls is given up
// after ReadTimeout=, one that writes without end at the listing's bound.
int importFile(const QString &fileName, const QString &home)
{
    QString problem;
    const std::optional<ListingLimits> limits = listingLimits(home, &problem);
    const int lockWait = lockWaitSeconds(home, &problem);
    if (!limits || lockWait < 0)
        return fail(problem);
    QFile file(fileName);
    const bool standardInput = fileName == QLatin1String("-");
    if (!standardInput && !file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return fail(QStringLiteral("cannot read ") + printable(fileName) + QStringLiteral(": ") + file.errorString());
    if (const QString why = prepareDataFolder(home); !why.isEmpty())
        return fail(printable(why));
    ImportLock lock;
    if (const QString why = lock.take(home, lockWait); !why.isEmpty())
        return fail(why);
    ListingInput input(standardInput ? STDIN_FILENO : file.handle(), *limits);
    return importListing(input, home, standardInput ? QStringLiteral("standard input") : printable(fileName));
}

// While the grabber runs in a process group of its own, a signal that ends qvguide ends the
// grabber as well, and takes its half-written listing away.
volatile pid_t g_grabberGroup = 0;
QByteArray g_listingPath;

void endGrabberAndRaise(int signal)
{
    if (g_grabberGroup > 0)
        ::kill(-g_grabberGroup, SIGKILL);
    ::unlink(g_listingPath.constData());
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// The last line the grabber wrote on its standard error that holds more than blanks; progress
// lines redrawn with a carriage return count as lines.
QString lastLineOf(QFile &errors)
{
    constexpr qint64 kTail = 8192;
    if (!errors.seek(qMax<qint64>(0, errors.size() - kTail)))
        return QString();
    QString text = QString::fromLocal8Bit(errors.read(kTail));
    text.replace(u'\r', u'\n');
    const QStringList lines = text.split(u'\n', Qt::SkipEmptyParts);
    for (auto line = lines.crbegin(); line != lines.crend(); ++line)
        if (const QString trimmed = line->trimmed(); !trimmed.isEmpty())
            return printable(trimmed.left(300));
    return QString();
}

// The parent of a process, from /proc/PID/stat ("pid (comm) state ppid ..."; comm may hold
// blanks and parentheses, so the fields count from its last parenthesis); 0 when it is gone.
pid_t parentOf(const QString &pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.read(4096);
    const qsizetype close = text.lastIndexOf(')');
    return close < 0 ? 0 : pid_t(text.mid(close + 2).split(' ').value(1).toInt());
}

// qvguide is a subreaper while it fetches: whatever the grabber started and left behind, in a
// session or group of its own or as a daemon, comes back to it as a child. Each is killed and
// reaped, again and again, until none is left (a dying one's children come back in turn).
void endLeftovers()
{
    const QString self = QString::number(::getpid());
    for (int round = 0; round < 10000; ++round) {
        QList<pid_t> left;
        for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            bool number = false;
            entry.toInt(&number);
            if (number && QString::number(parentOf(entry)) == self)
                left.append(pid_t(entry.toInt()));
        }
        if (left.isEmpty())
            return;
        for (const pid_t pid : left)
            ::kill(pid, SIGKILL);
        for (const pid_t pid : left)
            while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR)
                ;
    }
}

// A fetch that died (killed with SIGKILL, the PC switched off) leaves its listing behind. Whoever
// holds the import lock knows that no other fetch is writing one.
void removeStaleListings(const QString &home)
{
    for (const QFileInfo &file : QDir(home).entryInfoList({kFetchFilePattern}, QDir::Files | QDir::Hidden))
        QFile::remove(file.absoluteFilePath());
}

// The grabber's first process: a shell that runs the user's command in the background and waits
// for it. SIGTERM (what the kernel sends it when qvguide dies, however) makes it kill its whole
// process group, the command and what the command started in it; a kill by SIGKILL could not be
// passed on. The command's status comes back as its own: a signal that ended the command ends the
// shell too.
const QString kGrabberShell = QStringLiteral(
    "trap 'kill -KILL 0' TERM\n"
    "/bin/sh -c \"$1\" &\n"
    "wait $! 2>/dev/null\n"
    "status=$?\n"
    "if [ $status -gt 128 ] && [ $status -lt 160 ]; then trap - TERM; kill -$((status - 128)) $$; fi\n"
    "exit $status\n");

int fetch(const QString &home, bool scheduled)
{
    const QString iniPath = iniPathIn(home);
    const QString command = ini::readValue(iniPath, GuideSection, QStringLiteral("Command")).value_or(QString());
    if (command.isEmpty())
        return fail(QStringLiteral("no grabber command: set Command= in the [Guide] section of ") + printable(iniPath));
    int seconds = kDefaultGrabberSeconds;
    if (const auto timeout = ini::readValue(iniPath, GuideSection, QStringLiteral("Timeout"));
        timeout && !timeout->isEmpty()) {
        bool ok = false;
        seconds = timeout->toInt(&ok);
        if (!ok || seconds < 1 || seconds > INT_MAX / 1000)
            return fail(QStringLiteral("Timeout= in the [Guide] section of ") + printable(iniPath)
                        + QStringLiteral(" takes whole seconds, not ") + printable(*timeout));
    }
    QString problem;
    const std::optional<ListingLimits> limits = listingLimits(home, &problem);
    const int lockWait = lockWaitSeconds(home, &problem);
    const qint64 retryDelay = guideSetting(home, QStringLiteral("RetryDelay"), kDefaultRetryDelaySeconds,
                                           INT_MAX / 1000, QStringLiteral("seconds"), &problem)
                                  .value_or(-1);
    if (!limits || lockWait < 0 || retryDelay < 0)
        return fail(problem);
    if (const QString why = prepareDataFolder(home); !why.isEmpty())
        return fail(printable(why));

    ImportLock lock;
    QString locked = lock.take(home, lockWait);
    // The daily refresh runs unattended: met by a long import, it tries once more later rather
    // than leave the guide a day older.
    if (!locked.isEmpty() && scheduled && locked.startsWith(QLatin1String("another import"))) {
        err() << "qvguide: " << locked.section(u';', 0, 0) << "; trying once more in " << retryDelay << " s\n";
        err().flush();
        QThread::sleep(unsigned(retryDelay));
        locked = lock.take(home, lockWait);
    }
    if (!locked.isEmpty())
        return fail(locked);
    removeStaleListings(home);

    QTemporaryFile listing(QDir(home).filePath(QStringLiteral(".guide-fetch-XXXXXX.xml")));
    if (!listing.open())
        return fail(QStringLiteral("cannot write the listing in ") + printable(home) + QStringLiteral(": ")
                    + errnoText());
    // Beside the listing, not in the temporary folder: a fetch killed outright leaves both where
    // the next fetch clears them.
    QTemporaryFile errors(QDir(home).filePath(QStringLiteral(".guide-fetch-XXXXXX.log")));
    if (!errors.open())
        return fail(QStringLiteral("cannot keep the grabber's messages in ") + printable(home) + QStringLiteral(": ")
                    + errnoText());

    // The command is the user's own line for their grabber: a shell runs it, as it would at a
    // prompt. Files, not pipes: a grabber may write much, and nothing here has to keep up with it.
    QProcess grabber;
    grabber.setWorkingDirectory(home);
    grabber.setStandardInputFile(QProcess::nullDevice());
    grabber.setStandardOutputFile(listing.fileName());
    grabber.setStandardErrorFile(errors.fileName());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QVPVR_HOME"), QFileInfo(home).absoluteFilePath());
    grabber.setProcessEnvironment(environment);
    // One byte past the bound, so that the reader tells a listing of the bound from a larger one.
    const rlim_t mostBytes = rlim_t(limits->mostBytes + 1);
    const pid_t parent = ::getpid();
    grabber.setChildProcessModifier([mostBytes, parent] {
        ::setpgid(0, 0); // a group of its own, so that what the grabber starts ends with it
        ::prctl(PR_SET_PDEATHSIG, SIGTERM); // and the grabber with qvguide, however that ends
        if (::getppid() != parent)
            ::_exit(127);
        // The kernel stops a listing that would fill the data folder as it is written.
        const rlimit size{mostBytes, mostBytes};
        ::setrlimit(RLIMIT_FSIZE, &size);
    });
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    g_listingPath = QFile::encodeName(listing.fileName());
    grabber.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), kGrabberShell, QStringLiteral("sh"), command});
    if (!grabber.waitForStarted(-1))
        return fail(QStringLiteral("the grabber could not be started: ") + grabber.errorString());
    g_grabberGroup = pid_t(grabber.processId());
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        std::signal(signal, endGrabberAndRaise);

    const bool inTime = grabber.waitForFinished(seconds * 1000);
    // Killed while the shell still lives, the group cannot be another's; after the shell's end
    // it also takes what the grabber left running in the background.
    ::kill(-g_grabberGroup, SIGKILL);
    if (!inTime)
        grabber.waitForFinished(-1);
    endLeftovers();
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        std::signal(signal, SIG_DFL);
    g_grabberGroup = 0;

    QString why;
    if (QFileInfo(listing.fileName()).size() > limits->mostBytes)
        why = QStringLiteral("the grabber's listing grew larger than %1 MB (%2) and was stopped")
                  .arg(limits->mostBytes >> 20)
                  .arg(limits->boundName);
    else if (!inTime)
        why = QStringLiteral("the grabber did not finish within %1 s").arg(seconds);
    else if (grabber.exitStatus() == QProcess::CrashExit)
        why = QStringLiteral("the grabber was killed by signal %1").arg(grabber.exitCode());
    else if (grabber.exitCode() != 0)
        why = QStringLiteral("the grabber failed (exit %1)").arg(grabber.exitCode());
    if (!why.isEmpty()) {
        if (const QString line = lastLineOf(errors); !line.isEmpty())
            why += QStringLiteral(": ") + line;
        return fail(why);
    }
    QFile written(listing.fileName());
    if (!written.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return fail(QStringLiteral("cannot read the grabber's listing: ") + written.errorString());
    ListingInput input(written.handle(), *limits);
    return importListing(input, home, QStringLiteral("the grabber's listing"));
}

// An argument of a task's parameter line, which the task service splits as a Windows program's
// start-up code does: in double quotes, a quote and the backslashes before it escaped.
QString quotedParameter(const QString &argument)
{
    QString quoted = QStringLiteral("\"");
    int backslashes = 0;
    for (const QChar c : argument) {
        if (c == u'\\') {
            ++backslashes;
            continue;
        }
        if (c == u'"')
            quoted += QString(backslashes * 2 + 1, u'\\');
        else
            quoted += QString(backslashes, u'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted += QString(backslashes * 2, u'\\');
    return quoted + u'"';
}

int scheduleFetch(const QString &home, bool homeGiven, const QTime &at)
{
    QString parameters = QStringLiteral("fetch --scheduled");
    // The service starts the task from the user's home folder: the data folder goes in whole.
    if (homeGiven)
        parameters =
            QStringLiteral("--home ") + quotedParameter(QFileInfo(home).absoluteFilePath()) + u' ' + parameters;
    Trigger daily;
    daily.type = TriggerType::Daily;
    daily.beginDate = QDate::currentDate();
    daily.startTime = at;

    TaskScheduler scheduler(std::make_shared<LocalTaskStore>(taskStoreFolder(home)), std::make_shared<SystemClock>());
    scheduler.refresh();
    int existing = 0;
    for (int i = 1; i <= scheduler.count() && existing == 0; ++i)
        if (scheduler.nameAt(i).compare(kRefreshTaskName, Qt::CaseInsensitive) == 0)
            existing = i;
    // An earlier refresh is rewritten where it is stored; one that cannot be read is replaced.
    std::optional<Task> task;
    if (existing != 0) {
        try {
            task = scheduler.item(existing);
        } catch (const PlatformError &) {
            scheduler.remove(existing);
        }
    }
    if (!task)
        task = scheduler.create(kRefreshTaskName);
    task->setApplication(QCoreApplication::applicationFilePath());
    task->setParameters(parameters);
    task->setFlags(0);
    task->setAccount(currentUserName(), QString());
    task->triggers() = TriggerList();
    task->triggers().create() = daily;
    task->save();
    const std::optional<QDateTime> next = task->nextRunTime();
    out() << "scheduled " << task->name() << ": qvguide " << printable(parameters) << " every day at "
          << at.toString(QStringLiteral("HH:mm")) << ", next run " << (next ? timeText(*next) : QStringLiteral("-"))
          << '\n';
    return Done;
}

int channels(const QString &home)
{
    out() << "id\tname\tmapped\n";
    if (!guideExists(home))
        return Done;
    GuideStore store(GuideStore::pathIn(home));
    store.setChannelMap(ChannelMap::load(home));
    for (const Channel &c : store.channels())
        out() << printable(c.id) << '\t' << printable(c.name) << '\t'
              << (c.mapped() ? printable(c.recordChannel) : QStringLiteral("-")) << '\n';
    return Done;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("qvguide"));

    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "The programme guide, from XMLTV listings.\n\n"
        "Commands:\n"
        "  import FILE           reads a listing into the guide (FILE - is the standard input)\n"
        "  fetch                 runs the grabber (Command= of [Guide] in qvsched.ini) and\n"
        "                        imports what it writes\n"
        "  schedule-fetch HH:MM  makes fetch a daily task at that local time\n"
        "  channels              the guide's channels and the channel each is recorded as\n"
        "                        (- when it is not mapped)\n"
        "  now                   the programmes on air now\n"
        "  search TEXT...        programmes with every word in title, sub-title or\n"
        "                        description, a word also as the start of a longer one\n"
        "  show                  the programmes of --channel between --from and --to\n\n"
        "Times are local. Programme lines are start, stop, channel, title and sub-title,\n"
        "separated by tabs; control characters in them are escaped."));
    p.addHelpOption();
    const QCommandLineOption homeOption(QStringLiteral("home"), QStringLiteral("The data folder."),
                                        QStringLiteral("folder"));
    const QCommandLineOption channel(QStringLiteral("channel"), QStringLiteral("show: the channel's XMLTV id."),
                                     QStringLiteral("id"));
    const QCommandLineOption from(QStringLiteral("from"), QStringLiteral("show: from this local time."),
                                  QStringLiteral("YYYY-MM-DD HH:MM"));
    const QCommandLineOption to(QStringLiteral("to"), QStringLiteral("show: until this local time."),
                                QStringLiteral("YYYY-MM-DD HH:MM"));
    const QCommandLineOption scheduled(QStringLiteral("scheduled"),
                                       QStringLiteral("fetch: run as the daily task; met by another import, it "
                                                      "tries once more later."));
    for (const auto &o : {homeOption, channel, from, to, scheduled})
        p.addOption(o);
    p.addPositionalArgument(QStringLiteral("command"),
                            QStringLiteral("import, fetch, schedule-fetch, channels, now, search or show"));
    if (!p.parse(QCoreApplication::arguments())) {
        err() << "qvguide: " << p.errorText() << '\n';
        return Usage;
    }
    if (p.isSet(QStringLiteral("help"))) {
        out() << p.helpText();
        return Done;
    }
    const QStringList words = p.positionalArguments();
    const QString command = words.value(0);
    const QString home = p.isSet(homeOption) ? p.value(homeOption) : dataFolderPath();
    auto usage = [&](const QString &why) {
        err() << "qvguide: " << why << "\n" << "Try: qvguide --help\n";
        return Usage;
    };
    const bool isShow = command == QLatin1String("show");
    if (!isShow && (p.isSet(channel) || p.isSet(from) || p.isSet(to)))
        return usage(QStringLiteral("--channel, --from and --to belong to show"));
    if (command != QLatin1String("fetch") && p.isSet(scheduled))
        return usage(QStringLiteral("--scheduled belongs to fetch"));

    try {
        if (command == QLatin1String("import")) {
            if (words.size() != 2)
                return usage(QStringLiteral("import takes one listing file, or - for the standard input"));
            return importFile(words.at(1), home);
        }
        if (command == QLatin1String("fetch") && words.size() == 1)
            return fetch(home, p.isSet(scheduled));
        if (command == QLatin1String("schedule-fetch")) {
            static const QRegularExpression hhmm(QStringLiteral("^(\\d{1,2}):(\\d\\d)$"));
            const QRegularExpressionMatch m = hhmm.match(words.value(1));
            const QTime at = m.hasMatch() ? QTime(m.captured(1).toInt(), m.captured(2).toInt()) : QTime();
            if (words.size() != 2 || !at.isValid())
                return usage(QStringLiteral("schedule-fetch takes a local time of day such as 06:30"));
            return scheduleFetch(home, p.isSet(homeOption), at);
        }
        if (command == QLatin1String("channels") && words.size() == 1)
            return channels(home);
        if (command == QLatin1String("now") && words.size() == 1) {
            if (!guideExists(home))
                return printProgrammes({});
            return printProgrammes(GuideStore(GuideStore::pathIn(home)).onAir(QDateTime::currentDateTimeUtc()));
        }
        if (command == QLatin1String("search")) {
            const QString text = words.mid(1).join(u' ').simplified();
            if (text.isEmpty())
                return usage(QStringLiteral("search takes the words to look for"));
            if (!guideExists(home))
                return printProgrammes({});
            return printProgrammes(GuideStore(GuideStore::pathIn(home)).search(text));
        }
        if (isShow && words.size() == 1) {
            if (!p.isSet(channel) || !p.isSet(from) || !p.isSet(to))
                return usage(QStringLiteral("show needs --channel, --from and --to"));
            const QString format = QStringLiteral("yyyy-MM-dd HH:mm");
            const QDateTime begin = QDateTime::fromString(p.value(from), format);
            const QDateTime end = QDateTime::fromString(p.value(to), format);
            // A date and a time, each fine, that make no moment: the hour the clocks skip in spring.
            for (const auto &[option, time] : {std::pair{&from, &begin}, std::pair{&to, &end}}) {
                const QString text = p.value(*option);
                if (!time->isValid() && QDate::fromString(text.section(u' ', 0, 0), QStringLiteral("yyyy-MM-dd")).isValid()
                    && QTime::fromString(text.section(u' ', 1), QStringLiteral("HH:mm")).isValid())
                    return usage(QStringLiteral("--%1 %2 is no time here: the clocks skip it when summer time begins")
                                     .arg(option->names().constFirst(), printable(text)));
            }
            if (!begin.isValid() || !end.isValid())
                return usage(QStringLiteral("--from and --to take a local date and time such as \"2026-12-14 20:00\""));
            if (end <= begin)
                return usage(QStringLiteral("--to must come after --from"));
            if (!guideExists(home))
                return printProgrammes({});
            GuideStore store(GuideStore::pathIn(home));
            const std::vector<Channel> known = store.channels();
            if (std::none_of(known.begin(), known.end(), [&](const Channel &c) { return c.id == p.value(channel); }))
                return fail(QStringLiteral("no channel ") + printable(p.value(channel))
                            + QStringLiteral(" in the guide (qvguide channels lists them)"));
            return printProgrammes(store.programmes({p.value(channel)}, begin.toUTC(), end.toUTC()));
        }
    } catch (const GuideError &e) {
        return fail(printable(e.message()));
    } catch (const PlatformError &e) {
        return fail(printable(e.message()));
    }
    return usage(command.isEmpty() ? QStringLiteral("no command given")
                                   : QStringLiteral("unknown command ") + printable(words.join(u' ')));
}
