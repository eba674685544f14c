#include "netapi.h"

#include "avahi.h"

#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QEventLoop>
#include <QHash>
#include <QTimer>
#include <algorithm>
#include <net/if.h>

namespace qvpvr {

namespace {

struct Item
{
    int interface = avahi::IfUnspec;
    int protocol = avahi::ProtoUnspec;
    QString name;
    QString type;
    QString domain;
    bool operator==(const Item &) const = default;
};

QString withoutBackslashes(QString name)
{
    while (name.startsWith(u'\\'))
        name.remove(0, 1);
    return name.trimmed();
}

// Avahi gives link-local IPv6 addresses without the interface they are reachable through.
QHostAddress addressOn(const QString &text, int interface)
{
    QHostAddress address(text);
    if (address.protocol() == QAbstractSocket::IPv6Protocol && address.isLinkLocal() && interface >= 0) {
        char name[IF_NAMESIZE] = {};
        address.setScopeId(::if_indextoname(uint(interface), name) ? QString::fromLocal8Bit(name)
                                                                   : QString::number(interface));
    }
    return address;
}

void addAddress(QList<QHostAddress> &addresses, const QHostAddress &address)
{
    if (address.isNull() || addresses.contains(address))
        return;
    if (address.protocol() == QAbstractSocket::IPv4Protocol) {
        const auto firstV6 = std::find_if(addresses.begin(), addresses.end(), [](const QHostAddress &a) {
            return a.protocol() != QAbstractSocket::IPv4Protocol;
        });
        addresses.insert(firstV6, address);
    } else {
        addresses.append(address);
    }
}

// Runs the event loop until quit or the bound passes; user input waits until the caller is back.
void waitAtMost(QEventLoop &loop, int ms)
{
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
    bound.start(ms);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

// One browse of the service type, from the creation of Avahi's browser to its "all for now".
class Browser : public QObject
{
    Q_OBJECT
public:
    explicit Browser(const QDBusConnection &bus) : m_bus(bus) {}
    ~Browser() override
    {
        for (const char *signal : {"ItemNew", "ItemRemove"})
            m_bus.disconnect(avahi::Service, QString(), avahi::BrowserInterface, QLatin1String(signal), this,
                             SLOT(onItem(int, int, QString, QString, QString, uint, QDBusMessage)));
        m_bus.disconnect(avahi::Service, QString(), avahi::BrowserInterface, QStringLiteral("AllForNow"), this,
                         SLOT(onAllForNow(QDBusMessage)));
        m_bus.disconnect(avahi::Service, QString(), avahi::BrowserInterface, QStringLiteral("Failure"), this,
                         SLOT(onFailure(QString, QDBusMessage)));
        if (!m_path.isEmpty())
            m_bus.send(QDBusMessage::createMethodCall(avahi::Service, m_path, avahi::BrowserInterface,
                                                      QStringLiteral("Free")));
    }

    // False when Avahi cannot be asked; the items seen by then otherwise.
    bool run(const QString &domain, int timeoutMs)
    {
        // Subscribed before the browser exists: Avahi may report cached items at once.
        bool subscribed = true;
        for (const char *signal : {"ItemNew", "ItemRemove"})
            subscribed &= m_bus.connect(avahi::Service, QString(), avahi::BrowserInterface, QLatin1String(signal), this,
                                        SLOT(onItem(int, int, QString, QString, QString, uint, QDBusMessage)));
        subscribed &= m_bus.connect(avahi::Service, QString(), avahi::BrowserInterface, QStringLiteral("AllForNow"),
                                    this, SLOT(onAllForNow(QDBusMessage)));
        subscribed &= m_bus.connect(avahi::Service, QString(), avahi::BrowserInterface, QStringLiteral("Failure"), this,
                                    SLOT(onFailure(QString, QDBusMessage)));
        if (!subscribed)
            return false;
        QDBusMessage call = QDBusMessage::createMethodCall(avahi::Service, QStringLiteral("/"), avahi::ServerInterface,
                                                           QStringLiteral("ServiceBrowserNew"));
        call << avahi::IfUnspec << avahi::ProtoUnspec << avahi::ServiceType << domain << uint(0);
        const QDBusMessage reply = m_bus.call(call, QDBus::Block, timeoutMs);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return false;
        m_path = reply.arguments().constFirst().value<QDBusObjectPath>().path();
        if (m_path.isEmpty())
            return false;
        if (!m_done)
            waitAtMost(m_loop, timeoutMs);
        return !m_failed;
    }

    QList<Item> items() const { return m_items; }

private Q_SLOTS:
    void onItem(int interface, int protocol, const QString &name, const QString &type, const QString &domain, uint,
                const QDBusMessage &message)
    {
        if (message.path() != m_path)
            return;
        const Item item{interface, protocol, name, type, domain};
        if (message.member() == QLatin1String("ItemNew")) {
            if (!m_items.contains(item))
                m_items.append(item);
        } else {
            m_items.removeAll(item);
        }
    }
    void onAllForNow(const QDBusMessage &message)
    {
        if (message.path() == m_path)
            finish();
    }
    void onFailure(const QString &, const QDBusMessage &message)
    {
        if (message.path() != m_path)
            return;
        m_failed = true;
        finish();
    }

private:
    void finish()
    {
        m_done = true;
        m_loop.quit();
    }

    QDBusConnection m_bus;
    QString m_path;
    QList<Item> m_items;
    QEventLoop m_loop;
    bool m_done = false;
    bool m_failed = false;
};

// The listed name of a host: without the domain it was browsed in.
QString listedName(QString host, const QString &domain)
{
    if (host.endsWith(u'.'))
        host.chop(1);
    const QString suffix = u'.' + domain;
    if (host.endsWith(suffix, Qt::CaseInsensitive) && host.size() > suffix.size())
        host.chop(suffix.size());
    return host;
}

} // namespace

clsNetAPI::clsNetAPI() = default;

clsNetAPI::clsNetAPI(const QDBusConnection &bus) : m_bus(bus) {}

clsNetAPI::~clsNetAPI() = default;

QDBusConnection clsNetAPI::bus()
{
    // Not when the object is made: the program makes its services before any event loop, and
    // most runs never list the network.
    if (!m_bus)
        m_bus = QDBusConnection::systemBus();
    return *m_bus;
}

void clsNetAPI::setTimeouts(int browseMs, int resolveMs)
{
    m_browseMs = browseMs;
    m_resolveMs = resolveMs;
}

QString clsNetAPI::EnumerateServers(qint32 serverType, const QString &domain)
{
    Q_UNUSED(serverType)
    m_servers = browse(domain);
    QString names;
    for (const ServerRecord &record : std::as_const(m_servers))
        names += record.name + u',';
    return names;
}

QString clsNetAPI::GetServerVersion(const QString &serverName)
{
    const std::optional<ServerRecord> record = server(serverName);
    if (!record || record->versionMajor < 0)
        return QString();
    return QStringLiteral("V %1.%2").arg(record->versionMajor).arg(record->versionMinor);
}

std::optional<ServerRecord> clsNetAPI::server(const QString &serverName)
{
    const QString name = withoutBackslashes(serverName);
    if (name.isEmpty())
        return std::nullopt;
    const auto matches = [&name](const ServerRecord &r) {
        return r.name.compare(name, Qt::CaseInsensitive) == 0 || r.hostName.compare(name, Qt::CaseInsensitive) == 0;
    };
    for (const ServerRecord &record : std::as_const(m_servers)) {
        if (matches(record))
            return record;
    }
    // A name from elsewhere: "pc1.example.org" is looked for in its own domain.
    const qsizetype dot = name.indexOf(u'.');
    const QList<ServerRecord> found = browse(dot > 0 ? name.mid(dot + 1) : QString());
    for (const ServerRecord &record : found) {
        if (matches(record))
            return record;
    }
    return std::nullopt;
}

QList<ServerRecord> clsNetAPI::browse(const QString &domain)
{
    const QDBusConnection connection = bus();
    if (!connection.isConnected())
        return {};
    Browser browser(connection);
    if (!browser.run(domain, m_browseMs))
        return {};

    // Every item is resolved at once; one bound covers them all.
    const QList<Item> items = browser.items();
    QList<QDBusMessage> replies(items.size());
    int pending = int(items.size());
    QEventLoop loop;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const Item &item = items[i];
        QDBusMessage call = QDBusMessage::createMethodCall(avahi::Service, QStringLiteral("/"), avahi::ServerInterface,
                                                           QStringLiteral("ResolveService"));
        call << item.interface << item.protocol << item.name << item.type << item.domain << item.protocol << uint(0);
        auto *watcher = new QDBusPendingCallWatcher(connection.asyncCall(call, m_resolveMs), &loop);
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &loop, [&replies, &pending, &loop, watcher, i] {
            replies[i] = watcher->reply();
            if (--pending == 0)
                loop.quit();
        });
    }
    if (pending > 0)
        waitAtMost(loop, m_resolveMs + 1000);

    QList<ServerRecord> records;
    QHash<QString, qsizetype> byHost;
    for (const QDBusMessage &reply : std::as_const(replies)) {
        const QList<QVariant> a = reply.arguments();
        if (reply.type() != QDBusMessage::ReplyMessage || a.size() < 11)
            continue;
        const QString host = a[5].toString();
        const QString inDomain = a[4].toString();
        if (host.isEmpty())
            continue;
        const QString key = listedName(host, QString()).toLower();
        qsizetype at = byHost.value(key, -1);
        if (at < 0) {
            ServerRecord record;
            record.name = listedName(host, inDomain);
            record.hostName = listedName(host, QString());
            record.domain = inDomain;
            record.sshPort = quint16(a[8].toUInt());
            at = records.size();
            byHost.insert(key, at);
            records.append(record);
        }
        ServerRecord &record = records[at];
        addAddress(record.addresses, addressOn(a[7].toString(), a[0].toInt()));
        if (record.versionMajor < 0) {
            if (const auto version = avahi::versionFromTxt(qdbus_cast<QByteArrayList>(a[9]))) {
                record.versionMajor = version->first;
                record.versionMinor = version->second;
            }
        }
    }
    std::stable_sort(records.begin(), records.end(), [](const ServerRecord &x, const ServerRecord &y) {
        return x.name.compare(y.name, Qt::CaseInsensitive) < 0;
    });
    return records;
}

QList<QHostAddress> clsNetAPI::resolveHost(const QString &hostName)
{
    QString name = withoutBackslashes(hostName);
    const QDBusConnection connection = bus();
    if (name.isEmpty() || !connection.isConnected())
        return {};
    if (!name.contains(u'.'))
        name += QStringLiteral(".local");
    QList<QHostAddress> addresses;
    int pending = 0;
    QEventLoop loop;
    for (const int protocol : {avahi::ProtoInet, avahi::ProtoInet6}) {
        QDBusMessage call = QDBusMessage::createMethodCall(avahi::Service, QStringLiteral("/"), avahi::ServerInterface,
                                                           QStringLiteral("ResolveHostName"));
        call << avahi::IfUnspec << avahi::ProtoUnspec << name << protocol << uint(0);
        auto *watcher = new QDBusPendingCallWatcher(connection.asyncCall(call, m_resolveMs), &loop);
        ++pending;
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &loop, [&addresses, &pending, &loop, watcher] {
            const QDBusMessage reply = watcher->reply();
            const QList<QVariant> a = reply.arguments();
            if (reply.type() == QDBusMessage::ReplyMessage && a.size() >= 5)
                addAddress(addresses, addressOn(a[4].toString(), a[0].toInt()));
            if (--pending == 0)
                loop.quit();
        });
    }
    waitAtMost(loop, m_resolveMs + 1000);
    return addresses;
}

} // namespace qvpvr

#include "netapi.moc"
