#pragma once
// lircd as the tests need it: a listening socket in a folder of the test that writes the lines a
// test gives it to the program that connected.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace qvpvr::test {

class LircStandIn
{
public:
    LircStandIn()
    {
        m_listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(socketPath());
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
            || ::listen(m_listener, 4) != 0)
            qFatal("no lircd stand-in at %s", path.constData());
    }
    ~LircStandIn()
    {
        hangUp();
        ::close(m_listener);
    }
    QString socketPath() const { return m_folder.filePath(QStringLiteral("lircd")); }
    // Takes the program's connection (made already: a local socket connects at once).
    bool accept()
    {
        m_client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        return m_client >= 0;
    }
    // Sends one line of lircd's, "CODE REPEAT KEYNAME REMOTE", or whatever bytes a test gives.
    void send(const QByteArray &bytes) { [[maybe_unused]] const ssize_t n = ::write(m_client, bytes.constData(), size_t(bytes.size())); }
    void key(const char *name, int repeat = 0)
    {
        send(QByteArray("000000037ff07bef ") + QByteArray::number(repeat, 16).rightJustified(2, '0') + ' ' + name
             + " Hauppauge_350\n");
    }
    void hangUp()
    {
        if (m_client >= 0)
            ::close(m_client);
        m_client = -1;
    }

private:
    QTemporaryDir m_folder;
    int m_listener = -1;
    int m_client = -1;
};

} // namespace qvpvr::test
