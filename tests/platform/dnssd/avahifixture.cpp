/*
 * Runs a private system bus and Avahi daemon for tests inside new network, mount and pid
 * namespaces, driven by a shell script through unshare. The constructor writes the bus and Avahi
 * configuration into a temporary folder. start() launches the script with that folder, waits for
 * its "bus" line, and opens a named D-Bus connection to the socket there. After that, the script
 * is driven one line at a time over its stdin and stdout (command, startAvahi, stopAvahi), while
 * announce talks to Avahi over that connection, so start must succeed first. The destructor drops
 * the connection and then ends the namespace.
 */
#include "avahifixture.h"

#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDeadlineTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTest>
#include <unistd.h>

namespace qvpvr::test {

namespace {

// Any failure aborts the whole test process through qFatal; comparing the bytes written with the
// text's size also catches a short write.
void write(const QString &path, const QByteArray &text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        qFatal("cannot write %s", qPrintable(path));
}

} // namespace

AvahiFixture::AvahiFixture()
{
    // The temporary folder is made when the member is constructed; if it is invalid, neither
    // configuration file nor the bus socket can exist, so there is no point going on.
    if (!m_dir.isValid())
        qFatal("cannot make a temporary folder");
    // Anonymous logins as well: a test without root maps its user to root in the namespace, and
    // the two sides of the socket then see different user ids.
    write(m_dir.filePath(QStringLiteral("bus.conf")),
          "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
          " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
          "<busconfig>\n"
          "  <type>system</type>\n"
          "  <listen>unix:path="
              + m_dir.filePath(QStringLiteral("bus")).toLocal8Bit()
              + "</listen>\n"
                "  <auth>EXTERNAL</auth>\n"
                "  <auth>ANONYMOUS</auth>\n"
                "  <allow_anonymous/>\n"
                "  <policy context=\"default\">\n"
                "    <allow user=\"*\"/>\n"
                "    <allow own=\"*\"/>\n"
                "    <allow send_destination=\"*\"/>\n"
                "    <allow receive_sender=\"*\"/>\n"
                "  </policy>\n"
                "</busconfig>\n");
    // Avahi takes its host name from HostName and is limited to the loopback interface, with
    // wide-area lookups off. The hinfo and workstation records are also off, so only what is
    // announced shows up.
    write(m_dir.filePath(QStringLiteral("avahi.conf")), "[server]\nhost-name=" + HostName.toLatin1()
                                                            + "\ndomain-name=local\nuse-ipv4=yes\nuse-ipv6=yes\n"
                                                              "allow-interfaces=lo\nenable-dbus=yes\n"
                                                              "[wide-area]\nenable-wide-area=no\n"
                                                              "[publish]\npublish-hinfo=no\npublish-workstation=no\n");
}

AvahiFixture::~AvahiFixture()
{
    // The name is empty when start never reached the connect step, so there is nothing to drop.
    if (!m_busName.isEmpty())
        QDBusConnection::disconnectFromBus(m_busName);
    // Either start never ran the process or it has already ended, so there is nothing to wait for.
    if (m_namespace.state() == QProcess::NotRunning)
        return;
    m_namespace.closeWriteChannel(); // the namespace ends with its first process
    // Allows 20 s for an orderly end, then kills the process and waits up to 5 s more.
    if (!m_namespace.waitForFinished(20000)) {
        m_namespace.kill();
        m_namespace.waitForFinished(5000);
    }
}

// skip starts out true, so every early return for a missing program counts as a skip. It is
// cleared once the namespace process is known to have got past its permission check.
QString AvahiFixture::start(bool *skip)
{
    *skip = true;
    for (const char *tool : {"unshare", "ip", "mount", "dbus-daemon", "avahi-daemon"}) {
        const QString name = QLatin1String(tool);
        if (QStandardPaths::findExecutable(name).isEmpty()
            && QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")}).isEmpty())
            return QStringLiteral("%1 is not installed (scripts/deps.sh installs what the tests need)").arg(name);
    }
    // --fork makes the script the first process of the new pid namespace, and --kill-child ends it
    // if unshare itself dies.
    QStringList arguments{QStringLiteral("--net"), QStringLiteral("--mount"), QStringLiteral("--pid"),
                          QStringLiteral("--fork"), QStringLiteral("--kill-child")};
    // Without root, --map-root-user is what lets unshare create the namespaces at all.
    if (::geteuid() != 0)
        arguments.prepend(QStringLiteral("--map-root-user"));
    arguments << QStringLiteral("sh") << QStringLiteral(QVPVR_AVAHI_NETNS) << m_dir.path();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PATH"), env.value(QStringLiteral("PATH")) + QStringLiteral(":/usr/sbin:/sbin"));
    m_namespace.setProcessEnvironment(env);
    m_namespace.start(QStringLiteral("unshare"), arguments);
    if (!m_namespace.waitForStarted(30000))
        return QStringLiteral("unshare cannot be run: ") + m_namespace.errorString();
    QDeadlineTimer deadline(30000);
    // Polls every 200 ms for the script's first line, giving up when the process exits or after 30
    // s.
    while (!m_namespace.canReadLine() && m_namespace.state() == QProcess::Running && !deadline.hasExpired())
        m_namespace.waitForReadyRead(200);
    // No line means the process ended or timed out. Waiting for it to finish collects all of its
    // stderr before that text decides between a skip and a failure.
    if (!m_namespace.canReadLine()) {
        m_namespace.waitForFinished(5000);
        const QByteArray why = m_namespace.readAllStandardError().trimmed();
        // unshare says so when the kernel or a container refuses new namespaces.
        if (why.contains("unshare failed") || why.contains("Operation not permitted"))
            return QStringLiteral("this machine does not allow network namespaces: ") + QString::fromLocal8Bit(why);
        *skip = false;
        return QStringLiteral("the namespace did not start: ") + QString::fromLocal8Bit(why + '\n' + logs());
    }
    *skip = false;
    const QByteArray line = m_namespace.readLine().trimmed();
    // The first line must be exactly "bus". Anything else, such as an error line from the script,
    // is reported along with the daemon logs.
    if (line != "bus")
        return QStringLiteral("the namespace's bus did not start: ") + QString::fromLocal8Bit(line + '\n' + logs());
    // Connection names are global to the process, and connectToBus with a name already in use
    // gives back the existing connection. The counter therefore names the first fixture
    // avahi-fixture-1, the second avahi-fixture-2, and so on.
    static int count = 0;
    m_busName = QStringLiteral("avahi-fixture-%1").arg(++count);
    m_bus = QDBusConnection::connectToBus(busAddress(), m_busName);
    if (!m_bus.isConnected())
        return QStringLiteral("cannot connect to the namespace's bus: ") + m_bus.lastError().message();
    return QString();
}

// Sends one line to the script and reads its reply line, waiting up to 30 s. The result is true
// only when the trimmed reply equals answer. A different reply is still consumed, so it cannot be
// taken for the reply to a later command.
bool AvahiFixture::command(const QByteArray &line, const QByteArray &answer)
{
    m_namespace.write(line + '\n');
    QDeadlineTimer deadline(30000);
    while (!m_namespace.canReadLine() && m_namespace.state() == QProcess::Running && !deadline.hasExpired())
        m_namespace.waitForReadyRead(200);
    return m_namespace.canReadLine() && m_namespace.readLine().trimmed() == answer;
}

bool AvahiFixture::startAvahi()
{
    if (!command("avahi", "avahi"))
        return false;
    // Avahi serves once it has probed its host name; until then it answers with another state.
    QDeadlineTimer deadline(30000);
    // Polls every 100 ms for up to 30 s until GetState returns 2. While the daemon is not yet on
    // the bus, the call returns an error and the loop simply tries again.
    while (!deadline.hasExpired()) {
        const QDBusMessage reply = m_bus.call(
            QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.Avahi"), QStringLiteral("/"),
                                           QStringLiteral("org.freedesktop.Avahi.Server"), QStringLiteral("GetState")));
        if (reply.type() == QDBusMessage::ReplyMessage && reply.arguments().value(0).toInt() == 2)
            return true;
        // qWait keeps the event loop running between polls.
        QTest::qWait(100);
    }
    return false;
}

bool AvahiFixture::stopAvahi()
{
    return command("stop-avahi", "stopped");
}

bool AvahiFixture::announce(const QList<Announcement> &services)
{
    // Registering QByteArrayList lets the TXT entries be sent as a list of byte arrays.
    qDBusRegisterMetaType<QByteArrayList>();
    // Every call goes to the Avahi service, with the interface name prefixed. A failed call is
    // logged with its method name and still returned, so each caller checks the reply type itself.
    const auto call = [this](const QString &path, const QString &interface, const QString &method,
                             const QList<QVariant> &arguments) {
        QDBusMessage m = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.Avahi"), path,
                                                        QStringLiteral("org.freedesktop.Avahi.") + interface, method);
        m.setArguments(arguments);
        const QDBusMessage reply = m_bus.call(m);
        if (reply.type() != QDBusMessage::ReplyMessage)
            qWarning() << method << reply.errorMessage();
        return reply;
    };
    // A failed EntryGroupNew has no argument, which yields an empty path and ends the
    // announcement.
    const QString group = call(QStringLiteral("/"), QStringLiteral("Server"), QStringLiteral("EntryGroupNew"), {})
                              .arguments()
                              .value(0)
                              .value<QDBusObjectPath>()
                              .path();
    if (group.isEmpty())
        return false;
    QStringList hosts;
    for (const Announcement &s : services) {
        // Each host that has an address is added only once, however many services name it.
        if (!s.address.isEmpty() && !hosts.contains(s.host)) {
            hosts.append(s.host);
            // The leading values are written as int, int and uint so their D-Bus types match the
            // method's signature.
            if (call(group, QStringLiteral("EntryGroup"), QStringLiteral("AddAddress"),
                     {-1, -1, uint(0), s.host, s.address})
                    .type()
                != QDBusMessage::ReplyMessage)
                return false;
        }
        // The port and TXT list are wrapped so they keep their own types on the wire. An empty
        // host stands for Avahi's own host name, as the Announcement field says.
        if (call(group, QStringLiteral("EntryGroup"), QStringLiteral("AddService"),
                 {-1, -1, uint(0), s.name, QStringLiteral("_qvpvr._tcp"), QString(), s.host,
                  QVariant::fromValue(s.port), QVariant::fromValue(s.txt)})
                .type()
            != QDBusMessage::ReplyMessage)
            return false;
    }
    if (call(group, QStringLiteral("EntryGroup"), QStringLiteral("Commit"), {}).type() != QDBusMessage::ReplyMessage)
        return false;
    // Polls the group for up to 60 s until its state reads 2. A failed GetState has no argument,
    // reads as 0, and keeps the loop going.
    QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired()) {
        if (call(group, QStringLiteral("EntryGroup"), QStringLiteral("GetState"), {}).arguments().value(0).toInt() == 2)
            return true;
        QTest::qWait(100);
    }
    return false;
}

QByteArray AvahiFixture::logs() const
{
    QByteArray text;
    // Files that cannot be opened are skipped. Each file that can be opened is added after a
    // header line with its name, for example "dbus.log:".
    for (const char *name : {"dbus.log", "avahi.log"}) {
        QFile file(m_dir.filePath(QLatin1String(name)));
        if (file.open(QIODevice::ReadOnly))
            text += name + QByteArray(":\n") + file.readAll();
    }
    return text;
}

} // namespace qvpvr::test
