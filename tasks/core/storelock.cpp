#include "storelock.h"

#include "error.h"
#include "localtaskstore.h"

#include <QDir>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace qvpvr {

QString StoreLock::lockFile(const QString &storeFolder)
{
    return QDir(storeFolder).filePath(QStringLiteral(".qvtaskd.lock"));
}

StoreLock::~StoreLock()
{
    release();
}

void StoreLock::release()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

StoreLock::Result StoreLock::acquire(const QString &storeFolder, QString *error)
{
    release();
    const auto unavailable = [&](const QString &why) {
        if (error)
            *error = why;
        return Unavailable;
    };
    try {
        LocalTaskStore(storeFolder).ensureFolder();
    } catch (const PlatformError &e) {
        return unavailable(e.message());
    }
    // The service writes the state of every run into this folder: a folder it cannot write is
    // no place to run recordings from, whoever holds the lock.
    const QByteArray folder = QFile::encodeName(storeFolder);
    if (::access(folder.constData(), W_OK | X_OK) != 0)
        return unavailable(QStringLiteral("the folder cannot be written: %1").arg(QString::fromLocal8Bit(strerror(errno))));
    const QByteArray path = QFile::encodeName(lockFile(storeFolder));
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return unavailable(QStringLiteral("%1 cannot be opened: %2").arg(lockFile(storeFolder), QString::fromLocal8Bit(strerror(errno))));
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int why = errno;
        ::close(fd);
        if (why == EWOULDBLOCK)
            return HeldElsewhere;
        return unavailable(QStringLiteral("%1 cannot be locked: %2").arg(lockFile(storeFolder), QString::fromLocal8Bit(strerror(why))));
    }
    const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
    if (::ftruncate(fd, 0) == 0 && ::write(fd, pid.constData(), size_t(pid.size())) < 0) {
        // the pid is only a courtesy for people looking at the file
    }
    m_fd = fd;
    return Taken;
}

bool StoreLock::isHeld(const QString &storeFolder)
{
    const QByteArray path = QFile::encodeName(lockFile(storeFolder));
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0;
    ::close(fd);
    return held;
}

} // namespace qvpvr
