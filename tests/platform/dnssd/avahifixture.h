#pragma once
// An Avahi daemon of the test's own: a system bus and avahi-daemon inside a network namespace
// that holds only the loopback interface (avahi-netns.sh), reached from the test through the
// bus's socket. Every process of it ends with the fixture, or with the test process.
#include <QByteArrayList>
#include <QDBusConnection>
#include <QProcess>
#include <QTemporaryDir>

namespace qvpvr::test {

// One service announced by the test itself on the namespace's Avahi.
struct Announcement
{
    QString name;
    QString host;    // empty: Avahi's own host name
    QString address; // announced for host when not empty
    quint16 port = 22;
    QByteArrayList txt;
};

class AvahiFixture
{
public:
    static inline const QString HostName = QStringLiteral("qvtestpc");

    AvahiFixture();
    ~AvahiFixture();

    // Starts the namespace and its bus. Empty when it runs; otherwise why not, with *skip set
    // when the machine does not allow it (missing programs, namespaces not permitted).
    QString start(bool *skip);
    // Starts or ends Avahi in the namespace; start waits until it serves (false: it did not).
    bool startAvahi();
    bool stopAvahi();
    // Announces the services as one entry group and waits until Avahi has established them.
    bool announce(const QList<Announcement> &services);

    QString busAddress() const { return QStringLiteral("unix:path=") + m_dir.filePath(QStringLiteral("bus")); }
    // The test's own connection to the namespace's bus.
    QDBusConnection bus() const { return m_bus; }
    // What the daemons wrote, for failure messages.
    QByteArray logs() const;

private:
    bool command(const QByteArray &line, const QByteArray &answer);

    QTemporaryDir m_dir;
    QProcess m_namespace;
    QDBusConnection m_bus{QString()};
    QString m_busName;
};

} // namespace qvpvr::test
