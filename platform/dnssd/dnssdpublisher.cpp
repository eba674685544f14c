#include "dnssdpublisher.h"

#include "avahi.h"

#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QRegularExpression>
#include <sys/utsname.h>

namespace qvpvr {

namespace {

bool avahiAbsent(const QDBusMessage &reply)
{
    const QString name = reply.errorName();
    return name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown")
           || name == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner");
}

} // namespace

DnsSdPublisher::DnsSdPublisher(quint16 sshPort, const QString &version, const QDBusConnection &bus, QObject *parent)
    : QObject(parent),
      m_bus(bus),
      m_sshPort(sshPort),
      m_version(version)
{
    qDBusRegisterMetaType<QByteArrayList>();
}

DnsSdPublisher::~DnsSdPublisher()
{
    withdraw();
}

QString DnsSdPublisher::kernelVersion()
{
    utsname names{};
    if (::uname(&names) != 0)
        return QString();
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("^(\\d+)\\.(\\d+)")).match(QString::fromLatin1(names.release));
    return match.hasMatch() ? match.captured(1) + u'.' + match.captured(2) : QString();
}

void DnsSdPublisher::start()
{
    if (!m_bus.isConnected()) {
        unavailable(QStringLiteral("no system bus"));
        return;
    }
    m_watcher = new QDBusServiceWatcher(
        avahi::Service, m_bus, QDBusServiceWatcher::WatchForRegistration | QDBusServiceWatcher::WatchForUnregistration,
        this);
    connect(m_watcher, &QDBusServiceWatcher::serviceRegistered, this, &DnsSdPublisher::publish);
    connect(m_watcher, &QDBusServiceWatcher::serviceUnregistered, this, [this] {
        // Avahi took its entry groups with it.
        ++m_attempt;
        m_groupPath.clear();
        m_established = false;
        unavailable(QStringLiteral("Avahi is not running"));
    });
    m_bus.connect(avahi::Service, QString(), avahi::EntryGroupInterface, QStringLiteral("StateChanged"), this,
                  SLOT(onGroupState(int, QString, QDBusMessage)));
    m_bus.connect(avahi::Service, QStringLiteral("/"), avahi::ServerInterface, QStringLiteral("StateChanged"), this,
                  SLOT(onServerState(int, QString)));
    publish();
}

void DnsSdPublisher::ask(const QString &path, const QString &interface, const QString &method,
                         const QList<QVariant> &arguments, std::function<void(const QDBusMessage &)> onReply)
{
    QDBusMessage call = QDBusMessage::createMethodCall(avahi::Service, path, interface, method);
    call.setArguments(arguments);
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    const quint64 attempt = m_attempt;
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, attempt, onReply] {
        watcher->deleteLater();
        if (attempt == m_attempt)
            onReply(watcher->reply());
    });
}

void DnsSdPublisher::publish()
{
    withdraw();
    ask(QStringLiteral("/"), avahi::ServerInterface, QStringLiteral("GetHostName"), {},
        [this](const QDBusMessage &reply) {
            if (reply.type() != QDBusMessage::ReplyMessage) {
                unavailable(avahiAbsent(reply) ? QStringLiteral("Avahi is not running") : reply.errorMessage());
                return;
            }
            if (m_name.isEmpty())
                m_name = reply.arguments().value(0).toString();
            ask(QStringLiteral("/"), avahi::ServerInterface, QStringLiteral("EntryGroupNew"), {},
                [this](const QDBusMessage &reply) {
                    if (reply.type() != QDBusMessage::ReplyMessage) {
                        unavailable(reply.errorMessage());
                        return;
                    }
                    m_groupPath = reply.arguments().value(0).value<QDBusObjectPath>().path();
                    addService();
                });
        });
}

void DnsSdPublisher::addService()
{
    const QByteArrayList txt{avahi::VersionKey + '=' + m_version.toLatin1()};
    ask(m_groupPath, avahi::EntryGroupInterface, QStringLiteral("AddService"),
        {avahi::IfUnspec, avahi::ProtoUnspec, uint(0), m_name, avahi::ServiceType, QString(), QString(),
         QVariant::fromValue(m_sshPort), QVariant::fromValue(txt)},
        [this](const QDBusMessage &reply) {
            if (reply.type() != QDBusMessage::ReplyMessage) {
                unavailable(reply.errorMessage());
                return;
            }
            ask(m_groupPath, avahi::EntryGroupInterface, QStringLiteral("Commit"), {},
                [this](const QDBusMessage &reply) {
                    if (reply.type() != QDBusMessage::ReplyMessage)
                        unavailable(reply.errorMessage());
                });
        });
}

void DnsSdPublisher::withdraw()
{
    ++m_attempt;
    m_established = false;
    if (m_groupPath.isEmpty())
        return;
    m_bus.send(QDBusMessage::createMethodCall(avahi::Service, m_groupPath, avahi::EntryGroupInterface,
                                              QStringLiteral("Free")));
    m_groupPath.clear();
}

void DnsSdPublisher::onGroupState(int state, const QString &error, const QDBusMessage &message)
{
    if (m_groupPath.isEmpty() || message.path() != m_groupPath)
        return;
    switch (state) {
    case avahi::GroupEstablished:
        if (!m_established) {
            m_established = true;
            m_lastProblem.clear();
            Q_EMIT this->message(QStringLiteral("this PC is listed on the network as %1 (%2, SSH port %3, version %4)")
                                     .arg(m_name, avahi::ServiceType)
                                     .arg(m_sshPort)
                                     .arg(m_version));
        }
        break;
    case avahi::GroupCollision:
        // Another PC's service has the name: take the alternative Avahi offers ("pc #2").
        ask(QStringLiteral("/"), avahi::ServerInterface, QStringLiteral("GetAlternativeServiceName"), {m_name},
            [this](const QDBusMessage &reply) {
                if (reply.type() != QDBusMessage::ReplyMessage) {
                    unavailable(reply.errorMessage());
                    return;
                }
                m_name = reply.arguments().value(0).toString();
                publish();
            });
        break;
    case avahi::GroupFailure: unavailable(error); break;
    default: break;
    }
}

void DnsSdPublisher::onServerState(int state, const QString &)
{
    // A renamed host (a clash of host names) takes the service's records down: announce it again.
    if (state == avahi::ServerRunning && !m_established)
        publish();
    else if (state != avahi::ServerRunning)
        withdraw();
}

void DnsSdPublisher::unavailable(const QString &why)
{
    if (why == m_lastProblem)
        return;
    m_lastProblem = why;
    Q_EMIT message(QStringLiteral("this PC is not listed on the network: %1").arg(why));
}

} // namespace qvpvr
