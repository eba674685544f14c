/*
 * Keeps one service per store by an exclusive flock on an open descriptor. acquire locks the
 * store's hidden file when the folder can be written, else a file in the user's runtime folder,
 * and first checks the other place, so services of one store exclude each other either way;
 * closing m_fd drops the lock.
 */
#include "storelock.h"

#include "error.h"
#include "localtaskstore.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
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
    // Closing the descriptor is what drops the flock; setting -1 makes a second release, or the
    // destructor after it, do nothing.
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

QString StoreLock::runtimeLockFile(const QString &storeFolder)
{
    QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    runtime = runtime.isEmpty() ? QStringLiteral("/tmp/qvpvr-%1").arg(::geteuid()) : QDir(runtime).filePath(QStringLiteral("qvpvr"));
    // The path is cleaned and made absolute, so different spellings of one folder, a relative one
    // for instance, give one lock name.
    const QByteArray store = QFile::encodeName(QDir::cleanPath(QDir(storeFolder).absolutePath()));
    const QByteArray hash = QCryptographicHash::hash(store, QCryptographicHash::Sha1).toHex().left(16);
    return QDir(runtime).filePath(QStringLiteral("qvtaskd-%1.lock").arg(QString::fromLatin1(hash)));
}

bool StoreLock::storeIsReadOnly(QString *why) const
{
    if (why)
        *why = m_readOnlyReason;
    return m_fd >= 0 && !m_readOnlyReason.isEmpty();
}

StoreLock::Result StoreLock::lock(const QString &file, int *fd, QString *error)
{
    const auto unavailable = [&](const QString &why) {
        if (error)
            *error = why;
        return Unavailable;
    };
    const QByteArray path = QFile::encodeName(file);
    // O_NOFOLLOW refuses a symbolic link at the lock path; a file made here gets mode 0600.
    const int opened = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (opened < 0)
        return unavailable(QStringLiteral("%1 cannot be opened: %2").arg(file, QString::fromLocal8Bit(strerror(errno))));
    // Non-blocking: a lock held by another process fails at once with EWOULDBLOCK, which gives
    // HeldElsewhere instead of a wait.
    if (::flock(opened, LOCK_EX | LOCK_NB) != 0) {
        const int why = errno;
        ::close(opened);
        if (why == EWOULDBLOCK)
            return HeldElsewhere;
        return unavailable(QStringLiteral("%1 cannot be locked: %2").arg(file, QString::fromLocal8Bit(strerror(why))));
    }
    const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
    // Truncating first leaves no digits of a longer pid written by an earlier holder; a failed
    // truncate or write is ignored.
    if (::ftruncate(opened, 0) == 0 && ::write(opened, pid.constData(), size_t(pid.size())) < 0) {
        // the pid is only a courtesy for people looking at the file
    }
    *fd = opened;
    return Taken;
}

StoreLock::Result StoreLock::acquire(const QString &storeFolder, QString *error)
{
    // Any lock this object held is dropped first, so a second acquire never leaves a descriptor
    // open.
    release();
    m_readOnlyReason.clear();
    const auto unavailable = [&](const QString &why) {
        if (error)
            *error = why;
        return Unavailable;
    };
    try {
        // The folder is made here, so only a failure to make it stops acquire before the access
        // checks.
        LocalTaskStore(storeFolder).ensureFolder();
    } catch (const PlatformError &e) {
        return unavailable(e.message());
    }
    const QByteArray folder = QFile::encodeName(storeFolder);
    if (::access(folder.constData(), W_OK | X_OK) == 0) {
        // A service that found the folder read-only may hold the runtime lock still.
        if (isHeldAt(runtimeLockFile(storeFolder)))
            return HeldElsewhere;
        return lock(lockFile(storeFolder), &m_fd, error);
    }

    // The service can still start the recordings of a folder it can read, remembering what it
    // started while it runs; another service of the same store finds this lock all the same.
    const QString why = QString::fromLocal8Bit(strerror(errno));
    if (::access(folder.constData(), R_OK | X_OK) != 0)
        return unavailable(QStringLiteral("the folder can neither be written nor read: %1").arg(why));
    const QString runtimeLock = runtimeLockFile(storeFolder);
    const QByteArray runtimeFolder = QFile::encodeName(QFileInfo(runtimeLock).absolutePath());
    struct stat st{};
    // The runtime folder must be a real folder, not a link, owned by this user with no rights for
    // group or others; otherwise the lock is not kept there.
    if ((::mkdir(runtimeFolder.constData(), 0700) != 0 && errno != EEXIST)
        || ::lstat(runtimeFolder.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()
        || (st.st_mode & 0077) != 0)
        return unavailable(QStringLiteral("the folder cannot be written (%1), and no lock can be kept in %2")
                               .arg(why, QFile::decodeName(runtimeFolder)));
    // A service of a store that could be written may still hold the store's own lock.
    if (isHeldAt(lockFile(storeFolder)))
        return HeldElsewhere;
    const Result taken = lock(runtimeLock, &m_fd, error);
    if (taken == Taken)
        m_readOnlyReason = QStringLiteral("the folder cannot be written: %1").arg(why);
    return taken;
}

bool StoreLock::isHeldAt(const QString &file)
{
    const QByteArray path = QFile::encodeName(file);
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // A shared non-blocking lock fails while another process holds the exclusive one; a file that
    // cannot be opened counts as not held.
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0;
    ::close(fd);
    return held;
}

bool StoreLock::isHeld(const QString &storeFolder)
{
    return isHeldAt(lockFile(storeFolder)) || isHeldAt(runtimeLockFile(storeFolder));
}

} // namespace qvpvr
