// The recording task format: names and parameter lines as written, and tasks read back.
#include "error.h"
#include "handover.h"
#include "options.h"
#include "recordingtask.h"
#include "testservices.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace qvpvr;
using namespace qvpvr::recording;

namespace {

// The base recording, which composes to the name News_1204_2026_1830_0060QV and to -limit:3600, 60
// minutes in seconds.
RecordingTask news()
{
    RecordingTask r;
    r.title = QStringLiteral("News");
    r.channel = QStringLiteral("12");
    r.startDate = QDate(2026, 12, 4);
    r.startTime = QTime(18, 30);
    r.endDate = QDate(2026, 12, 4);
    r.duration = 60;
    return r;
}

// The program folder holds the launcher, programFolder/qvsched, which reminders and external-tuner
// recordings use as their application; the second path is the TV application.
const ComposeOptions kPaths{QStringLiteral("/opt/qvpvr/bin"), QStringLiteral("/usr/bin/wintv2k.exe")};

} // namespace

class TestRecordingTask : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void composed_data();
    void composed();
    void remoteComposition_data();
    void remoteComposition();
    void recorderProgramIsLookedFor_data();
    void recorderProgramIsLookedFor();
    void stationKeptInTheTask_data();
    void stationKeptInTheTask();
    void readBack_data();
    void readBack();
    void readingFields_data();
    void readingFields();
};

void TestRecordingTask::composed_data()
{
    QTest::addColumn<RecordingTask>("input");
    QTest::addColumn<OptionSlots>("slots");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("application");
    QTest::addColumn<QString>("parameters");

    // With the default slots the parameters run " -c12 -ntod -nss -qdef " followed by the file and
    // limit switches.
    const OptionSlots defaults = defaultSlots();
    const QString tv = QStringLiteral("/usr/bin/wintv2k.exe");
    const QString launcher = QStringLiteral("/opt/qvpvr/bin/qvsched");
    const QString name = QStringLiteral("News_1204_2026_1830_0060QV");
    const QString file = QStringLiteral("-startr:News_1204_2026_1830_0060QV.mpg -limit:3600");

    QTest::newRow("once") << news() << defaults << name << tv << QStringLiteral(" -c12 -ntod -nss -qdef ") + file;
    // A daily recording keeps the task name, but its file name gets ### after the title.
    RecordingTask daily = news();
    daily.period = TriggerType::Daily;
    QTest::newRow("daily") << daily << defaults << name << tv
                           << QStringLiteral(" -c12 -ntod -nss -qdef -startr:News###_1204_2026_1830_0060QV.mpg -limit:3600");
    RecordingTask spaced = news();
    spaced.title = QStringLiteral("  News  ");
    QTest::newRow("title trimmed") << spaced << defaults << name << tv << QStringLiteral(" -c12 -ntod -nss -qdef ") + file;
    RecordingTask reminder = news();
    reminder.reminder = true;
    reminder.wintvOff = true;
    // A reminder runs the launcher and writes -remind in place of the leading blank; wintvOff adds
    // nothing here.
    QTest::newRow("reminder") << reminder << defaults << name << launcher << QStringLiteral("-remind -c12 -ntod -nss -qdef ") + file;
    RecordingTask tuner = news();
    tuner.station = ExternalTunerStation;
    tuner.wintvOff = true;
    // The external tuner also runs the launcher, and only in this case does WinTV off write "off"
    // at the front.
    QTest::newRow("external tuner, off") << tuner << defaults << name << launcher << QStringLiteral("off -c12 -ntod -nss -qdef ") + file;
    RecordingTask off = news();
    off.wintvOff = true;
    QTest::newRow("wintv, off not written") << off << defaults << name << tv << QStringLiteral(" -c12 -ntod -nss -qdef ") + file;
    RecordingTask mute = news();
    mute.mute = true;
    // Mute adds -mute between the slot switches and the file switch.
    QTest::newRow("mute") << mute << defaults << name << tv << QStringLiteral(" -c12 -ntod -nss -qdef -mute ") + file;
    // Slot 7 holds the switch written before the limit seconds, so with "-mute" there no separate
    // -mute is added and the limit reads -mute3600; slot 4 appears after -qdef.
    OptionSlots muteSlot = defaults;
    muteSlot[7] = QStringLiteral("-mute");
    muteSlot[4] = QStringLiteral("-x4");
    QTest::newRow("mute already a slot") << mute << muteSlot << name << tv
                                         << QStringLiteral(" -c12 -ntod -nss -qdef -x4 -startr:News_1204_2026_1830_0060QV.mpg -mute3600");
    // Empty and all-blank slots write nothing and the others are trimmed: /ch= goes before the
    // channel, /out= before the file name and /len= before the seconds.
    OptionSlots custom = {QString(), QStringLiteral("   "), QStringLiteral("-q"), QStringLiteral("-a3"), QStringLiteral("-a4"),
                          QStringLiteral("/ch="), QStringLiteral("/out="), QStringLiteral("  /len= "), QString()};
    QTest::newRow("blank slots, other switches") << news() << custom << name << tv
                                                 << QStringLiteral(" /ch=12 -q -a3 -a4 /out=News_1204_2026_1830_0060QV.mpg /len=3600");
    // Gives the name News_0109_2027_0705_0005QV and a limit of 5 × 60 = 300 seconds.
    RecordingTask shortOne = news();
    shortOne.duration = 5;
    shortOne.startTime = QTime(7, 5);
    shortOne.startDate = QDate(2027, 1, 9);
    QTest::newRow("five minutes") << shortOne << defaults << QStringLiteral("News_0109_2027_0705_0005QV") << tv
                                  << QStringLiteral(" -c12 -ntod -nss -qdef -startr:News_0109_2027_0705_0005QV.mpg -limit:300");
}

void TestRecordingTask::composed()
{
    QFETCH(RecordingTask, input);
    QFETCH(OptionSlots, slots);
    QFETCH(QString, name);
    QFETCH(QString, application);
    QFETCH(QString, parameters);

    const ComposedTask c = compose(input, slots, kPaths);
    QCOMPARE(c.name, name);
    // The name must be at least NameSuffixLength characters long, so that the suffix taken from it
    // is whole.
    QCOMPARE(c.name.right(NameSuffixLength).size(), NameSuffixLength);
    QCOMPARE(c.application, application);
    QCOMPARE(c.parameters, parameters);
}

// The trigger gets HasEndDate only for a recurring recording with the end date ticked; WinTV off
// adds KillAtDurationEnd and one extra minute, so 60 becomes 61.
void TestRecordingTask::remoteComposition_data()
{
    QTest::addColumn<int>("period");
    QTest::addColumn<bool>("endDateTicked");
    QTest::addColumn<bool>("wintvOff");
    QTest::addColumn<int>("flags");
    QTest::addColumn<int>("duration"); // minutes, as the trigger keeps them
    QTest::newRow("daily, end date ticked") << int(TriggerType::Daily) << true << false
                                           << int(TriggerFlags::HasEndDate) << 60;
    QTest::newRow("daily, no end date") << int(TriggerType::Daily) << false << false << 0 << 60;
    QTest::newRow("weekly, end date, WinTV off")
        << int(TriggerType::Weekly) << true << true
        << int(TriggerFlags::HasEndDate | TriggerFlags::KillAtDurationEnd) << 61;
    QTest::newRow("once: an end date means nothing") << int(TriggerType::Once) << true << false << 0 << 60;
}

// On another PC: no recurring mark in the file name, the end date kept as on this PC.
void TestRecordingTask::remoteComposition()
{
    QFETCH(int, period);
    QFETCH(bool, endDateTicked);
    QFETCH(bool, wintvOff);
    QFETCH(int, flags);
    QFETCH(int, duration);
    RemoteRecording handed;
    handed.recording = news();
    handed.recording.period = period;
    // The weekdays are set only for weekly rows and are zero otherwise.
    handed.recording.weekDays = period == TriggerType::Weekly ? 0x22 : 0;
    handed.recording.hasEndDate = endDateTicked;
    handed.recording.endDate = QDate(2027, 1, 31);
    handed.recording.wintvOff = wintvOff;
    handed.slots = defaultSlots();
    handed.programFolder = kPaths.programFolder;
    handed.tvApplication = kPaths.tvApplication;
    const ComposedTask c = composeRemote(handed);
    QCOMPARE(c.name, QStringLiteral("News_1204_2026_1830_0060QV"));
    QCOMPARE(c.application, kPaths.tvApplication);
    QVERIFY2(c.parameters.endsWith(QStringLiteral(" -startr:News_1204_2026_1830_0060QV.mpg -limit:3600")),
             qPrintable(c.parameters));
    QCOMPARE(c.trigger.flags, flags);
    QCOMPARE(c.trigger.duration, duration);
    QCOMPARE(c.trigger.endDate, QDate(2027, 1, 31));
    // The same recording on this PC differs only by the mark.
    const ComposedTask here = compose(handed.recording, handed.slots, kPaths);
    QCOMPARE(here.trigger, c.trigger);
    QCOMPARE(QString(here.parameters).remove(RecurringMark), c.parameters);
}

void TestRecordingTask::stationKeptInTheTask_data()
{
    // An empty station is read back as the external tuner because the application is the launcher.
    QTest::addColumn<QString>("station"); // empty: a task written before the station was kept
    QTest::addColumn<bool>("externalTuner");
    QTest::newRow("the tuner, with the launcher as the recorder") << "Tuner" << false;
    QTest::newRow("another input") << "Svideo/Composite" << false;
    QTest::newRow("the external tuner") << ExternalTunerStation << true;
    QTest::newRow("none kept: the launcher means the external tuner") << "" << true;
}

void TestRecordingTask::stationKeptInTheTask()
{
    QFETCH(QString, station);
    QFETCH(bool, externalTuner);
    test::TestServices ts;
    auto scheduler = ts.services.makeTaskScheduler();
    RecordingTask r = news();
    r.station = station;
    // appfile names the launcher: every recording's application is the launcher.
    const ComposeOptions launcherAsRecorder{QStringLiteral("/opt/qvpvr/bin"), QStringLiteral("/opt/qvpvr/bin/qvsched")};
    const ComposedTask c = compose(r, defaultSlots(), launcherAsRecorder);
    Task task = scheduler->create(c.name);
    writeInto(task, c, QStringLiteral("ann"));
    task.save();
    scheduler->refresh();
    const RecordingView v = read(scheduler->item(1), QStringLiteral("-c"));
    QCOMPARE(v.station, station);
    QCOMPARE(v.externalTuner, externalTuner);
    // editedRecording keeps the externalTuner reading.
    QCOMPARE(editedRecording(v).externalTuner, externalTuner);
}

// The expected paths give the lookup order: TvAppPath plus appfile when a program is there, then
// the folder passed as the third argument, then PATH, and otherwise TvAppPath plus appfile as
// written; an appfile that contains a slash is returned unchanged.
void TestRecordingTask::recorderProgramIsLookedFor_data()
{
    QTest::addColumn<QString>("tvAppPath"); // "$T/": the test's folder
    QTest::addColumn<QString>("appFile");
    QTest::addColumn<QString>("expected");
    // $T/tv/wintv and $T/bin/qvsched are programs, $T/path/myrecorder is one on PATH.
    QTest::newRow("TvAppPath and appfile name a program") << "$T/tv/" << "wintv" << "$T/tv/wintv";
    QTest::newRow("appfile beside this program") << "/usr/bin/" << "qvsched" << "$T/bin/qvsched";
    QTest::newRow("appfile on PATH") << "" << "myrecorder" << "$T/path/myrecorder";
    QTest::newRow("found nowhere: as written") << "/usr/bin/" << "nosuchrecorder" << "/usr/bin/nosuchrecorder";
    QTest::newRow("a path is taken as written") << "" << "tv/wintv" << "tv/wintv";
}

void TestRecordingTask::recorderProgramIsLookedFor()
{
    QFETCH(QString, tvAppPath);
    QFETCH(QString, appFile);
    QFETCH(QString, expected);
    QTemporaryDir top;
    // Empty files made executable by their owner, so the lookup finds them as programs.
    for (const char *program : {"tv/wintv", "bin/qvsched", "path/myrecorder"}) {
        const QString path = top.filePath(QLatin1String(program));
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.setPermissions(file.permissions() | QFile::ExeOwner);
    }
    // PATH is narrowed to the test's path folder and restored before QCOMPARE, because a failed
    // QCOMPARE returns at once and would leave PATH changed.
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(top.filePath(QStringLiteral("path"))));
    const QString got = recorderProgram(tvAppPath.replace(QLatin1String("$T"), top.path()), appFile,
                                        top.filePath(QStringLiteral("bin")));
    qputenv("PATH", path);
    QCOMPARE(got, expected.replace(QLatin1String("$T"), top.path()));
}

// The stored flags 1, 2 and 3 go with an end date, WinTV off and both; WinTV off also stores 61
// minutes for a 60-minute recording.
void TestRecordingTask::readBack_data()
{
    QTest::addColumn<RecordingTask>("input");
    QTest::addColumn<int>("storedDuration");
    QTest::addColumn<int>("storedFlags");

    QTest::newRow("once") << news() << 60 << 0;
    RecordingTask weeklyOff = news();
    weeklyOff.period = TriggerType::Weekly;
    weeklyOff.weekDays = 2 | 32;
    weeklyOff.wintvOff = true;
    QTest::newRow("weekly, wintv off") << weeklyOff << 61 << 2;
    RecordingTask dailyEnd = news();
    dailyEnd.period = TriggerType::Daily;
    dailyEnd.hasEndDate = true;
    dailyEnd.endDate = QDate(2026, 12, 31);
    QTest::newRow("daily, end date") << dailyEnd << 60 << 1;
    RecordingTask both = dailyEnd;
    both.wintvOff = true;
    QTest::newRow("daily, end date and wintv off") << both << 61 << 3;
    RecordingTask onceEnd = news();
    onceEnd.hasEndDate = true;
    // A once recording never sets the end-date flag, even when hasEndDate is ticked.
    QTest::newRow("once never marks an end date") << onceEnd << 60 << 0;
    RecordingTask tunerReminder = news();
    tunerReminder.reminder = true;
    tunerReminder.station = ExternalTunerStation;
    QTest::newRow("reminder") << tunerReminder << 60 << 0;
}

void TestRecordingTask::readBack()
{
    QFETCH(RecordingTask, input);
    QFETCH(int, storedDuration);
    QFETCH(int, storedFlags);

    test::TestServices ts;
    // Noon on the recording's day, before its 18:30 start.
    ts.clock->current = QDateTime(QDate(2026, 12, 4), QTime(12, 0));
    auto scheduler = ts.services.makeTaskScheduler();
    const ComposedTask c = compose(input, defaultSlots(), kPaths);
    Task task = scheduler->create(c.name);
    writeInto(task, c, QStringLiteral("ann"));
    task.save();
    // Right after saving, the task has not run yet.
    QCOMPARE(task.status(), TaskStatus::HasNotRun);

    scheduler->refresh();
    const Task stored = scheduler->item(1);
    QCOMPARE(stored.flags(), WrittenTaskFlags);
    QCOMPARE(stored.authorText(), AuthorText);
    QCOMPARE(stored.triggers().item(1).duration, storedDuration);
    QCOMPARE(stored.triggers().item(1).flags, storedFlags);

    const RecordingView v = read(stored, QStringLiteral("-c"));
    QVERIFY(isRecordingMarker(v.markerText));
    QCOMPARE(v.title, QStringLiteral("News"));
    QCOMPARE(v.reminder, input.reminder);
    // A reminder with the external tuner reads as an external tuner because usesLauncher holds for
    // that input.
    QCOMPARE(v.externalTuner, usesLauncher(input));
    QCOMPARE(v.type, input.period);
    QCOMPARE(v.duration, input.duration);
    QCOMPARE(v.wintvOff, input.wintvOff);
    // hasEndDate is read from the stored flag, so a ticked end date on a once recording reads back
    // as false.
    QCOMPARE(v.hasEndDate, bool(storedFlags & TriggerFlags::HasEndDate));
    // The end date reads back as given even when the flag is not set; news() sets it to the start
    // day.
    QCOMPARE(v.endDate, input.endDate);
    // Weekdays read back only for weekly recordings and as zero otherwise.
    QCOMPARE(v.weekDays, input.period == TriggerType::Weekly ? input.weekDays : 0);
    QCOMPARE(v.channel, QStringLiteral("12"));
    QCOMPARE(v.limit, 3600);
    QCOMPARE(v.start, QDateTime(QDate(2026, 12, 4), QTime(18, 30)));
}

// Own names lose their _…QV suffix and a legacy marker's name loses its suffix too, while another
// scheduler's name and a short name stay whole; a channel is read only from "-c" followed by
// digits and a blank, and row X shows that -limit:60 there does not give a limit.
void TestRecordingTask::readingFields_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("marker");
    QTest::addColumn<QString>("application");
    QTest::addColumn<QString>("parameters");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("launcher");
    QTest::addColumn<QString>("channel"); // "(none)" when it cannot be read
    QTest::addColumn<int>("limit");       // -1 when absent

    QTest::newRow("own") << "Film_0101_2027_2015_0090QV" << "HCW Scheduler PVRFile" << "/usr/bin/wintv2k.exe"
                         << " -c7 -startr:Film_0101_2027_2015_0090QV.mpg -limit:5400" << "Film" << false << "7" << 5400;
    QTest::newRow("legacy marker, no QV") << "Old_0101_2003_2015_0090xx" << "VO Razeridid ave VedUV" << "C:\\WinTV\\qvsched.exe"
                                          << "-remind -c3 -startr:x -limit:60" << "Old" << true << "3" << 60;
    QTest::newRow("other scheduler") << "Weekly backup" << "HCW Scheduler 2" << "/usr/local/bin/qvsched"
                                     << "-c44 -x" << "Weekly backup" << true << "44" << -1;
    QTest::newRow("short name") << "AQV" << "HCW Scheduler PVRFile" << "/usr/bin/qvschedx" << " -c12" << "AQV" << false << "(none)" << -1;
    QTest::newRow("no channel switch") << "X_1204_2026_1830_0060QV" << "HCW Scheduler PVRFile" << "qvsched.exe"
                                       << " /ch=4 -limit:60" << "X" << true << "(none)" << -1;
}

void TestRecordingTask::readingFields()
{
    QFETCH(QString, name);
    QFETCH(QString, marker);
    QFETCH(QString, application);
    QFETCH(QString, parameters);
    QFETCH(QString, title);
    QFETCH(bool, launcher);
    QFETCH(QString, channel);
    QFETCH(int, limit);

    // Every marker in these rows counts as a scheduler's, the other scheduler's "HCW Scheduler 2"
    // included.
    QVERIFY(isSchedulerMarker(marker));
    QCOMPARE(titleOf(name, marker), title);
    QCOMPARE(isLauncher(application), launcher);
    QCOMPARE(channelOf(parameters, QStringLiteral("-c")).value_or(QStringLiteral("(none)")), channel);
    QCOMPARE(limitOf(parameters).value_or(-1), limit);
}

QTEST_GUILESS_MAIN(TestRecordingTask)
#include "tst_recordingtask.moc"
