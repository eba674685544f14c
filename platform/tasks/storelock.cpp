/*
 * Keeps one service per store with flock on a .qvtaskd.lock file in the store: acquire takes an
 * exclusive non-blocking lock and keeps its descriptor open until the object is destroyed, while
 * isHeld probes with a shared non-blocking lock.
 */
#include "storelock.h"

#include <QDir>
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
    if (m_fd >= 0)
        ::close(m_fd);
}

bool StoreLock::acquire(const QString &storeFolder)
{
    if (!QDir().mkpath(storeFolder))
        return false;
    const QByteArray path = QFile::encodeName(lockFile(storeFolder));
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // Non-blocking, so a lock held elsewhere makes this fail at once instead of waiting.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
    if (::ftruncate(fd, 0) == 0 && ::write(fd, pid.constData(), size_t(pid.size())) < 0) {
        // the pid is only a courtesy for people looking at the file
    }
    m_fd = fd;
    return true;
}

bool StoreLock::isHeld(const QString &storeFolder)
{
    const QByteArray path = QFile::encodeName(lockFile(storeFolder));
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // A shared lock is refused only while another process holds the exclusive one; closing drops
    // the probe's own lock.
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0;
    ::close(fd);
    return held;
}

} // namespace qvpvr
