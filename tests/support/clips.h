#pragma once
// Video clips made by a test with ffmpeg, so that each test shows the clip it plays.
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QtTest>

namespace qvpvr::test {

// Runs ffmpeg with args (output file last); false, with ffmpeg's own words in the log, on failure.
inline bool runFfmpeg(const QStringList &args)
{
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty()) {
        qWarning("ffmpeg is not installed");
        return false;
    }
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(ffmpeg, QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y")} + args);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        p.kill();
        p.waitForFinished();
        qWarning("ffmpeg failed: %s", p.readAll().constData());
        return false;
    }
    return true;
}

// An MPEG-2 program stream of the test picture with a tone, 160 x 120 at 25 frames a second.
inline bool makeMpegClip(const QString &path, int seconds)
{
    const QString d = QString::number(seconds);
    return runFfmpeg({"-f", "lavfi", "-i", "testsrc=duration=" + d + ":size=160x120:rate=25", "-f", "lavfi", "-i",
                      "sine=duration=" + d, "-c:v", "mpeg2video", "-c:a", "mp2", "-f", "vob", path});
}

// A long clip that costs little: 64 x 48, one frame a second, no sound (an AVI file).
inline bool makeSparseClip(const QString &path, int seconds)
{
    return runFfmpeg({"-f", "lavfi", "-i", "testsrc=duration=" + QString::number(seconds) + ":size=64x48:rate=1",
                      "-c:v", "mpeg4", "-g", "5", path});
}

} // namespace qvpvr::test
