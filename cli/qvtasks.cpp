// qvtasks: the task store from the command line, for scripts and for people who want to see what
// is scheduled without the window.
//   qvtasks [--store FOLDER] list | show TASK | delete TASK | run TASK | create OPTIONS
//   qvtasks [--store FOLDER] clashes [--weeks N] [--from "YYYY-MM-DD HH:MM"]
// TASK is a task's name in any letter case; when no task has that name, a number is the position
// shown by list (counted from 1).
// Exit codes: 0 done, 1 the operation failed, 2 the command line is wrong, 3 no task service runs.
#include "clashes.h"
#include "currentuser.h"
#include "clock.h"
#include "datafolder.h"
#include "error.h"
#include "inifile.h"
#include "localtaskstore.h"
#include "options.h"
#include "printable.h"
#include "storelock.h"
#include "taskscheduler.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>
#include <unistd.h>

using namespace qvpvr;

namespace {

// Runs one command of a command-line tool over a folder of scheduled tasks, then exits with one of
// these codes. main parses the options, builds a TaskScheduler over a LocalTaskStore and the
// system clock, and hands the scheduler to list, show or clashes, or does delete, run and create
// itself. Tasks are addressed by a 1-based index that findTask resolves from a name or a position.
// A PlatformError thrown anywhere inside the command dispatch ends in an error line and code 1. A
// command with the wrong number of words falls through to the usage message and code 2.
enum Exit { Done = 0, Failed = 1, Usage = 2, NoService = 3 };

// Known status constants become words. Any other value is printed as 8 zero-padded hex digits, so
// 255 prints as "0x000000ff".
QString statusText(quint32 status)
{
    switch (status) {
    case TaskStatus::Ready: return QStringLiteral("ready");
    case TaskStatus::Running: return QStringLiteral("running");
    case TaskStatus::HasNotRun: return QStringLiteral("has not run");
    case TaskStatus::NoMoreRuns: return QStringLiteral("no more runs");
    case TaskStatus::Terminated: return QStringLiteral("ended at its duration");
    default: return QStringLiteral("0x%1").arg(status, 8, 16, QChar(u'0'));
    }
}

// An empty optional prints "-". A set time is converted to local time and cut to minutes, which
// always gives 16 characters, the width of the list's next-run column.
QString timeText(const std::optional<QDateTime> &t)
{
    return t ? t->toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")) : QStringLiteral("-");
}

// The index of each name is its bit in a trigger's daysOfWeek, with bit 0 for Sun. show reads bits
// into names and create reads names into bits, so "Mon,Fri" gives bits 1 and 5, or 34.
const QStringList kDayNames = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// The 1-based index of TASK, 0 when none. A name comes first, so that a task named "2" is
// reached by its name; only when no task has the name is a number taken as a position.
// A task whose file cannot be read is named by what its file name tells of it.
int findTask(const TaskScheduler &scheduler, const QString &which)
{
    // Every name is compared before any number is tried, so a name match always wins over a
    // position.
    for (int i = 1; i <= scheduler.count(); ++i)
        if (scheduler.nameAt(i).compare(which, Qt::CaseInsensitive) == 0)
            return i;
    bool isNumber = false;
    const int index = which.toInt(&isNumber);
    // A non-number or an out-of-range number gives 0, which callers treat as "no task". With 5
    // tasks, "7" and "0" both give 0.
    return isNumber && index >= 1 && index <= scheduler.count() ? index : 0;
}

// One line of the list. Names are user text: they are padded, never passed through arg() twice,
// where a "%1" inside one would be replaced.
QString listLine(const QString &number, const QString &name, const QString &nextRun, const QString &status)
{
    const QString gap = QStringLiteral("  ");
    // Columns are 3 characters right-justified, then 40 and 16 left-justified. leftJustified does
    // not truncate here, so a name longer than 40 characters pushes the later columns to the right
    // on that row only.
    return number.rightJustified(3) + gap + printable(name).leftJustified(40) + gap + nextRun.leftJustified(16) + gap
           + printable(status) + u'\n';
}

int list(const TaskScheduler &scheduler, const QString &storeFolder)
{
    // The warning is given only for an existing directory that POSIX access reports as not
    // writable. A missing folder gives no warning, and the list is printed either way.
    if (QFileInfo(storeFolder).isDir() && ::access(QFile::encodeName(storeFolder).constData(), W_OK) != 0)
        err() << "qvtasks: the task folder " << printable(storeFolder)
              << " cannot be written: the task service starts the runs but saves no run state, and a service "
                 "started again may start a run again\n";
    // The header goes through the same formatter, so it lines up with the rows.
    out() << listLine(QStringLiteral("#"), QStringLiteral("Name"), QStringLiteral("Next run"), QStringLiteral("Status"));
    for (int i = 1; i <= scheduler.count(); ++i) {
        try {
            // item can throw for a single task. Catching inside the loop lets the remaining tasks
            // still be listed.
            const Task task = scheduler.item(i);
            QString status = statusText(task.status());
            // Refused state fields are joined onto the status, for example "ready (state read
            // without x; y)".
            if (const auto &s = task.state(); s && !s->refused.isEmpty())
                status += QStringLiteral(" (state read without ") + s->refused.join(QStringLiteral("; ")) + u')';
            out() << listLine(QString::number(i), task.name(), timeText(task.nextRunTime()), status);
        } catch (const PlatformError &e) {
            // Unreadable or refused: why, in the status column.
            out() << listLine(QString::number(i), scheduler.nameAt(i), QStringLiteral("-"), e.message());
        }
    }
    return Done;
}

// Every clash among the runs of the recordings starting in the horizon, tab-separated.
int clashes(TaskScheduler &scheduler, const QDateTime &from, int weeks)
{
    // c.first and c.second in each clash are indices into this list, so it must outlive the
    // forEachClash call.
    const QList<recording::ClashRecording> recordings = recording::clashRecordings(scheduler);
    // The same zone is used to search for runs and to print their times, so the printed times
    // match the search.
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const auto at = [&](const QDateTime &t) {
        return t.toTimeZone(zone).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    };
    // The header names the five tab-separated columns of each clash line.
    out() << "first_start\tfirst\tsecond_start\tsecond\tminutes\n";
    // Printed as found: a dense store has more pairs than memory.
    recording::forEachClash(recordings, from, from.addDays(7 * weeks), zone, [&](const recording::Clash &c) {
        // The horizon is from plus 7 × weeks days, so 8 weeks covers 56 days. Each clash found is
        // written at once as a single line.
        out() << at(c.firstStart) << '\t' << printable(recordings.at(c.first).name) << '\t' << at(c.secondStart)
              << '\t' << printable(recordings.at(c.second).name) << '\t' << c.minutes << '\n';
    });
    return Done;
}

// Prints one task's definition, its run state when it applies, and one line per trigger.
int show(const TaskScheduler &scheduler, int index)
{
    // A task refused though read whole is shown with why; one that cannot be read throws.
    QString refused;
    // asRead fills refused when the task was read but not accepted. The task is still shown, with
    // the reason.
    const Task task = scheduler.asRead(index, &refused);
    const TaskDefinition &d = task.definition();
    out() << "Name: " << printable(d.name) << '\n'
          << "Application: " << printable(d.application) << '\n'
          << "Parameters: " << printable(d.parameters) << '\n'
          << "Marker text: " << printable(d.markerText) << '\n'
          << "Author text: " << printable(d.authorText) << '\n'
          << "Flags: " << QStringLiteral("0x%1").arg(d.flags, 4, 16, QChar(u'0')) << '\n'
          << "Account: " << printable(d.account) << '\n'
          << "Next run: " << (refused.isEmpty() ? timeText(task.nextRunTime()) : QStringLiteral("-")) << '\n'
          << "Status: " << statusText(task.status()) << '\n';
    if (!refused.isEmpty())
        out() << "Refused: " << printable(refused) << '\n';
    // The state is printed only when appliesTo says it belongs to this definition. Otherwise Last
    // run and Exit code are left out entirely.
    if (const auto &s = task.state(); s && s->appliesTo(d)) {
        // An invalid lastRun is passed as an empty optional so that it prints "-".
        out() << "Last run: " << timeText(s->lastRun.isValid() ? std::optional(s->lastRun) : std::nullopt) << '\n'
              << "Exit code: " << (s->exitCode ? QString::number(*s->exitCode) : QStringLiteral("-")) << '\n';
        if (!s->lastError.isEmpty())
            out() << "Last error: " << printable(s->lastError) << '\n';
        for (const QString &field : s->refused)
            out() << "State field refused: " << printable(field) << '\n';
    }
    // Triggers are numbered from 1, like tasks.
    for (int t = 1; t <= d.triggers.count(); ++t) {
        const Trigger &tr = d.triggers.item(t);
        QStringList days;
        // Only bits 0 to 6 are read. daysOfWeek 34 gives "Mon Fri", and higher bits are ignored.
        for (int b = 0; b < 7; ++b)
            if (tr.daysOfWeek & (1 << b))
                days << kDayNames[b];
        // An unrecognised type is still printed, with its number, so that show never fails on it.
        const QString kind = tr.type == TriggerType::Once     ? QStringLiteral("once")
                             : tr.type == TriggerType::Daily  ? QStringLiteral("daily")
                             : tr.type == TriggerType::Weekly ? QStringLiteral("weekly")
                                                              : QStringLiteral("of unknown type %1").arg(tr.type);
        out() << "Trigger " << t << ": " << kind
              << (tr.type == TriggerType::Weekly ? QStringLiteral(" on ") + days.join(u' ') : QString())
              << " from " << tr.beginDate.toString(Qt::ISODate) << " at " << tr.startTime.toString(QStringLiteral("HH:mm"))
              << (tr.hasEndDate() ? QStringLiteral(" until ") + tr.endDate.toString(Qt::ISODate) : QString())
              << ", " << tr.duration << " minutes"
              << (tr.killsAtDurationEnd() ? ", ended at the end of the duration" : "") << '\n';
    }
    return Done;
}

} // namespace

// Parses the command line, opens the store, and runs one command. Each branch returns its own exit
// code.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("qvtasks"));

    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "The scheduled tasks of a task store.\n\n"
        "Commands:\n"
        "  list          every task: number, name, next run, status\n"
        "  show TASK     one task in full\n"
        "  delete TASK   removes a task\n"
        "  run TASK      asks the task service to run a task now\n"
        "  create        a new task from the options below\n"
        "  clashes       every two recordings that run at the same time, run by run, over\n"
        "                the next weeks (--weeks, else clashweeks of qvsched.ini, else 8)\n\n"
        "TASK is a task's name, in any letter case. When no task has that name, a number\n"
        "is the position shown by list: with tasks named \"2\" and \"b\", \"2\" is the task\n"
        "named 2 and \"1\" the first task of the list."));
    p.addHelpOption();
    const QCommandLineOption store(QStringLiteral("store"), QStringLiteral("The task store folder."), QStringLiteral("folder"));
    const QCommandLineOption name(QStringLiteral("name"), QStringLiteral("create: the task's name."), QStringLiteral("name"));
    const QCommandLineOption application(QStringLiteral("application"), QStringLiteral("create: the program to start."), QStringLiteral("path"));
    const QCommandLineOption parameters(QStringLiteral("parameters"), QStringLiteral("create: its parameter line."), QStringLiteral("line"));
    // The default value makes once the type when --type is omitted.
    const QCommandLineOption type(QStringLiteral("type"), QStringLiteral("create: once, daily or weekly."), QStringLiteral("type"), QStringLiteral("once"));
    const QCommandLineOption days(QStringLiteral("days"), QStringLiteral("create: week days of a weekly task, e.g. Mon,Fri."), QStringLiteral("days"));
    const QCommandLineOption start(QStringLiteral("start"), QStringLiteral("create: first run, local time."), QStringLiteral("yyyy-MM-ddTHH:mm"));
    const QCommandLineOption end(QStringLiteral("end"), QStringLiteral("create: the last day with a run."), QStringLiteral("yyyy-MM-dd"));
    // The default "0" lets the toInt check below pass when --duration is omitted.
    const QCommandLineOption duration(QStringLiteral("duration"), QStringLiteral("create: minutes."), QStringLiteral("minutes"), QStringLiteral("0"));
    const QCommandLineOption endAtDuration(QStringLiteral("end-at-duration"), QStringLiteral("create: end the run when the duration is over."));
    const QCommandLineOption deleteWhenDone(QStringLiteral("delete-when-done"), QStringLiteral("create: delete the task after its last run."));
    // The task flag "system required": the service wakes the PC for the run and keeps it awake.
    const QCommandLineOption keepAwake(QStringList{QStringLiteral("wake"), QStringLiteral("keep-awake")},
                                       QStringLiteral("create: wake the PC for the run and keep it awake while it runs."));
    const QCommandLineOption marker(QStringLiteral("marker"), QStringLiteral("create: the task's marker text."), QStringLiteral("text"));
    const QCommandLineOption weeks(QStringLiteral("weeks"), QStringLiteral("clashes: the weeks to look ahead."), QStringLiteral("N"));
    const QCommandLineOption from(QStringLiteral("from"), QStringLiteral("clashes: where to start looking (now)."),
                                  QStringLiteral("YYYY-MM-DD HH:MM"));
    // All options are accepted with every command. Options that do not belong to the chosen
    // command are silently ignored.
    for (const auto &o : {store, name, application, parameters, type, days, start, end, duration, endAtDuration,
                          deleteWhenDone, keepAwake, marker, weeks, from})
        p.addOption(o);
    p.addPositionalArgument(QStringLiteral("command"), QStringLiteral("list, show, delete, run, create or clashes"));
    // Unknown options or options missing their value fail here with code 2, before any store is
    // opened.
    if (!p.parse(QCoreApplication::arguments())) {
        err() << "qvtasks: " << p.errorText() << '\n';
        return Usage;
    }
    if (p.isSet(QStringLiteral("help"))) {
        out() << p.helpText();
        return Done;
    }
    // The first word is the command. Each branch checks the total word count itself.
    const QStringList words = p.positionalArguments();
    const QString command = words.value(0);
    // Without --store, the folder is derived from the data folder.
    const QString storeFolder = p.isSet(store) ? p.value(store) : taskStoreFolder(dataFolderPath());
    // Prints the reason with a hint and yields the Usage code, so branches can return usage(...)
    // directly.
    auto usage = [&](const QString &why) {
        err() << "qvtasks: " << why << "\n" << "Try: qvtasks --help\n";
        return Usage;
    };

    // localStore is kept as its own pointer because run needs requestRun, which is called on the
    // store rather than the scheduler.
    auto localStore = std::make_shared<LocalTaskStore>(storeFolder);
    TaskScheduler scheduler(localStore, std::make_shared<SystemClock>());
    try {
        // Every command except create reads the folder first, so count and nameAt reflect what is
        // on disk.
        if (command != QLatin1String("create"))
            scheduler.refresh();
        // list with extra words does not return here. It falls through to the final usage message.
        if (command == QLatin1String("list") && words.size() == 1)
            return list(scheduler, storeFolder);
        if (command == QLatin1String("clashes") && words.size() == 1) {
            // The ini value, or an empty string when it is missing, is turned into weeks by
            // clashWeeksOf. A valid --weeks replaces it.
            int horizon = clashWeeksOf(
                ini::readValue(QDir(dataFolderPath()).filePath(QStringLiteral("qvsched.ini")), QStringLiteral("Options"),
                          QStringLiteral("clashweeks"))
                    .value_or(QString()));
            if (p.isSet(weeks)) {
                bool ok = false;
                horizon = p.value(weeks).toInt(&ok);
                // Anything outside 1 to 520, or anything that is not a number, is rejected before
                // any searching starts.
                if (!ok || horizon < 1 || horizon > 520)
                    return usage(QStringLiteral("--weeks takes a whole number of weeks from 1 to 520"));
            }
            QDateTime start = QDateTime::currentDateTime();
            if (p.isSet(from)) {
                // The format uses a space between date and time, unlike --start, which takes the
                // ISO form with a T.
                start = QDateTime::fromString(p.value(from), QStringLiteral("yyyy-MM-dd HH:mm"));
                if (!start.isValid())
                    return usage(QStringLiteral("--from takes a local date and time such as \"2026-12-14 20:00\""));
            }
            return clashes(scheduler, start, horizon);
        }
        if (command == QLatin1String("show") || command == QLatin1String("delete") || command == QLatin1String("run")) {
            // Exactly the command and one task. Extra words are an error rather than being
            // ignored.
            if (words.size() != 2)
                return usage(command + QStringLiteral(" takes one task: its name or its number"));
            const int index = findTask(scheduler, words.at(1));
            if (index == 0) {
                err() << "qvtasks: no task " << printable(words.at(1)) << " in " << storeFolder << '\n';
                return Failed;
            }
            if (command == QLatin1String("show"))
                return show(scheduler, index);
            if (command == QLatin1String("delete")) {
                // Without reading the task: an unreadable or refused one can be deleted too.
                const QString deleted = scheduler.nameAt(index);
                // The task is removed by its position, which was resolved from the refreshed
                // store.
                scheduler.remove(index);
                out() << "deleted " << printable(deleted) << '\n';
                return Done;
            }
            // The task is read before the service is checked. An unreadable task therefore ends
            // with code 1 even when no service runs.
            const Task task = scheduler.item(index);
            // A held store lock is taken to mean that a task service is running for this folder.
            if (!StoreLock::isHeld(storeFolder)) {
                err() << "qvtasks: no task service runs for " << storeFolder << "; start qvtaskd\n";
                return NoService;
            }
            // By the key the task is stored under: a file renamed by hand keeps its name inside.
            localStore->requestRun(task.key());
            out() << "asked the task service to run " << printable(task.name()) << '\n';
            return Done;
        }
        if (command == QLatin1String("create") && words.size() == 1) {
            // These three options have no defaults. The others fall back to empty text or to their
            // declared defaults.
            if (!p.isSet(name) || !p.isSet(application) || !p.isSet(start))
                return usage(QStringLiteral("create needs --name, --application and --start"));
            // Seconds are accepted here but dropped below, so 18:30:45 starts at 18:30.
            const QDateTime first = QDateTime::fromString(p.value(start), Qt::ISODate);
            if (!first.isValid())
                return usage(QStringLiteral("--start takes a local date and time such as 2026-12-04T18:30"));
            Trigger trigger;
            const QString t = p.value(type).toLower();
            // The type is lowercased first, so "Weekly" is accepted. Any other word gives -1.
            trigger.type = t == QLatin1String("once") ? TriggerType::Once
                           : t == QLatin1String("daily") ? TriggerType::Daily
                           : t == QLatin1String("weekly") ? TriggerType::Weekly : -1;
            if (trigger.type < 0)
                return usage(QStringLiteral("--type is once, daily or weekly"));
            for (const QString &day : p.value(days).split(u',', Qt::SkipEmptyParts)) {
                // Only the first three characters after trimming are compared, and case matters.
                // "Monday" matches Mon, but "mon" is rejected.
                const qsizetype bit = kDayNames.indexOf(day.trimmed().left(3), 0);
                if (bit < 0)
                    return usage(QStringLiteral("unknown week day ") + day);
                trigger.daysOfWeek |= 1 << bit;
            }
            // Days may be given for any type, but only a weekly trigger requires at least one.
            if (trigger.type == TriggerType::Weekly && trigger.daysOfWeek == 0)
                return usage(QStringLiteral("a weekly task needs --days"));
            bool ok = false;
            trigger.duration = p.value(duration).toInt(&ok);
            // Negative or non-numeric durations are rejected, while 0 is allowed.
            if (!ok || trigger.duration < 0)
                return usage(QStringLiteral("--duration takes whole minutes"));
            trigger.beginDate = first.date();
            trigger.startTime = QTime(first.time().hour(), first.time().minute());
            if (p.isSet(end)) {
                trigger.endDate = QDate::fromString(p.value(end), Qt::ISODate);
                if (!trigger.endDate.isValid())
                    return usage(QStringLiteral("--end takes a date such as 2026-12-31"));
                // The end date counts only with this flag set, which is what hasEndDate reads in
                // show.
                trigger.flags |= TriggerFlags::HasEndDate;
            }
            if (p.isSet(endAtDuration))
                trigger.flags |= TriggerFlags::KillAtDurationEnd;

            Task task = scheduler.create(p.value(name));
            task.setApplication(p.value(application));
            task.setParameters(p.value(parameters));
            // With neither option given, the flags are 0.
            task.setFlags((p.isSet(deleteWhenDone) ? TaskFlags::DeleteWhenDone : 0)
                          | (p.isSet(keepAwake) ? TaskFlags::SystemRequired : 0));
            // The task runs under the current user's name, with an empty second argument.
            task.setAccount(currentUserName(), QString());
            task.setMarkerText(p.value(marker));
            // create adds a trigger to the task, and the prepared trigger is copied over it.
            task.triggers().create() = trigger;
            task.save();
            // The next run is computed from the saved task, with its single trigger.
            out() << "created " << task.name() << ", next run " << timeText(task.nextRunTime()) << '\n';
            return Done;
        }
    } catch (const PlatformError &e) {
        err() << "qvtasks: " << printable(e.message()) << '\n';
        return Failed;
    }
    // Reached for an unknown command, or for list, clashes or create with extra words. The full
    // word list is echoed back.
    return usage(command.isEmpty() ? QStringLiteral("no command given") : QStringLiteral("unknown command ") + words.join(u' '));
}
