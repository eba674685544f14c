#pragma once
// One run of a task's application: started without a shell, with the parameter line split into
// arguments and also given whole in QVPVR_PARAMETERS, its output appended to the task's run log,
// and ended at the end of its duration when asked (SIGTERM, then SIGKILL 10 seconds later).
#include <QDateTime>
#include <QObject>
#include <QProcess>

class QTimer;

namespace qvpvr {

class WallTimer;

struct RunRequest
{
    QString application;
    QString parameters;   // the whole parameter line, as stored in the task
    QString runLog;       // the file the run's output is appended to
    QDateTime endAt;      // when the run is ended; invalid = it ends by itself
};

class TaskRun : public QObject
{
    Q_OBJECT
public:
    explicit TaskRun(const RunRequest &request, QObject *parent = nullptr);
    ~TaskRun() override;

    void start();
    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }
    qint64 pid() const { return m_process.processId(); }

    static constexpr int KillDelayMs = 10000; // from SIGTERM to SIGKILL

Q_SIGNALS:
    void started();
    void failedToStart(const QString &error);
    // exitCode is -1 when the process was killed by a signal; endedAtDuration tells whether we
    // ended it because its duration was over.
    void finished(int exitCode, bool endedAtDuration);

private:
    void endNow();

    RunRequest m_request;
    QProcess m_process;
    WallTimer *m_endTimer = nullptr;
    QTimer *m_killTimer = nullptr;
    bool m_endedAtDuration = false;
    bool m_reported = false;
};

} // namespace qvpvr
