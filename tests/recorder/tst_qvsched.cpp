// The launcher qvsched run as the task service runs it, with stand-ins for the TV tools first on
// PATH: the commands each backend runs, the files it makes and refuses to make, lines it cannot
// read, a full disk, and reminders with and without a notification server.
#include "launcherfixture.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDir>
#include <QStandardPaths>
#include <QtTest>
#include <unistd.h>

using namespace qvpvr::test;

namespace {

const QString kNews = QStringLiteral("News_1204_2026_1830_0001QV.mpg");
const QString kLine = QStringLiteral(" -c12 -ntod -nss -qdef -startr:News_1204_2026_1830_0001QV.mpg -limit:1");

// The arguments of the MPEG-2 program stream every ffmpeg recording ends with.
const QString kProgramStream = QStringLiteral("|-c:v|mpeg2video|-q:v|3|-c:a|mp2|-b:a|192k|-f|vob|pipe:1");

// A notification server on a private bus: remembers what it was asked to show.
class NotificationServer : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    QStringList shown; // "summary|body"
public Q_SLOTS:
    uint Notify(const QString &, uint, const QString &, const QString &summary, const QString &body,
                const QStringList &, const QVariantMap &, int)
    {
        shown.append(summary + u'|' + body);
        return uint(shown.size());
    }
};

// A session bus of the test's own.
class PrivateBus
{
public:
    PrivateBus()
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            return;
        m_daemon.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (!m_daemon.waitForStarted(10000))
            return;
        QDeadlineTimer deadline(20000);
        while (!m_daemon.canReadLine() && !deadline.hasExpired())
            m_daemon.waitForReadyRead(500);
        address = QString::fromLocal8Bit(m_daemon.readLine().trimmed());
    }
    ~PrivateBus()
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("qvsched-test"));
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(10000)) {
            m_daemon.kill();
            m_daemon.waitForFinished();
        }
    }
    QString address;

private:
    QProcess m_daemon;
};

} // namespace

class TestQvsched : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void backendCommands_data();
    void backendCommands();
    void missingProgramIsNamed();
    void recurringRunsAreNumbered();
    void existingFileIsKept();
    void unreadableLines_data();
    void unreadableLines();
    void lineFromArguments();
    void titleWithBlanksComesWhole();
    void unsafeNameStaysInLibrary();
    void libraryMissing();
    void fullDisk();
    void unknownSwitchesAndMuteAreLogged();
    void reminderWithoutSessionBus();
    void reminderAsNotification();
};

void TestQvsched::backendCommands_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("lastLine"); // a part of it
    QTest::addColumn<bool>("fileKept");

    const QByteArray lib = "[Options]\nlibpath=$LIB\n";
    const QByteArray v4l2 = lib + "[Recorder]\nBackend=v4l2\nDevice=$DIR/video0\n";
    const QByteArray channels = "[Recorder Channels]\n12=503.25\n";
    const QString dev = QStringLiteral("$DIR/video0");
    const QString ffmpegV4l2 = "ffmpeg|-hide_banner|-loglevel|error|-f|v4l2|-thread_queue_size|512|-i|" + dev;
    const QString alsaDefault = QStringLiteral("|-f|alsa|-thread_queue_size|512|-i|default");

    QTest::newRow("v4l2 raw card, tuned")
        << v4l2 + channels << kLine << QStringList{"STUB_FORMAT=YUYV"}
        << QStringList{"v4l2-ctl|-d|" + dev + "|--get-fmt-video", "v4l2-ctl|-d|" + dev + "|--set-freq=503.25",
                       ffmpegV4l2 + alsaDefault + "|-t|1" + kProgramStream}
        << 0 << "recorded" << true;
    QTest::newRow("v4l2 raw card: input, standard and sound device")
        << v4l2 + "Format=raw\nInput=0\nStandard=pal\nAudio=hw:1,0\n" + channels << kLine << QStringList()
        << QStringList{"v4l2-ctl|-d|" + dev + "|--set-input=0", "v4l2-ctl|-d|" + dev + "|--set-standard=pal",
                       "v4l2-ctl|-d|" + dev + "|--set-freq=503.25",
                       ffmpegV4l2 + "|-f|alsa|-thread_queue_size|512|-i|hw:1,0|-t|1" + kProgramStream}
        << 0 << "recorded" << true;
    QTest::newRow("v4l2 raw card without sound")
        << v4l2 + "Format=raw\nAudio=none\n" + channels << kLine << QStringList()
        << QStringList{"v4l2-ctl|-d|" + dev + "|--set-freq=503.25", ffmpegV4l2 + "|-t|1" + kProgramStream} << 0
        << "recorded" << true;
    // The stand-in device ends after its bytes, as a card that vanishes does: what came is kept.
    QTest::newRow("v4l2 MPEG card, copied as it is")
        << v4l2 + channels << kLine << QStringList{"STUB_FORMAT=MPEG"}
        << QStringList{"v4l2-ctl|-d|" + dev + "|--get-fmt-video", "v4l2-ctl|-d|" + dev + "|--set-freq=503.25"} << 1
        << "the TV card stopped delivering after 0 s; " << true;
    QTest::newRow("external tuner: its input and the box's command, no tuning")
        << v4l2 + "Format=raw\nExternalInput=1\nExternalTunerCommand=irsend SEND_ONCE \"cable box\"\n" + channels
        << "off -c7 -ntod -nss -qdef -startr:" + kNews + " -limit:1" << QStringList()
        << QStringList{"v4l2-ctl|-d|" + dev + "|--set-input=1", "irsend|SEND_ONCE|cable box|7",
                       ffmpegV4l2 + alsaDefault + "|-t|1" + kProgramStream}
        << 0 << "recorded" << true;
    QTest::newRow("dvb: the service whose VCHANNEL is the channel")
        << lib + "[Recorder]\nBackend=dvb\nDevice=/dev/dvb/adapter1\nChannelsConf=$DIR/channels.conf\n" << kLine
        << QStringList()
        << QStringList{"dvbv5-zap|-c|$DIR/channels.conf|-a|1|-r|-p|-o|-|-t|1|News 24"} << 0 << "recorded" << true;
    QTest::newRow("dvb: the legacy zap format, by place, default adapter")
        << lib + "[Recorder]\nBackend=dvb\nChannelsConf=$DIR/zap.conf\n"
        << " -c2 -ntod -nss -qdef -startr:" + kNews + " -limit:1" << QStringList()
        << QStringList{"dvbv5-zap|-c|$DIR/zap.conf|-I|ZAP|-a|0|-r|-p|-o|-|-t|1|BBC TWO"} << 0 << "recorded" << true;
    QTest::newRow("test picture")
        << lib + "[Recorder]\nBackend=test\n" << kLine << QStringList()
        << QStringList{"ffmpeg|-hide_banner|-loglevel|error|-re|-f|lavfi|-i|testsrc=size=720x576:rate=25|-re|-f|lavfi"
                       "|-i|sine=frequency=1000:sample_rate=48000|-t|1" + kProgramStream}
        << 0 << "recorded" << true;
    QTest::newRow("encoder ends long before the limit")
        << lib + "[Recorder]\nBackend=test\n" << " -c12 -startr:" + kNews + " -limit:60" << QStringList()
        << QStringList{"ffmpeg|-hide_banner|-loglevel|error|-re|-f|lavfi|-i|testsrc=size=720x576:rate=25|-re|-f|lavfi"
                       "|-i|sine=frequency=1000:sample_rate=48000|-t|60" + kProgramStream}
        << 1 << "the TV card stopped delivering after 0 s; $DIR/library/" + kNews + " keeps what was recorded" << true;
    QTest::newRow("channel without a frequency")
        << v4l2 + "Format=raw\n" << kLine << QStringList() << QStringList() << 1
        << "channel 12 has no frequency: add the line 12=<MHz> to the [Recorder Channels] section" << false;
    QTest::newRow("tuning fails")
        << v4l2 + "Format=raw\n" + channels << kLine
        << QStringList{"STUB_FAIL=--set-freq", "STUB_FAIL_TEXT=VIDIOC_S_FREQUENCY: failed: Invalid argument"}
        << QStringList{"v4l2-ctl|-d|" + dev + "|--set-freq=503.25"} << 1
        << "tuning failed: v4l2-ctl -d " + dev + " --set-freq=503.25 ended with exit code 1: VIDIOC_S_FREQUENCY" << false;
    QTest::newRow("card busy")
        << v4l2 + "Format=raw\n" + channels << kLine
        << QStringList{"STUB_FAIL=--set-freq", "STUB_FAIL_TEXT=VIDIOC_S_FREQUENCY: failed: Device or resource busy"}
        << QStringList{"v4l2-ctl|-d|" + dev + "|--set-freq=503.25"} << 1 << "the TV card " + dev + " is busy" << false;
    QTest::newRow("encoder finds the card busy")
        << v4l2 + "Format=raw\n" + channels << kLine
        << QStringList{"STUB_FAIL=pipe:1", "STUB_FAIL_TEXT=[video4linux2,v4l2 @ 0x1] Cannot open video device " + dev
                                                             + ": Device or resource busy"}
        << QStringList{"v4l2-ctl|-d|" + dev + "|--set-freq=503.25", ffmpegV4l2 + alsaDefault + "|-t|1" + kProgramStream}
        << 1 << "the TV card " + dev + " is busy" << false;
    QTest::newRow("card missing") << lib + "[Recorder]\nBackend=v4l2\nDevice=$DIR/video9\n" << kLine << QStringList()
                                  << QStringList() << 1 << "the TV card $DIR/video9 does not exist" << false;
    QTest::newRow("dvb channel not in the file")
        << lib + "[Recorder]\nBackend=dvb\nChannelsConf=$DIR/channels.conf\n"
        << " -c99 -startr:" + kNews + " -limit:1" << QStringList() << QStringList() << 1
        << "channel 99 is not in the channels file $DIR/channels.conf" << false;
    QTest::newRow("dvb for an external tuner")
        << lib + "[Recorder]\nBackend=dvb\n" << "off -c7 -startr:" + kNews + " -limit:1" << QStringList()
        << QStringList() << 1 << "a DVB card has no input for an external tuner box" << false;
    QTest::newRow("unknown backend") << lib + "[Recorder]\nBackend=wintv\n" << kLine << QStringList() << QStringList()
                                     << 1 << "Backend=wintv" << false;
}

void TestQvsched::backendCommands()
{
    QFETCH(QByteArray, settings);
    QFETCH(QString, line);
    QFETCH(QStringList, environment);
    QFETCH(QStringList, calls);
    QFETCH(int, exitCode);
    QFETCH(QString, lastLine);
    QFETCH(bool, fileKept);

    LauncherFixture f;
    f.writeSettings(settings);
    f.writeFile(QStringLiteral("video0"), QByteArray("\x00\x00\x01\xba", 4) + QByteArray(4092, '\0'));
    f.writeFile(QStringLiteral("channels.conf"), "[Das Erste HD]\n\tVCHANNEL = 1\n[News 24]\n\tSERVICE_ID = 28006\n"
                                                 "\tVCHANNEL = 12\n");
    f.writeFile(QStringLiteral("zap.conf"), "BBC ONE:505833330:INVERSION_AUTO:600:601:4173\n"
                                            "BBC TWO:505833330:INVERSION_AUTO:610:611:4287\n");
    const LauncherRun run = f.run(line, environment);

    QCOMPARE(f.calls(), calls);
    QVERIFY2(run.exitCode == exitCode, run.err.constData());
    QString expected = lastLine;
    expected.replace(QStringLiteral("$DIR"), QFileInfo(f.path(QStringLiteral("x"))).path());
    QVERIFY2(run.lastLine().contains(expected), qPrintable(run.lastLine()));
    QCOMPARE(f.libraryFiles(), fileKept ? QStringList{kNews} : QStringList());
    if (fileKept)
        QVERIFY(f.readFile(QStringLiteral("library/") + kNews).startsWith(QByteArray("\x00\x00\x01", 3))
                || f.readFile(QStringLiteral("library/") + kNews).startsWith('G'));
}

void TestQvsched::missingProgramIsNamed()
{
    LauncherFixture f;
    f.writeSettings("[Options]\nlibpath=$LIB\n[Recorder]\nBackend=test\n");
    QDir().mkpath(f.path(QStringLiteral("empty")));
    const LauncherRun run = f.run(kLine, {"PATH=$DIR/empty"});
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.lastLine(), QStringLiteral("qvsched: ffmpeg cannot be started: is the Debian package ffmpeg installed?"));
    QCOMPARE(f.libraryFiles(), QStringList());
}

void TestQvsched::recurringRunsAreNumbered()
{
    LauncherFixture f;
    f.writeSettings("[Options]\nlibpath=$LIB\n[Recorder]\nBackend=test\n");
    const QString line = QStringLiteral("off -c12 -ntod -nss -qdef -startr:News###_1204_2026_1830_0001QV.mpg -limit:1");
    QCOMPARE(f.run(line).exitCode, 0);
    QCOMPARE(f.libraryFiles(), QStringList{"News001_1204_2026_1830_0001QV.mpg"});
    QCOMPARE(f.run(line).exitCode, 0);
    QCOMPARE(f.libraryFiles(),
             (QStringList{"News001_1204_2026_1830_0001QV.mpg", "News002_1204_2026_1830_0001QV.mpg"}));
}

void TestQvsched::existingFileIsKept()
{
    LauncherFixture f;
    f.writeSettings("[Options]\nlibpath=$LIB\n[Recorder]\nBackend=test\n");
    f.writeFile(QStringLiteral("library/") + kNews, "last week's recording");
    const LauncherRun run = f.run(kLine);
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.lastLine().endsWith(kNews + QStringLiteral(" exists already and is not overwritten")),
             qPrintable(run.lastLine()));
    QCOMPARE(f.readFile(QStringLiteral("library/") + kNews), QByteArray("last week's recording"));
    QCOMPARE(f.calls(), QStringList()); // the card was left alone
}

void TestQvsched::unreadableLines_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("message");
    QTest::newRow("no file switch") << " -c12 -ntod -nss -qdef News.mpg -limit:60"
                                    << "qvsched: the parameter line has no file switch \"-startr:\"";
    QTest::newRow("no length") << " -c12 -startr:" + kNews
                               << "qvsched: the parameter line has no recording length (\"-limit:\" and the seconds "
                                  "after the file name)";
    QTest::newRow("length not a number") << " -c12 -startr:" + kNews + " -limit:1h"
                                         << "qvsched: the recording length \"-limit:1h\" is not a whole number of seconds";
    QTest::newRow("blank line") << "   " << "qvsched: no parameter line was given";
}

void TestQvsched::unreadableLines()
{
    QFETCH(QString, line);
    LauncherFixture f;
    f.writeSettings("[Options]\nlibpath=$LIB\n[Recorder]\nBackend=test\n");
    const LauncherRun run = f.run(line);
    QCOMPARE(run.exitCode, 2);
    QTEST(run.lastLine(), "message");
    QCOMPARE(f.libraryFiles(), QStringList());
    QCOMPARE(f.calls(), QStringList());
}

void TestQvsched::lineFromArguments()
{
    LauncherFixture f;
    f.writeSettings("[Options]\nlibpath=$LIB\n[Recorder]\nBackend=test\n");
    const LauncherRun run = f.run(kLine, {}, false);
    QVERIFY2(run.exitCode == 0, run.err.constData());
    QCOMPARE(f.libraryFiles(), QStringList{kNews});
}

void TestQvsched::titleWithBlanksComesWhole()
{
    // The service splits the line at blanks for the arguments; the environment has it whole.
    LauncherFixture f;
    f.writeSettings("[Options]\nlibpath=$LIB\n[Recorder]\nBackend=test\n");
    const QString name = QStringLiteral("The  Late Show_1204_2026_2330_0001QV.mpg");
    QProcessEnvironment env = f.environment();
    env.insert(QStringLiteral("QVPVR_PARAMETERS"), " -c12 -ntod -nss -qdef -startr:" + name + " -limit:1");
    const LauncherRun run = f.runProgram(LauncherFixture::qvsched(),
                                         {"-c12", "-ntod", "-nss", "-qdef", "-startr:The", "Late",
                                          "Show_1204_2026_2330_0001QV.mpg", "-limit:1"},
                                         env);
    QVERIFY2(run.exitCode == 0, run.err.constData());
    QCOMPARE(f.libraryFiles(), QStringList{name});
}

void TestQvsched::unsafeNameStaysInLibrary()
{
    LauncherFixture f;
    f.writeSettings("[Options]\nlibpath=$LIB\n[Recorder]\nBackend=test\n");
    const LauncherRun run = f.run(QStringLiteral(" -c12 -startr:../home/escape\x01_1204_2026_1830_0001QV.mpg -limit:1"));
    QVERIFY2(run.exitCode == 0, run.err.constData());
    QCOMPARE(f.libraryFiles(), QStringList{"___home_escape_1204_2026_1830_0001QV.mpg"});
    QVERIFY(!QFile::exists(f.path(QStringLiteral("home/escape\x01_1204_2026_1830_0001QV.mpg"))));
    QCOMPARE(QDir(f.path(QStringLiteral("home"))).entryList(QDir::Files), QStringList{"qvsched.ini"});
}

void TestQvsched::libraryMissing()
{
    LauncherFixture f;
    f.writeSettings("[Options]\nlibpath=$DIR/gone\n[Recorder]\nBackend=test\n");
    const LauncherRun run = f.run(kLine);
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.lastLine(), "qvsched: the library folder " + f.path(QStringLiteral("gone")) + " does not exist");
    QCOMPARE(f.calls(), QStringList());
}

void TestQvsched::fullDisk()
{
    LauncherFixture f;
    f.writeSettings("[Options]\nlibpath=$LIB\n[Recorder]\nBackend=test\n");
    const QStringList unshare = ::geteuid() == 0 ? QStringList{"-m"} : QStringList{"-r", "-m"};
    QProcess probe;
    probe.start(QStringLiteral("unshare"), unshare + QStringList{"true"});
    if (!probe.waitForFinished(30000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        QSKIP("this machine allows no mount namespace (unshare refused)");

    // A 64 KiB library; the stand-in encoder sends 300 KB. The file's size is told from inside,
    // where the small file system is.
    QProcessEnvironment env = f.environment();
    env.insert(QStringLiteral("QVPVR_PARAMETERS"), kLine);
    env.insert(QStringLiteral("STUB_BYTES"), QStringLiteral("300000"));
    const LauncherRun run = f.runProgram(
        QStringLiteral("unshare"),
        unshare + QStringList{"sh", "-c",
                              "mount -t tmpfs -o size=64k tmpfs \"$1\" || exit 77; \"$2\"; rc=$?; "
                              "stat -c 'size %s' \"$1\"/*.mpg >&2; exit $rc",
                              "sh", f.library(), LauncherFixture::qvsched()},
        env);
    if (run.exitCode == 77)
        QSKIP(qPrintable("this machine refused to mount a small file system: " + QString::fromLocal8Bit(run.err)));
    QCOMPARE(run.exitCode, 1);
    const QString said = QString::fromLocal8Bit(run.err);
    QVERIFY2(said.contains("qvsched: the disk is full: the recording stopped after 0 s; " + f.library() + u'/' + kNews
                           + " keeps what was recorded\n"),
             qPrintable(said));
    const qsizetype at = said.lastIndexOf(QLatin1String("size "));
    QVERIFY2(at >= 0 && said.mid(at + 5).trimmed().toLongLong() > 32768, qPrintable(said));
}

void TestQvsched::unknownSwitchesAndMuteAreLogged()
{
    LauncherFixture f;
    f.writeSettings("[Options]\nlibpath=$LIB\n[Recorder]\nBackend=test\n");
    const LauncherRun run = f.run(" -c12 -ntod -zzz -mute -startr:" + kNews + " -limit:1 -extra");
    QVERIFY2(run.exitCode == 0, run.err.constData());
    QVERIFY(run.err.contains("qvsched: ignored the unknown switch \"-zzz\"\n"));
    QVERIFY(run.err.contains("qvsched: ignored the unknown switch \"-extra\"\n"));
    QVERIFY(run.err.contains("qvsched: -mute: there is no viewer to mute"));
    QCOMPARE(f.libraryFiles(), QStringList{kNews});
}

void TestQvsched::reminderWithoutSessionBus()
{
    LauncherFixture f;
    f.writeSettings("[Options]\nlibpath=$LIB\n[Recorder]\nBackend=test\n");
    const LauncherRun run = f.run(QStringLiteral("-remind -c7 -ntod -nss -qdef -startr:Film_1204_2026_2015_0090QV.mpg -limit:5400"));
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, QByteArray("Reminder: Film, channel 7\n"));
    QCOMPARE(f.libraryFiles(), QStringList());
    QCOMPARE(f.calls(), QStringList());
}

void TestQvsched::reminderAsNotification()
{
    PrivateBus bus;
    if (bus.address.isEmpty())
        QSKIP("no dbus-daemon to run a session bus of the test's own");
    LauncherFixture f;
    f.writeSettings("[Options]\nlibpath=$LIB\n");
    const QString line = QStringLiteral("-remind -c7 -ntod -nss -qdef -startr:Film###_1204_2026_2015_0090QV.mpg -limit:5400");

    // A bus without a notification server: the reminder goes to standard output.
    LauncherRun run = f.run(line, {"DBUS_SESSION_BUS_ADDRESS=" + bus.address});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, QByteArray("Reminder: Film, channel 7\n"));

    QDBusConnection connection = QDBusConnection::connectToBus(bus.address, QStringLiteral("qvsched-test"));
    QVERIFY(connection.isConnected());
    NotificationServer server;
    QVERIFY(connection.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &server,
                                      QDBusConnection::ExportAllSlots));
    QVERIFY(connection.registerService(QStringLiteral("org.freedesktop.Notifications")));

    // The server answers from this test's event loop, so qvsched runs beside it.
    QProcess p;
    QProcessEnvironment env = f.environment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address);
    env.insert(QStringLiteral("QVPVR_PARAMETERS"), line);
    p.setProcessEnvironment(env);
    p.start(LauncherFixture::qvsched(), {});
    QTRY_VERIFY_WITH_TIMEOUT(p.state() == QProcess::NotRunning, 60000);
    QCOMPARE(p.exitCode(), 0);
    QCOMPARE(server.shown, QStringList{"Film|Channel 7"});
    QCOMPARE(p.readAllStandardOutput(), QByteArray("qvsched: reminder shown: Film, channel 7\n"));
}

QTEST_GUILESS_MAIN(TestQvsched)
#include "tst_qvsched.moc"
