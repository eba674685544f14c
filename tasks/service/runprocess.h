#pragma once
// The process of one run: started in a session of its own (so that a recorder started through a
// wrapper script is ended whole), watched through a pidfd so that a service started again can
// watch a run its predecessor started, and told apart from a later process that got the same id.
#include <QObject>
#include <QString>
#include <optional>

class QSocketNotifier;

namespace qvpvr {

struct SpawnRequest
{
    QString application;
    QString parameters; // the whole parameter line, split into arguments as Windows does
    QString runLog;     // the run's output is appended here
    QString home;       // the data folder, exported as QVPVR_HOME
};

class RunProcess : public QObject
{
    Q_OBJECT
public:
    ~RunProcess() override;

    // Makes the run's process, which runs nothing yet: qvtaskd-run holds only the read end of a
    // pipe and waits there for letGo (the store's lock and every other descriptor of the service
    // closed).
    // When the pipe closes without the go-ahead, because the service died, it writes that it was
    // never let go into the run log (see wasNeverLetGo) and ends without starting anything.
    // Throws PlatformError with the reason when no process can be made.
    static RunProcess *make(const SpawnRequest &request, QObject *parent = nullptr);
    // Lets the made process start the application, without waiting for it.
    void letGo();
    // After letGo: waits until the application runs; throws PlatformError with the reason when it
    // could not be started (the process has ended then).
    void confirmStarted();
    // A made process that is not to run: it ends without starting anything.
    void abandon();
    // Whether the run log says that the process pid was made but never let go.
    static bool wasNeverLetGo(const QString &runLog, qint64 pid);
    // The run's first program, which holds it until it is let go: qvtaskd-run beside this program.
    static QString holderProgram();
    // Watches a run started earlier, by another service process; nullptr when that process is
    // gone, or when the id now belongs to another process.
    static RunProcess *adopt(qint64 pid, const QString &identity, QObject *parent = nullptr);

    qint64 pid() const { return m_pid; }
    // "<boot id>:<start time in clock ticks>", or empty when /proc does not tell.
    QString identity() const { return m_identity; }
    static QString identityOf(qint64 pid);

    // Signals every process of the run's session (the run's own group).
    void signalGroup(int signal) const;
    // Waits up to msecs for the process to end, without the event loop. True when it ended.
    bool waitEnded(int msecs);

Q_SIGNALS:
    // exitCode: the exit code, -1 when a signal ended it, nothing when it is not known (a run
    // that an earlier service started).
    void ended(std::optional<int> exitCode);

private:
    RunProcess(qint64 pid, int pidfd, bool isChild, QObject *parent);
    void onReadable();
    void closeStartPipes();

    qint64 m_pid = 0;
    int m_pidfd = -1;
    bool m_isChild = false;
    bool m_ended = false;
    QString m_identity;
    QSocketNotifier *m_notifier = nullptr;
    int m_go = -1;     // write end of the go-ahead pipe, until letGo
    int m_report = -1; // read end of the pipe that tells why exec failed, until confirmStarted
};

} // namespace qvpvr
