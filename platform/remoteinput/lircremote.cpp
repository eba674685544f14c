#include "lircremote.h"

#include <QFile>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

namespace qvpvr {

namespace {
constexpr qsizetype kLongestLine = 1024; // lircd's lines are short; anything longer is no lircd
}

QString LircRemote::defaultSocket()
{
    return qEnvironmentVariable("LIRC_SOCKET_PATH", QStringLiteral("/var/run/lirc/lircd"));
}

LircRemote::LircRemote(QString socketPath, QObject *parent) : QObject(parent), m_path(std::move(socketPath))
{
    m_retry.setSingleShot(true);
    m_retry.setInterval(RetryMs);
    connect(&m_retry, &QTimer::timeout, this, &LircRemote::connectSocket);
}

LircRemote::~LircRemote()
{
    disconnectSocket();
}

void LircRemote::start()
{
    connectSocket();
}

void LircRemote::connectSocket()
{
    const QByteArray path = QFile::encodeName(m_path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (size_t(path.size()) >= sizeof address.sun_path) {
        Q_EMIT message(QStringLiteral("lirc: the socket path %1 is too long; an infrared remote is not read").arg(m_path));
        return;
    }
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return;
    // A local stream socket connects at once or not at all.
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        const int error = errno;
        ::close(fd);
        if (!std::exchange(m_toldAbsent, true))
            Q_EMIT message(QStringLiteral("lirc: no lircd at %1 (%2); an infrared remote is not read until one runs")
                               .arg(m_path, QString::fromLocal8Bit(strerror(error))));
        m_retry.start();
        return;
    }
    m_fd = fd;
    m_toldAbsent = false;
    m_notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &LircRemote::readLines);
    Q_EMIT message(QStringLiteral("lirc: reading the infrared remote from %1").arg(m_path));
}

void LircRemote::disconnectSocket()
{
    delete m_notifier;
    m_notifier = nullptr;
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_pending.clear();
}

void LircRemote::readLines()
{
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n > 0) {
            m_pending.append(buffer, n);
            for (qsizetype end; (end = m_pending.indexOf('\n')) >= 0;) {
                const QByteArray line = m_pending.left(end);
                m_pending.remove(0, end + 1);
                takeLine(line);
                if (m_fd < 0)
                    return; // a key closed the program's window, and this with it
            }
            if (m_pending.size() > kLongestLine)
                m_pending.clear();
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            return;
        // lircd ended (or restarted): look for it again in a while.
        disconnectSocket();
        Q_EMIT message(QStringLiteral("lirc: lircd closed its socket; looking for it again"));
        m_toldAbsent = true; // said now
        m_retry.start();
        return;
    }
}

void LircRemote::takeLine(const QByteArray &line)
{
    // "0000000000f40bf0 00 KEY_UP my_remote"; lircd's replies to commands (BEGIN ... END) differ.
    const QList<QByteArray> words = line.simplified().split(' ');
    if (words.size() != 4)
        return;
    bool ok = false;
    const uint repeat = words[1].toUInt(&ok, 16);
    if (!ok)
        return;
    const RemoteKey remoteKey = keyForLircName(QByteArrayView(words[2]));
    if (remoteKey.key == 0 || (repeat > 0 && !remoteKey.repeats))
        return;
    Q_EMIT key(remoteKey, repeat > 0);
}

} // namespace qvpvr
