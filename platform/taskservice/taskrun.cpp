/*
 * Wraps one QProcess for a task run and turns its signals into started, failedToStart and a single
 * finished. start sets the program, the split arguments, the environment and the log file, then
 * arms a WallTimer for the end instant when one is given. When that timer fires, endNow sends
 * SIGTERM and starts the kill timer, which sends SIGKILL ten seconds later if the process still
 * runs. The destructor does the same stop, but waits for it before returning.
 */
#include "taskrun.h"

#include "processstarter.h"
#include "walltimer.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <csignal>

namespace qvpvr {

TaskRun::TaskRun(const RunRequest &request, QObject *parent) : QObject(parent), m_request(request)
{
    m_killTimer = new QTimer(this);
    m_killTimer->setSingleShot(true);
    m_killTimer->setInterval(KillDelayMs);
    connect(m_killTimer, &QTimer::timeout, this, [this] {
        if (isRunning())
            m_process.kill();
    });

    connect(&m_process, &QProcess::started, this, &TaskRun::started);
    connect(&m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // m_reported lets at most one of failedToStart and finished reach the service for a run,
        // whichever comes first.
        if (error == QProcess::FailedToStart && !m_reported) {
            m_reported = true;
            Q_EMIT failedToStart(m_process.errorString());
        }
    });
    connect(&m_process, &QProcess::finished, this, [this](int exitCode, QProcess::ExitStatus status) {
        // The process is gone, so neither a pending SIGKILL nor a later end of duration may act on
        // it.
        m_killTimer->stop();
        if (m_endTimer)
            m_endTimer->disarm();
        if (m_reported)
            return;
        m_reported = true;
        Q_EMIT finished(status == QProcess::NormalExit ? exitCode : -1, m_endedAtDuration);
    });
}

TaskRun::~TaskRun()
{
    if (isRunning()) {
        // A recorder gets the chance to close its file, as at the end of a duration.
        m_process.terminate();
        if (!m_process.waitForFinished(KillDelayMs)) {
            m_process.kill();
            m_process.waitForFinished(KillDelayMs);
        }
    }
}

void TaskRun::start()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QVPVR_PARAMETERS"), m_request.parameters);
    m_process.setProcessEnvironment(env);
    m_process.setProgram(m_request.application);
    m_process.setArguments(splitWindowsCommandLine(m_request.parameters));
    m_process.setWorkingDirectory(QDir::homePath());
    m_process.setStandardInputFile(QProcess::nullDevice());
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    if (!m_request.runLog.isEmpty()) {
        QDir().mkpath(QFileInfo(m_request.runLog).absolutePath());
        m_process.setStandardOutputFile(m_request.runLog, QIODevice::Append);
    }

    if (m_request.endAt.isValid()) {
        m_endTimer = new WallTimer(this);
        connect(m_endTimer, &WallTimer::fired, this, &TaskRun::endNow);
        // a clock change re-arms the same instant, which is still the end of the recording
        connect(m_endTimer, &WallTimer::clockChanged, this, [this] { m_endTimer->arm(m_request.endAt); });
    }
    m_process.start();
    // The end timer stays disarmed when the process is already NotRunning right after start,
    // because there is nothing left to end.
    if (m_endTimer && isRunning())
        m_endTimer->arm(m_request.endAt);
}

void TaskRun::endNow()
{
    if (!isRunning())
        return;
    // This is set before the signal, so the finished handler reports the run as ended at its
    // duration even when SIGKILL was needed.
    m_endedAtDuration = true;
    ::kill(pid_t(m_process.processId()), SIGTERM);
    m_killTimer->start();
}

} // namespace qvpvr
