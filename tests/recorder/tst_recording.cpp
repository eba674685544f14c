// Real recordings of ffmpeg's test picture: a 3-second recording is an MPEG program stream with
// one picture and one sound stream of about 3 seconds, and a recording ended by SIGTERM to its
// process group, as the task service ends runs, is still a file that plays.
#include "launcherfixture.h"

#include <QStandardPaths>
#include <QtTest>
#include <cerrno>
#include <csignal>
#include <unistd.h>

using namespace qvpvr::test;

namespace {

struct Probe
{
    QString format;
    int video = 0;
    int audio = 0;
    double seconds = -1;
    QString error;
};

// What ffprobe reads in a file.
Probe probe(const QString &file)
{
    Probe p;
    QProcess ffprobe;
    ffprobe.start(QStringLiteral("ffprobe"), {"-v", "error", "-show_entries", "format=format_name,duration:stream=codec_type",
                                              "-of", "default=noprint_wrappers=1", file});
    if (!ffprobe.waitForFinished(60000) || ffprobe.exitCode() != 0) {
        p.error = QString::fromLocal8Bit(ffprobe.readAllStandardError());
        return p;
    }
    for (const QByteArray &line : ffprobe.readAllStandardOutput().split('\n')) {
        if (line == "codec_type=video")
            ++p.video;
        else if (line == "codec_type=audio")
            ++p.audio;
        else if (line.startsWith("format_name="))
            p.format = QString::fromLatin1(line.mid(12));
        else if (line.startsWith("duration="))
            p.seconds = line.mid(9).toDouble();
    }
    return p;
}

// The fixture's environment with the real TV tools instead of the stand-ins.
QProcessEnvironment realTools(const LauncherFixture &f)
{
    QProcessEnvironment env = f.environment();
    env.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
    return env;
}

} // namespace

class TestRecording : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void threeSeconds();
    void sigtermLeavesPlayableFile();
};

void TestRecording::initTestCase()
{
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty())
        QSKIP("ffmpeg is not installed (scripts/deps.sh installs it)");
}

void TestRecording::threeSeconds()
{
    LauncherFixture f;
    f.writeSettings("[Options]\nlibpath=$LIB\n[Recorder]\nBackend=test\n");
    const QString name = QStringLiteral("Clip_1204_2026_1830_0001QV.mpg");
    QProcessEnvironment env = realTools(f);
    env.insert(QStringLiteral("QVPVR_PARAMETERS"), " -c12 -ntod -nss -qdef -startr:" + name + " -limit:3");
    const LauncherRun run = f.runProgram(LauncherFixture::qvsched(), {}, env);
    QVERIFY2(run.exitCode == 0, run.err.constData());
    QCOMPARE(f.libraryFiles(), QStringList{name});

    const Probe p = probe(f.library() + u'/' + name);
    QVERIFY2(p.error.isEmpty(), qPrintable(p.error));
    QCOMPARE(p.format, QStringLiteral("mpeg"));
    QCOMPARE(p.video, 1);
    QCOMPARE(p.audio, 1);
    QVERIFY2(p.seconds >= 2.5 && p.seconds <= 3.5, qPrintable(QString::number(p.seconds)));
}

void TestRecording::sigtermLeavesPlayableFile()
{
    LauncherFixture f;
    f.writeSettings("[Options]\nlibpath=$LIB\n[Recorder]\nBackend=test\n");
    const QString name = QStringLiteral("Long_1204_2026_1830_0060QV.mpg");
    QProcessEnvironment env = realTools(f);
    env.insert(QStringLiteral("QVPVR_PARAMETERS"), " -c12 -ntod -nss -qdef -startr:" + name + " -limit:3600");

    // A session of its own, as the task service starts a run, so the whole run can be signalled.
    QProcess p;
    p.setProcessEnvironment(env);
    p.setChildProcessModifier([] { ::setsid(); });
    p.start(LauncherFixture::qvsched(), {});
    QVERIFY(p.waitForStarted(30000));
    const pid_t group = pid_t(p.processId());
    const QString file = f.library() + u'/' + name;
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(file).size() > 0, 60000);
    // A second of recording is in the file.
    QTRY_VERIFY_WITH_TIMEOUT(probe(file).seconds > 1, 60000);
    QCOMPARE(::kill(-group, SIGTERM), 0);
    QTRY_VERIFY_WITH_TIMEOUT(p.state() == QProcess::NotRunning, 30000);
    const QByteArray said = p.readAllStandardError() + p.readAllStandardOutput();
    QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0, said.constData());
    // Nothing of the run is left: the encoder ended with it.
    QCOMPARE(::kill(-group, 0), -1);
    QCOMPARE(errno, ESRCH);

    const Probe probed = probe(file);
    QVERIFY2(probed.error.isEmpty(), qPrintable(probed.error));
    QCOMPARE(probed.format, QStringLiteral("mpeg"));
    QCOMPARE(probed.video, 1);
    QCOMPARE(probed.audio, 1);
    QVERIFY2(probed.seconds > 0.5 && probed.seconds < 60, qPrintable(QString::number(probed.seconds)));
}

QTEST_GUILESS_MAIN(TestRecording)
#include "tst_recording.moc"
