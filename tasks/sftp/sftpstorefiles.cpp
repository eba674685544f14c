#include "sftpstorefiles.h"

#include "taskstore.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRandomGenerator>

#include <libssh/libssh.h>
#include <libssh/sftp.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace qvpvr {

namespace {

constexpr mode_t kFileMode = 0600;
constexpr qsizetype kMaxTemporaryBaseBytes = 200; // a temporary's name stays within 255 bytes
// The one request of the second channel: small, but room for a long error text.
constexpr quint32 kMaxRawPacketBytes = 64 * 1024;

// SFTP packet types and status codes of the one request libssh cannot send (version 3).
constexpr quint8 kFxpInit = 1;
constexpr quint8 kFxpVersion = 2;
constexpr quint8 kFxpStatus = 101;
constexpr quint8 kFxpExtended = 200;

QString capitalised(QString text)
{
    if (!text.isEmpty())
        text[0] = text.at(0).toUpper();
    return text;
}

QString fromC(const char *text)
{
    return text ? QString::fromUtf8(text) : QString();
}

// Zeroes a copy of the password once it has been handed over.
struct SecretBytes
{
    explicit SecretBytes(const QString &text) : bytes(text.toUtf8()) {}
    ~SecretBytes() { bytes.fill('\0'); }
    const char *data() const { return bytes.constData(); }
    QByteArray bytes;
};

QString sftpReason(int code)
{
    switch (code) {
    case SSH_FX_NO_SUCH_FILE: return QStringLiteral("no such file or folder");
    case SSH_FX_PERMISSION_DENIED: return QStringLiteral("permission denied");
    case SSH_FX_OP_UNSUPPORTED: return QStringLiteral("the other PC does not support this");
    case SSH_FX_FILE_ALREADY_EXISTS: return QStringLiteral("the file exists");
    case SSH_FX_WRITE_PROTECT: return QStringLiteral("the disk is read-only");
    default: return QStringLiteral("the other PC reports a failure (SFTP code %1)").arg(code);
    }
}

} // namespace

bool SftpStoreFiles::isListableName(const QString &name)
{
    if (name.isEmpty() || name.startsWith(u'.') || name.contains(u'/') || name.contains(QLatin1String("..")))
        return false;
    for (const QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    return TaskStore::isTaskOrStateName(name);
}

namespace {

// "drwx------    2 ann  ann  4096 Dec  4 18:30 tasks", as OpenSSH's server describes a file:
// the link count and the owner's name, which the attributes of version 3 do not carry.
struct LongName
{
    int links = 0;
    QString owner;
};

std::optional<LongName> parseLongName(const char *longname)
{
    if (!longname)
        return std::nullopt;
    const QStringList fields = QString::fromUtf8(longname).split(u' ', Qt::SkipEmptyParts);
    if (fields.size() < 4)
        return std::nullopt;
    bool ok = false;
    const int links = fields.at(1).toInt(&ok);
    if (!ok)
        return std::nullopt;
    return LongName{links, fields.at(2)};
}

bool isRegular(const sftp_attributes a)
{
    return a->type == SSH_FILEXFER_TYPE_REGULAR;
}

} // namespace

// Ends a blocking call of libssh that waits too long: libssh's SFTP calls wait for an answer
// without a limit, so at the deadline the socket is shut down, which makes the call return.
class Watchdog
{
public:
    Watchdog() : m_thread([this] { run(); }) {}
    ~Watchdog()
    {
        {
            std::lock_guard lock(m_mutex);
            m_quit = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }

    void arm(int fd, std::chrono::seconds limit)
    {
        std::lock_guard lock(m_mutex);
        m_fd = fd;
        m_deadline = std::chrono::steady_clock::now() + limit;
        m_fired = false;
        m_wake.notify_all();
    }
    // Returns whether the deadline passed while armed.
    bool disarm()
    {
        std::lock_guard lock(m_mutex);
        m_fd = -1;
        return m_fired;
    }
    bool fired()
    {
        std::lock_guard lock(m_mutex);
        return m_fired;
    }

private:
    void run()
    {
        std::unique_lock lock(m_mutex);
        while (!m_quit) {
            if (m_fd < 0) {
                m_wake.wait(lock);
            } else if (m_wake.wait_until(lock, m_deadline) == std::cv_status::timeout && m_fd >= 0
                       && std::chrono::steady_clock::now() >= m_deadline) {
                ::shutdown(m_fd, SHUT_RDWR);
                m_fired = true;
                m_fd = -1;
            }
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    int m_fd = -1;
    std::chrono::steady_clock::time_point m_deadline;
    bool m_fired = false;
    bool m_quit = false;
    std::thread m_thread;
};

namespace {

// Big-endian pieces of an SFTP packet.
void putU32(QByteArray &out, quint32 value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.append(char((value >> shift) & 0xff));
}

void putString(QByteArray &out, const QByteArray &text)
{
    putU32(out, quint32(text.size()));
    out.append(text);
}

struct Reader
{
    const QByteArray &data;
    qsizetype at = 0;
    std::optional<quint32> u32()
    {
        if (at + 4 > data.size())
            return std::nullopt;
        quint32 v = 0;
        for (int i = 0; i < 4; ++i)
            v = (v << 8) | quint8(data.at(at + i));
        at += 4;
        return v;
    }
    std::optional<QByteArray> string()
    {
        const std::optional<quint32> size = u32();
        if (!size || at + qsizetype(*size) > data.size())
            return std::nullopt;
        QByteArray s = data.mid(at, *size);
        at += *size;
        return s;
    }
};

} // namespace

namespace {

// A TCP connection to the first of the addresses that answers before the deadline: the socket,
// or -1 with the reason.
int connectToAny(const QStringList &addresses, quint16 port, std::chrono::seconds limit, QString *why)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    *why = QStringLiteral("it has no address");
    for (const QString &address : addresses) {
        addrinfo hints{};
        hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo *found = nullptr;
        if (::getaddrinfo(address.toLatin1().constData(), QByteArray::number(port).constData(), &hints, &found) != 0
            || !found) {
            *why = QStringLiteral("%1 is not an address").arg(address);
            continue;
        }
        const int fd = ::socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, found->ai_protocol);
        int error = fd < 0 ? errno : 0;
        if (fd >= 0 && ::connect(fd, found->ai_addr, found->ai_addrlen) != 0) {
            error = errno;
            if (error == EINPROGRESS) {
                const auto left =
                    std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
                pollfd p{fd, POLLOUT, 0};
                int ready;
                do
                    ready = ::poll(&p, 1, int(qMax<qint64>(0, left.count())));
                while (ready < 0 && errno == EINTR);
                socklen_t size = sizeof error;
                if (ready == 0)
                    error = ETIMEDOUT;
                else if (ready < 0 || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
                    error = errno;
            }
        }
        ::freeaddrinfo(found);
        if (fd >= 0 && error == 0) {
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            return fd;
        }
        *why = QStringLiteral("%1: %2").arg(address, QString::fromLocal8Bit(strerror(error)));
        if (fd >= 0)
            ::close(fd);
        if (std::chrono::steady_clock::now() >= deadline)
            break;
    }
    return -1;
}

} // namespace

struct SftpStoreFiles::Connection
{
    ~Connection()
    {
        if (raw) {
            ssh_channel_close(raw);
            ssh_channel_free(raw);
        }
        if (sftp)
            sftp_free(sftp);
        if (session) {
            ssh_disconnect(session);
            ssh_free(session);
        }
        // libssh leaves a socket it was given open.
        if (socket >= 0)
            ::close(socket);
    }

    ssh_session session = nullptr;
    int socket = -1; // the connection's socket when this side made it
    sftp_session sftp = nullptr;
    // A second SFTP channel for posix-rename, which libssh's SFTP cannot ask for.
    ssh_channel raw = nullptr;
    bool rawTried = false;
    bool posixRename = false;
    quint32 rawId = 0;
    bool canFsync = false;
    bool staleSwept = false;   // the temporaries killed saves left were looked for
    QByteArray folder;         // absolute, as the other PC names it
    uint32_t ownerUid = 0;     // the user logged in as: owner of the store folder
    QString ownerRefusal;      // why the folder is not trusted, found when connecting
    QHash<QString, int> links; // link counts of the last listing
};

SftpStoreFiles::SftpStoreFiles(SftpAccount account, SftpOptions options)
    : m_account(std::move(account)),
      m_options(std::move(options))
{}

SftpStoreFiles::~SftpStoreFiles()
{
    m_connection.reset();
    m_account.password.fill(QChar(0));
}

QString SftpStoreFiles::location() const
{
    return sftpLocation(m_account, m_options.folder);
}

bool SftpStoreFiles::isConnected() const
{
    return m_connection != nullptr;
}

void SftpStoreFiles::fail(StoreFileError::Kind kind, const QString &what, const QString &reason) const
{
    throw StoreFileError(kind, what.isEmpty() ? capitalised(reason) : QStringLiteral("%1: %2").arg(what, reason),
                         reason);
}

void SftpStoreFiles::connect() const
{
    connection();
}

SftpStoreFiles::Connection &SftpStoreFiles::connection() const
{
    if (m_connection)
        return *m_connection;
    auto c = std::make_unique<Connection>();
    const QString pc = m_account.computer;
    const auto refuse = [&](const QString &reason) { fail(StoreFileError::Unreachable, QString(), reason); };
    if (pc.isEmpty() || m_account.user.isEmpty())
        refuse(QStringLiteral("no computer or no user name was given"));

    // A PC the network listing knows is reached at the addresses it published, and its host key is
    // checked under the host name it published; any other under the name given.
    QString keyName = pc;
    unsigned int port = m_account.port;
    std::optional<SftpHost> listed;
    if (m_options.lookUp)
        listed = m_options.lookUp(pc);
    if (listed && !listed->hostKeyName.isEmpty())
        keyName = listed->hostKeyName;
    if (port == 0)
        port = listed && listed->port ? listed->port : 22;
    // The name and port as known_hosts holds them.
    const QString knownAs = port == 22 ? keyName : QStringLiteral("[%1]:%2").arg(keyName).arg(port);

    c->session = ssh_new();
    if (!c->session)
        refuse(QStringLiteral("the connection to %1 cannot be set up").arg(pc));
    const QByteArray host = keyName.toUtf8();
    const QByteArray user = m_account.user.toUtf8();
    const QString sshFolder =
        m_options.sshFolder.isEmpty() ? QDir::home().filePath(QStringLiteral(".ssh")) : m_options.sshFolder;
    const QString knownHosts = QDir(sshFolder).filePath(QStringLiteral("known_hosts"));
    long timeout = long(m_options.timeout.count());
    bool no = false;
    ssh_options_set(c->session, SSH_OPTIONS_HOST, host.constData());
    ssh_options_set(c->session, SSH_OPTIONS_PORT, &port);
    ssh_options_set(c->session, SSH_OPTIONS_USER, user.constData());
    ssh_options_set(c->session, SSH_OPTIONS_TIMEOUT, &timeout);
    // The account, the PC and the keys are the ones given here, not what ssh_config says.
    ssh_options_set(c->session, SSH_OPTIONS_PROCESS_CONFIG, &no);
    ssh_options_set(c->session, SSH_OPTIONS_SSH_DIR, QFile::encodeName(sshFolder).constData());
    ssh_options_set(c->session, SSH_OPTIONS_KNOWNHOSTS, QFile::encodeName(knownHosts).constData());
    if (!m_options.systemKnownHosts.isEmpty())
        ssh_options_set(c->session, SSH_OPTIONS_GLOBAL_KNOWNHOSTS,
                        QFile::encodeName(m_options.systemKnownHosts).constData());

    if (listed && !listed->addresses.isEmpty()) {
        QString why;
        const int fd = connectToAny(listed->addresses, quint16(port), m_options.timeout, &why);
        if (fd < 0)
            refuse(QStringLiteral("the computer %1 cannot be reached: %2").arg(pc, why));
        c->socket = fd;
        socket_t socket = fd;
        ssh_options_set(c->session, SSH_OPTIONS_FD, &socket);
    }

    if (!m_watchdog)
        m_watchdog = std::make_unique<Watchdog>();
    Watchdog &watchdog = *m_watchdog;
    if (ssh_connect(c->session) != SSH_OK)
        refuse(QStringLiteral("the computer %1 cannot be reached: %2").arg(pc, fromC(ssh_get_error(c->session))));

    // From here on every wait of libssh is bounded by the watchdog.
    watchdog.arm(ssh_get_fd(c->session), m_options.timeout);
    // Stopped on every way out, before the session (and its socket) goes.
    struct Disarm
    {
        Watchdog &w;
        ~Disarm() { w.disarm(); }
    } disarmed{watchdog};
    const auto lost = [&](const QString &doing) {
        if (watchdog.disarm())
            refuse(QStringLiteral("the computer %1 did not answer within %2 seconds")
                       .arg(pc)
                       .arg(m_options.timeout.count()));
        if (doing.isEmpty())
            refuse(QStringLiteral("the connection to %1 was lost: %2").arg(pc, fromC(ssh_get_error(c->session))));
        refuse(QStringLiteral("%1 failed: %2").arg(doing, fromC(ssh_get_error(c->session))));
    };

    // The host key: only one recorded for this name (and port) is accepted.
    const ssh_known_hosts_e known = ssh_session_is_known_server(c->session);
    if (known != SSH_KNOWN_HOSTS_OK) {
        QString fingerprint = QStringLiteral("unknown");
        ssh_key key = nullptr;
        if (ssh_get_server_publickey(c->session, &key) == SSH_OK) {
            unsigned char *hash = nullptr;
            size_t length = 0;
            if (ssh_get_publickey_hash(key, SSH_PUBLICKEY_HASH_SHA256, &hash, &length) == 0) {
                char *text = ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, length);
                fingerprint = fromC(text);
                ssh_string_free_char(text);
                ssh_clean_pubkey_hash(&hash);
            }
            ssh_key_free(key);
        }
        watchdog.disarm();
        if (known == SSH_KNOWN_HOSTS_CHANGED || known == SSH_KNOWN_HOSTS_OTHER)
            refuse(QStringLiteral("the computer %1 is refused: its host key (%2) is not the one recorded for %3 in %4. "
                                  "Its key was changed, or another computer answers in its place; check with the "
                                  "owner of %1 before replacing the recorded key")
                       .arg(pc, fingerprint, knownAs, knownHosts));
        if (known == SSH_KNOWN_HOSTS_ERROR)
            refuse(QStringLiteral("the computer %1 is refused: its host key (%2) cannot be checked: %3")
                       .arg(pc, fingerprint, fromC(ssh_get_error(c->session))));
        refuse(QStringLiteral(
                   "the computer %1 is refused: its host key (%2) is not recorded for %3. If that is the "
                   "key of %1, add it to %4 under that name (for example by logging in once with ssh) and try again")
                   .arg(pc, fingerprint, knownAs, knownHosts));
    }

    // Keys of this user and the agent first, then the password typed.
    int auth = ssh_userauth_none(c->session, nullptr);
    if (auth == SSH_AUTH_ERROR)
        lost(QStringLiteral("logging in to %1").arg(pc));
    const int methods = ssh_userauth_list(c->session, nullptr);
    if (auth != SSH_AUTH_SUCCESS && (methods & SSH_AUTH_METHOD_PUBLICKEY))
        auth = ssh_userauth_publickey_auto(c->session, nullptr, nullptr);
    if (auth == SSH_AUTH_ERROR)
        lost(QStringLiteral("logging in to %1").arg(pc));
    if (auth != SSH_AUTH_SUCCESS && !m_account.password.isEmpty()) {
        const SecretBytes password(m_account.password);
        if (methods & SSH_AUTH_METHOD_PASSWORD) {
            auth = ssh_userauth_password(c->session, nullptr, password.data());
        } else if (methods & SSH_AUTH_METHOD_INTERACTIVE) {
            // The password as the answer to the one hidden question a password login asks.
            auth = ssh_userauth_kbdint(c->session, nullptr, nullptr);
            for (int round = 0; auth == SSH_AUTH_INFO && round < 4; ++round) {
                const int prompts = ssh_userauth_kbdint_getnprompts(c->session);
                char echo = 1;
                if (prompts == 1 && ssh_userauth_kbdint_getprompt(c->session, 0, &echo) && !echo)
                    ssh_userauth_kbdint_setanswer(c->session, 0, password.data());
                else if (prompts != 0)
                    break;
                auth = ssh_userauth_kbdint(c->session, nullptr, nullptr);
            }
        }
    }
    if (auth == SSH_AUTH_ERROR)
        lost(QStringLiteral("logging in to %1").arg(pc));
    if (auth != SSH_AUTH_SUCCESS) {
        watchdog.disarm();
        refuse(m_account.password.isEmpty()
                   ? QStringLiteral("the computer %1 refused the login of %2: no key of this user is accepted there "
                                    "and no password was given")
                         .arg(pc, m_account.user)
                   : QStringLiteral("the computer %1 refused the login of %2: wrong user name or password")
                         .arg(pc, m_account.user));
    }

    c->sftp = sftp_new(c->session);
    if (!c->sftp || sftp_init(c->sftp) != SSH_OK) {
        if (watchdog.disarm())
            lost(QString());
        refuse(QStringLiteral("the computer %1 offers no file transfer (SFTP) to %2: %3")
                   .arg(pc, m_account.user, fromC(ssh_get_error(c->session))));
    }
    c->canFsync = sftp_extension_supported(c->sftp, "fsync@openssh.com", "1");

    // The store folder, made absolute against the home folder there.
    QByteArray folder = m_options.folder.toUtf8();
    if (!folder.startsWith('/')) {
        char *home = sftp_canonicalize_path(c->sftp, ".");
        if (!home)
            lost(QStringLiteral("finding the home folder of %1 on %2").arg(m_account.user, pc));
        folder = QByteArray(home) + '/' + folder;
        ssh_string_free_char(home);
    }
    c->folder = folder;
    sftp_attributes st = sftp_stat(c->sftp, folder.constData());
    if (!st) {
        const int code = sftp_get_error(c->sftp);
        if (watchdog.disarm() || !ssh_is_connected(c->session))
            lost(QString());
        if (code == SSH_FX_NO_SUCH_FILE)
            refuse(QStringLiteral("the task folder %1 does not exist on %2: the task service has not run there for %3")
                       .arg(QString::fromUtf8(folder), pc, m_account.user));
        refuse(QStringLiteral("the task folder %1 on %2 cannot be read: %3")
                   .arg(QString::fromUtf8(folder), pc, sftpReason(code)));
    }
    const bool isFolder = st->type == SSH_FILEXFER_TYPE_DIRECTORY;
    c->ownerUid = st->uid;
    sftp_attributes_free(st);
    if (!isFolder) {
        watchdog.disarm();
        refuse(QStringLiteral("the task folder %1 on %2 is not a folder").arg(QString::fromUtf8(folder), pc));
    }
    // Whose the folder is: the attributes give a number only; the parent's listing names the owner.
    const qsizetype slash = folder.lastIndexOf('/');
    const QByteArray parent = slash > 0 ? folder.left(slash) : QByteArray("/");
    const QByteArray base = folder.mid(slash + 1);
    if (sftp_dir dir = sftp_opendir(c->sftp, parent.constData())) {
        while (sftp_attributes entry = sftp_readdir(c->sftp, dir)) {
            if (entry->name && base == entry->name) {
                const std::optional<LongName> described = parseLongName(entry->longname);
                if (described && described->owner != m_account.user)
                    c->ownerRefusal = QStringLiteral("it is owned by another user (%1)").arg(described->owner);
            }
            sftp_attributes_free(entry);
        }
        sftp_closedir(dir);
    }
    if (watchdog.disarm())
        lost(QString());
    m_connection = std::move(c);
    return *m_connection;
}

namespace {

// One operation on a connection, bounded in time; what went wrong, in words.
class Operation
{
public:
    Operation(ssh_session session, sftp_session sftp, Watchdog &watchdog, std::chrono::seconds limit,
              const QString &computer)
        : m_session(session),
          m_sftp(sftp),
          m_watchdog(watchdog),
          m_limit(limit),
          m_computer(computer)
    {
        m_watchdog.arm(ssh_get_fd(session), limit);
    }
    ~Operation() { m_watchdog.disarm(); }

    // Whether the connection is of no more use: the next operation connects again. The file
    // transfer channel may end while the SSH session lives (its server program ended): then every
    // later request would fail at once.
    bool broken() { return m_watchdog.fired() || !ssh_is_connected(m_session) || channelEnded(); }
    QString reason()
    {
        if (m_watchdog.fired())
            return QStringLiteral("the computer %1 did not answer within %2 seconds")
                .arg(m_computer)
                .arg(m_limit.count());
        if (!ssh_is_connected(m_session))
            return QStringLiteral("the connection to %1 was lost: %2").arg(m_computer, fromC(ssh_get_error(m_session)));
        if (channelEnded())
            return QStringLiteral("the connection to %1 was lost: its file transfer ended").arg(m_computer);
        return sftpReason(sftp_get_error(m_sftp));
    }
    int code() { return sftp_get_error(m_sftp); }

private:
    bool channelEnded()
    {
        const int code = sftp_get_error(m_sftp);
        return code == SSH_FX_CONNECTION_LOST || code == SSH_FX_NO_CONNECTION || !m_sftp->channel
               || !ssh_channel_is_open(m_sftp->channel) || ssh_channel_is_eof(m_sftp->channel);
    }

    ssh_session m_session;
    sftp_session m_sftp;
    Watchdog &m_watchdog;
    std::chrono::seconds m_limit;
    QString m_computer;
};

} // namespace

StoreListing SftpStoreFiles::list() const
{
    Connection &c = connection();
    const QString folder = location();
    StoreListing listing;
    QStringList passedOver;
    QString reason;
    bool broken = false;
    {
        Operation op(c.session, c.sftp, *m_watchdog, m_options.timeout, m_account.computer);
        const auto failure = [&] {
            reason = op.reason();
            return op.broken();
        };
        if (sftp_attributes st = sftp_stat(c.sftp, c.folder.constData())) {
            if (st->type != SSH_FILEXFER_TYPE_DIRECTORY)
                listing.refusal = QStringLiteral("it is not a folder");
            else if (st->uid != c.ownerUid || !c.ownerRefusal.isEmpty())
                listing.refusal = c.ownerRefusal.isEmpty()
                                      ? QStringLiteral("it is owned by another user (uid %1)").arg(st->uid)
                                      : c.ownerRefusal;
            else if (st->permissions & (S_IWGRP | S_IWOTH))
                listing.refusal = QStringLiteral("it is writable by its group or others");
            sftp_attributes_free(st);
        } else {
            broken = failure();
        }
        if (reason.isEmpty()) {
            c.links.clear();
            if (sftp_dir dir = sftp_opendir(c.sftp, c.folder.constData())) {
                while (sftp_attributes entry = sftp_readdir(c.sftp, dir)) {
                    if (entry->name && isRegular(entry)) {
                        const QString name = QString::fromUtf8(entry->name);
                        // The other PC's word for what the folder holds: a name that could reach
                        // outside the folder, or that no task file has, is never read.
                        if (!isListableName(name)) {
                            // the store's own temporaries and run requests are no news
                            if (!name.startsWith(u'.') || name.contains(u'/'))
                                passedOver.append(name);
                            sftp_attributes_free(entry);
                            continue;
                        }
                        listing.names.append(name);
                        if (const std::optional<LongName> described = parseLongName(entry->longname))
                            c.links.insert(name, described->links);
                    }
                    sftp_attributes_free(entry);
                }
                if (!sftp_dir_eof(dir))
                    broken = failure();
                sftp_closedir(dir);
            } else {
                broken = failure();
            }
        }
        if (broken) {
            // the operation's destructor has not run yet: the watchdog is stopped before the
            // connection's socket is closed
            m_watchdog->disarm();
            m_connection.reset();
        }
    }
    if (!reason.isEmpty())
        fail(broken ? StoreFileError::Unreachable : StoreFileError::Failed,
             QStringLiteral("The task folder %1 cannot be read").arg(folder), reason);
    if (!listing.refusal.isEmpty())
        listing.refusal = QStringLiteral("The task folder %1 is refused: %2").arg(folder, listing.refusal);
    if (!passedOver.isEmpty()) {
        QStringList shown;
        for (const QString &name : std::as_const(passedOver))
            shown.append(QString::fromLatin1(name.toUtf8().toPercentEncoding(" ")));
        qWarning("the task folder %s lists %d names that are no task files; passed over: %s", qUtf8Printable(folder),
                 int(passedOver.size()), qUtf8Printable(shown.join(QStringLiteral(", "))));
    }
    return listing;
}

std::optional<QByteArray> SftpStoreFiles::read(const QString &name, qsizetype maxBytes) const
{
    Connection &c = connection();
    const QString shown = pathOf(name);
    const QByteArray path = c.folder + '/' + name.toUtf8();
    QString refusal;
    QString reason;
    bool lost = false;
    std::optional<QByteArray> data;
    {
        Operation op(c.session, c.sftp, *m_watchdog, m_options.timeout, m_account.computer);
        sftp_file file = nullptr;
        sftp_attributes st = sftp_lstat(c.sftp, path.constData());
        if (!st) {
            if (op.code() != SSH_FX_NO_SUCH_FILE || op.broken())
                reason = op.reason();
        } else if (st->type == SSH_FILEXFER_TYPE_SYMLINK) {
            refusal = QStringLiteral("it is a symbolic link");
        } else if (!isRegular(st)) {
            refusal = QStringLiteral("it is not a regular file");
        } else if (!(file = sftp_open(c.sftp, path.constData(), O_RDONLY, 0))) {
            if (op.code() != SSH_FX_NO_SUCH_FILE || op.broken())
                reason = op.reason();
        }
        if (st)
            sftp_attributes_free(st);
        if (file) {
            // The checks are made on the file opened, as far as SFTP tells: owner, mode, size;
            // the link count comes from the folder's last listing.
            if (sftp_attributes fst = sftp_fstat(file)) {
                if (!isRegular(fst))
                    refusal = QStringLiteral("it is not a regular file");
                else if (fst->uid != c.ownerUid)
                    refusal = QStringLiteral("it is owned by another user (uid %1)").arg(fst->uid);
                else if (fst->permissions & (S_IWGRP | S_IWOTH))
                    refusal = QStringLiteral("it is writable by its group or others");
                else if (c.links.value(name, 1) != 1)
                    refusal = QStringLiteral("it has more than one link");
                else if (qint64(fst->size) > maxBytes)
                    reason = QStringLiteral("it is larger than %1 KiB").arg(maxBytes / 1024);
                sftp_attributes_free(fst);
            } else {
                reason = op.reason();
            }
            if (refusal.isEmpty() && reason.isEmpty()) {
                QByteArray bytes;
                char buffer[16 * 1024];
                for (;;) {
                    const ssize_t n = sftp_read(file, buffer, sizeof buffer);
                    if (n < 0) {
                        reason = op.reason();
                        break;
                    }
                    if (n == 0)
                        break;
                    bytes.append(buffer, n);
                    if (bytes.size() > maxBytes) {
                        reason = QStringLiteral("it is larger than %1 KiB").arg(maxBytes / 1024);
                        break;
                    }
                }
                if (reason.isEmpty())
                    data = std::move(bytes);
            }
            sftp_close(file);
        }
        if (!reason.isEmpty() && op.broken()) {
            m_watchdog->disarm();
            m_connection.reset();
            lost = true;
        }
    }
    if (!refusal.isEmpty())
        throw StoreFileError(StoreFileError::Refused, QStringLiteral("The file %1 is refused: %2").arg(shown, refusal),
                             refusal);
    if (!reason.isEmpty())
        fail(lost ? StoreFileError::Unreachable : StoreFileError::Failed,
             QStringLiteral("The file %1 cannot be read").arg(shown), reason);
    return data;
}

void SftpStoreFiles::write(const QString &name, const QByteArray &bytes)
{
    save(name, bytes, false);
}

void SftpStoreFiles::create(const QString &name, const QByteArray &bytes)
{
    save(name, bytes, true);
}

// The new text goes to a temporary file beside the file, is synced, and then takes the file's
// name in one step. A new file takes its name by SFTP's own rename, which never replaces a file
// (OpenSSH's server links the temporary to the name and fails when the name is taken: of two
// creations exactly one wins). A file saved again is replaced by posix-rename, which replaces in
// one step; a PC that does not offer it is refused rather than written in two steps.
void SftpStoreFiles::save(const QString &name, const QByteArray &bytes, bool mustBeNew)
{
    Connection &c = connection();
    const QString shown = pathOf(name);
    const QByteArray path = c.folder + '/' + name.toUtf8();
    QByteArray base = name.toUtf8();
    if (base.size() > kMaxTemporaryBaseBytes)
        base.truncate(kMaxTemporaryBaseBytes);
    QString reason;
    bool taken = false;
    bool lost = false;
    {
        Operation op(c.session, c.sftp, *m_watchdog, m_options.timeout, m_account.computer);
        QByteArray temporary;
        sftp_file file = nullptr;
        for (int attempt = 0; attempt < 10 && !file; ++attempt) {
            static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
            QByteArray random(6, Qt::Uninitialized);
            for (char &ch : random)
                ch = kChars[QRandomGenerator::global()->bounded(int(sizeof kChars - 1))];
            temporary = c.folder + "/.qvsave-" + base + '-' + random;
            file = sftp_open(c.sftp, temporary.constData(), O_WRONLY | O_CREAT | O_EXCL, kFileMode);
            if (!file && (op.broken() || sftp_get_error(c.sftp) != SSH_FX_FAILURE))
                break; // only a name taken is worth another try
        }
        if (!file) {
            reason = op.reason();
        } else {
            // The mode the server gave is the one asked for less its umask; make it exact.
            sftp_attributes fst = sftp_fstat(file);
            if (fst && (fst->permissions & 07777) != kFileMode
                && sftp_chmod(c.sftp, temporary.constData(), kFileMode) < 0)
                reason = op.reason();
            // A save cut short (the program killed, the connection lost) leaves its temporary; the
            // first save of a connection removes those of earlier ones, timed by the other PC's
            // own clock: the new temporary's time.
            if (fst && !std::exchange(c.staleSwept, true))
                removeStaleTemporaries(c, qint64(fst->mtime), temporary);
            if (fst)
                sftp_attributes_free(fst);
            for (qsizetype done = 0; reason.isEmpty() && done < bytes.size();) {
                const ssize_t n = sftp_write(file, bytes.constData() + done, size_t(bytes.size() - done));
                if (n <= 0)
                    reason = op.reason();
                else
                    done += n;
            }
            if (reason.isEmpty() && c.canFsync && sftp_fsync(file) < 0)
                reason = op.reason();
            if (sftp_close(file) < 0 && reason.isEmpty())
                reason = op.reason();
            if (reason.isEmpty()) {
                if (mustBeNew) {
                    if (sftp_rename(c.sftp, temporary.constData(), path.constData()) < 0) {
                        reason = op.reason();
                        if (!op.broken()) {
                            // SFTP version 3 has no "exists" answer: look whether the name is taken.
                            if (sftp_attributes there = sftp_lstat(c.sftp, path.constData())) {
                                taken = true;
                                sftp_attributes_free(there);
                            }
                        }
                    }
                } else {
                    reason = posixRename(c, temporary, path);
                }
            }
            if (!reason.isEmpty() && !op.broken())
                sftp_unlink(c.sftp, temporary.constData());
        }
        if (!reason.isEmpty() && op.broken()) {
            m_watchdog->disarm();
            m_connection.reset();
            lost = true;
        }
    }
    if (taken)
        throw StoreFileError(StoreFileError::NameTaken, QStringLiteral("The file %1 exists").arg(shown),
                             QStringLiteral("it exists"));
    if (!reason.isEmpty())
        fail(lost ? StoreFileError::Unreachable : StoreFileError::Failed,
             QStringLiteral("The file %1 cannot be written").arg(shown), reason);
}

void SftpStoreFiles::removeStaleTemporaries(Connection &c, qint64 serverNow, const QByteArray &own)
{
    sftp_dir dir = sftp_opendir(c.sftp, c.folder.constData());
    if (!dir)
        return; // the save goes on; the next connection looks again
    QList<QByteArray> stale;
    while (sftp_attributes entry = sftp_readdir(c.sftp, dir)) {
        const QByteArray name(entry->name);
        const QByteArray path = c.folder + '/' + name;
        if (name.startsWith(".qvsave-") && path != own && entry->type == SSH_FILEXFER_TYPE_REGULAR
            && qint64(entry->mtime) < serverNow - kStaleTemporarySeconds)
            stale << path;
        sftp_attributes_free(entry);
    }
    sftp_closedir(dir);
    for (const QByteArray &path : std::as_const(stale))
        sftp_unlink(c.sftp, path.constData());
}

QString SftpStoreFiles::posixRename(Connection &c, const QByteArray &from, const QByteArray &to)
{
    const auto readExact = [&](qsizetype size, QByteArray &out) {
        out.resize(size);
        qsizetype done = 0;
        while (done < size) {
            const int n = ssh_channel_read(c.raw, out.data() + done, uint32_t(size - done), 0);
            if (n <= 0)
                return false;
            done += n;
        }
        return true;
    };
    const auto exchange = [&](const QByteArray &request, quint8 wanted, QByteArray &answer) {
        QByteArray packet;
        putU32(packet, quint32(request.size()));
        packet += request;
        if (ssh_channel_write(c.raw, packet.constData(), uint32_t(packet.size())) != packet.size())
            return false;
        QByteArray head;
        if (!readExact(5, head))
            return false;
        Reader r{head};
        const quint32 size = *r.u32();
        if (size < 1 || size > kMaxRawPacketBytes || quint8(head.at(4)) != wanted)
            return false;
        return readExact(size - 1, answer);
    };
    // A channel that failed half-way is of no more use: the next save opens another.
    const auto lost = [&](const QString &why) {
        if (c.raw) {
            ssh_channel_close(c.raw);
            ssh_channel_free(c.raw);
        }
        c.raw = nullptr;
        c.rawTried = false;
        return QStringLiteral("the file transfer with %1 failed: %2").arg(m_account.computer, why);
    };
    if (!c.rawTried) {
        c.rawTried = true;
        c.raw = ssh_channel_new(c.session);
        QByteArray init(1, char(kFxpInit));
        putU32(init, 3);
        QByteArray version;
        if (!c.raw || ssh_channel_open_session(c.raw) != SSH_OK
            || ssh_channel_request_subsystem(c.raw, "sftp") != SSH_OK || !exchange(init, kFxpVersion, version))
            return lost(fromC(ssh_get_error(c.session)));
        Reader r{version};
        r.u32();
        while (const std::optional<QByteArray> extension = r.string()) {
            const std::optional<QByteArray> data = r.string();
            if (*extension == "posix-rename@openssh.com" && data == "1")
                c.posixRename = true;
        }
    }
    if (!c.posixRename)
        return QStringLiteral("the computer %1 cannot replace a file in one step (its SFTP server offers no "
                              "posix-rename)")
            .arg(m_account.computer);
    QByteArray request(1, char(kFxpExtended));
    const quint32 id = ++c.rawId;
    putU32(request, id);
    putString(request, "posix-rename@openssh.com");
    putString(request, from);
    putString(request, to);
    QByteArray status;
    if (!exchange(request, kFxpStatus, status))
        return lost(fromC(ssh_get_error(c.session)));
    Reader r{status};
    const std::optional<quint32> answerId = r.u32();
    const std::optional<quint32> code = r.u32();
    if (!answerId || *answerId != id || !code)
        return lost(QStringLiteral("an answer out of order"));
    return *code == SSH_FX_OK ? QString() : sftpReason(int(*code));
}

void SftpStoreFiles::remove(const QString &name)
{
    Connection &c = connection();
    const QString shown = pathOf(name);
    const QByteArray path = c.folder + '/' + name.toUtf8();
    QString reason;
    bool lost = false;
    {
        Operation op(c.session, c.sftp, *m_watchdog, m_options.timeout, m_account.computer);
        if (sftp_unlink(c.sftp, path.constData()) < 0 && (op.code() != SSH_FX_NO_SUCH_FILE || op.broken())) {
            reason = op.reason();
            if (op.broken()) {
                m_watchdog->disarm();
                m_connection.reset();
                lost = true;
            }
        }
    }
    if (!reason.isEmpty())
        fail(lost ? StoreFileError::Unreachable : StoreFileError::Failed,
             QStringLiteral("The file %1 cannot be removed").arg(shown), reason);
}

std::shared_ptr<TaskStore> openSftpTaskStore(const QString &computer, const QString &user, const QString &password,
                                             const SftpOptions &options)
{
    const auto [host, port] = splitComputerName(computer);
    return std::make_shared<TaskStore>(
        std::make_shared<SftpStoreFiles>(SftpAccount{host, port, user, password}, options));
}

} // namespace qvpvr
