// qvguide: the programme guide from the command line. It fills the guide from an XMLTV listing
// (a file, or the user's grabber run now or every day as a task) and shows what is in it.
//   qvguide [--home DIR] import FILE | fetch | schedule-fetch HH:MM
//   qvguide [--home DIR] channels | now | search TEXT... | show --channel ID --from T --to T
// Exit codes: 0 done, 1 the operation failed, 2 the command line is wrong.
#include "channelmap.h"
#include "clock.h"
#include "datafolder.h"
#include "error.h"
#include "guidestore.h"
#include "inifile.h"
#include "localtaskstore.h"
#include "printable.h"
#include "taskscheduler.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QTextStream>
#include <algorithm>
#include <climits>
#include <csignal>
#include <pwd.h>
#include <unistd.h>

using namespace qvpvr;
using namespace qvpvr::guide;

namespace {

enum Exit { Done = 0, Failed = 1, Usage = 2 };

const QString kRefreshTaskName = QStringLiteral("Programme guide refresh");
constexpr int kDefaultGrabberSeconds = 900;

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

int importListing(QIODevice &listing, const QString &home, const QString &source)
{
    if (const QString problem = prepareDataFolder(home); !problem.isEmpty())
        return fail(printable(problem));
    ImportReport report;
    try {
        GuideStore store(GuideStore::pathIn(home));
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

int importFile(const QString &fileName, const QString &home)
{
    if (fileName != QLatin1String("-")) {
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("cannot read ") + printable(fileName) + QStringLiteral(": ")
                        + file.errorString());
        return importListing(file, home, printable(fileName));
    }
    // A pipe is copied whole first: the reader then never waits on a writer that stalls halfway.
    QFile input;
    QTemporaryFile copy;
    if (!input.open(stdin, QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read the standard input: ") + input.errorString());
    if (!copy.open())
        return fail(QStringLiteral("cannot keep the standard input: ") + copy.errorString());
    char buffer[65536];
    for (qint64 n; (n = input.read(buffer, sizeof buffer)) != 0;) {
        if (n < 0)
            return fail(QStringLiteral("cannot read the standard input: ") + input.errorString());
        if (copy.write(buffer, n) != n)
            return fail(QStringLiteral("cannot keep the standard input: ") + copy.errorString());
    }
    if (!copy.flush() || !copy.seek(0))
        return fail(QStringLiteral("cannot keep the standard input: ") + copy.errorString());
    return importListing(copy, home, QStringLiteral("standard input"));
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

int fetch(const QString &home)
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

    QTemporaryFile listing(QDir(home).filePath(QStringLiteral(".guide-fetch-XXXXXX.xml")));
    if (!listing.open())
        return fail(QStringLiteral("cannot write the listing in ") + printable(home) + QStringLiteral(": ")
                    + listing.errorString());
    QTemporaryFile errors;
    if (!errors.open())
        return fail(QStringLiteral("cannot keep the grabber's messages: ") + errors.errorString());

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
    // A group of its own, so that what the grabber starts ends with it.
    grabber.setChildProcessModifier([] { ::setpgid(0, 0); });
    g_listingPath = QFile::encodeName(listing.fileName());
    grabber.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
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
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        std::signal(signal, SIG_DFL);
    g_grabberGroup = 0;

    QString why;
    if (!inTime)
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
    if (!written.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read the grabber's listing: ") + written.errorString());
    return importListing(written, home, QStringLiteral("the grabber's listing"));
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

QString userName()
{
    const passwd *pw = ::getpwuid(::geteuid());
    return pw ? QString::fromLocal8Bit(pw->pw_name) : QString();
}

int scheduleFetch(const QString &home, bool homeGiven, const QTime &at)
{
    QString parameters = QStringLiteral("fetch");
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
    task->setAccount(userName(), QString());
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
    for (const auto &o : {homeOption, channel, from, to})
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

    try {
        if (command == QLatin1String("import")) {
            if (words.size() != 2)
                return usage(QStringLiteral("import takes one listing file, or - for the standard input"));
            return importFile(words.at(1), home);
        }
        if (command == QLatin1String("fetch") && words.size() == 1)
            return fetch(home);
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
