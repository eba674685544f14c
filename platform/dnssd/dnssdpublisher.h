#pragma once
// Lists this PC on the network for the remote scheduler: the DNS-SD service _qvpvr._tcp with the
// SSH port and the kernel's major.minor, announced through Avahi on the system bus. Nothing waits
// for Avahi: every call is asynchronous, and the announcement follows Avahi as it comes and goes.
#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <functional>

class QDBusMessage;
class QDBusPendingCall;
class QDBusServiceWatcher;

namespace qvpvr {

class DnsSdPublisher : public QObject
{
    Q_OBJECT
public:
    // version: "major.minor", kernelVersion() unless a test sets another.
    DnsSdPublisher(quint16 sshPort, const QString &version, const QDBusConnection &bus = QDBusConnection::systemBus(),
                   QObject *parent = nullptr);
    ~DnsSdPublisher() override;

    void start();
    bool isPublished() const { return m_established; }
    QString serviceName() const { return m_name; }

    // The running kernel's "major.minor" (uname's release, "6.1.0-18-amd64" gives "6.1").
    static QString kernelVersion();

Q_SIGNALS:
    // One line each time the announcement is made or becomes impossible, for the service's log.
    void message(const QString &line);

private Q_SLOTS:
    void onGroupState(int state, const QString &error, const QDBusMessage &message);
    void onServerState(int state, const QString &error);

private:
    void publish();
    void addService();
    void withdraw();
    void unavailable(const QString &why);
    // Calls Avahi; then runs onReply with the answer unless a later publish or withdraw came first.
    void ask(const QString &path, const QString &interface, const QString &method, const QList<QVariant> &arguments,
             std::function<void(const QDBusMessage &)> onReply);

    QDBusConnection m_bus;
    QDBusServiceWatcher *m_watcher = nullptr;
    quint16 m_sshPort;
    QString m_version;
    QString m_name;        // the service's instance name: the host name, or Avahi's alternative
    QString m_groupPath;   // Avahi's entry group holding the service
    quint64 m_attempt = 0; // counts publish and withdraw, so that a late answer to an old one is dropped
    bool m_established = false;
    QString m_lastProblem; // said once, until the announcement succeeds again
};

} // namespace qvpvr
