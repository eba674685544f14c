#include "localstorefiles.h"

#include "savefile.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qvpvr {

namespace {

// Task, state and run-request files: nobody else may write them, whatever the umask.
constexpr mode_t kFileMode = 0600;
constexpr mode_t kFolderMode = 0700;
// A save killed half-way is seconds old at most; a few minutes leave room for a slow disk.
constexpr std::chrono::seconds kStaleTemporaryAge{5 * 60};

QString reasonOf(int error)
{
    return QString::fromLocal8Bit(strerror(error));
}

// Why a file or folder of the store could hold text this user did not write, or nothing.
// The user the files must belong to: asked once, not once a file.
uid_t effectiveUser()
{
    static const uid_t user = ::geteuid();
    return user;
}

QString trustProblem(const struct stat &st)
{
    if (st.st_uid != effectiveUser())
        return QStringLiteral("it is owned by another user (uid %1)").arg(st.st_uid);
    if (st.st_mode & (S_IWGRP | S_IWOTH))
        return QStringLiteral("it is writable by its group or others");
    return QString();
}

// mkdir with exact permission bits, making missing parents the same way. 0 or -1 with errno.
int makeFolder(const QByteArray &path)
{
    auto made = [&] { return ::chmod(path.constData(), kFolderMode); };
    auto existing = [&] {
        struct stat st;
        if (::stat(path.constData(), &st) != 0)
            return -1;
        if (!S_ISDIR(st.st_mode)) {
            errno = ENOTDIR;
            return -1;
        }
        return 0;
    };
    if (::mkdir(path.constData(), kFolderMode) == 0)
        return made();
    if (errno == EEXIST)
        return existing();
    const qsizetype slash = path.lastIndexOf('/');
    if (errno != ENOENT || slash <= 0 || makeFolder(path.left(slash)) != 0)
        return -1;
    if (::mkdir(path.constData(), kFolderMode) == 0)
        return made();
    return errno == EEXIST ? existing() : -1;
}

} // namespace

LocalStoreFiles::LocalStoreFiles(const QString &folder) : m_folder(QDir::cleanPath(QDir(folder).absolutePath())) {}

void LocalStoreFiles::ensureFolder() const
{
    if (makeFolder(QFile::encodeName(m_folder)) != 0) {
        const int error = errno;
        throw PlatformError(QStringLiteral("The task folder %1 cannot be created: %2").arg(m_folder, reasonOf(error)));
    }
}

void LocalStoreFiles::removeStaleTemporaries() const
{
    removeStaleSaveTemporaries(m_folder, kStaleTemporaryAge);
}

QString LocalStoreFiles::folderRefusal() const
{
    struct stat st;
    if (::stat(QFile::encodeName(m_folder).constData(), &st) != 0)
        return QString(); // a missing folder holds no task; one that cannot be read is reported by the read
    const QString problem = S_ISDIR(st.st_mode) ? trustProblem(st) : QStringLiteral("it is not a folder");
    if (problem.isEmpty())
        return problem;
    return QStringLiteral("The task folder %1 is refused: %2").arg(m_folder, problem);
}

StoreListing LocalStoreFiles::list() const
{
    StoreListing listing;
    DIR *dir = ::opendir(QFile::encodeName(m_folder).constData());
    if (!dir) {
        if (errno == ENOENT)
            return listing; // nothing stored yet: the folder is made by the first save
        const QString reason = reasonOf(errno);
        throw StoreFileError(StoreFileError::Failed, QStringLiteral("The task folder %1 cannot be read: %2").arg(m_folder, reason),
                             reason);
    }
    while (const dirent *entry = ::readdir(dir)) {
        if (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN)
            continue; // ".", "..", folders, links
        listing.names.append(QFile::decodeName(entry->d_name));
    }
    ::closedir(dir);
    listing.refusal = folderRefusal();
    return listing;
}

// Plain system calls: a list refresh reads every task file, and on a busy machine the extra
// status and buffer calls of QFile cost more than the parsing itself. The checks are made on the
// descriptor that is read, so the file cannot be swapped between the check and the read.
std::optional<QByteArray> LocalStoreFiles::read(const QString &name, qsizetype maxBytes) const
{
    return readAt(AT_FDCWD, name, maxBytes);
}

QList<StoreRead> LocalStoreFiles::readMany(const QStringList &names, qsizetype maxBytes) const
{
    const int folder = ::open(QFile::encodeName(m_folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    QList<StoreRead> reads;
    reads.reserve(names.size());
    for (const QString &name : names) {
        try {
            reads.append(StoreRead{readAt(folder, name, maxBytes), std::nullopt});
        } catch (const StoreFileError &e) {
            reads.append(StoreRead{std::nullopt, e});
        }
    }
    if (folder >= 0)
        ::close(folder);
    return reads;
}

std::optional<QByteArray> LocalStoreFiles::readAt(int folderFd, const QString &name, qsizetype maxBytes) const
{
    const QString path = pathOf(name);
    const auto refuse = [&](const QString &why) {
        return StoreFileError(StoreFileError::Refused, QStringLiteral("The file %1 is refused: %2").arg(path, why), why);
    };
    const auto fail = [&](const QString &why) {
        return StoreFileError(StoreFileError::Failed, QStringLiteral("The file %1 cannot be read: %2").arg(path, why), why);
    };
    const int fd = folderFd == AT_FDCWD || folderFd < 0
                       ? ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK)
                       : ::openat(folderFd, QFile::encodeName(name).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT)
            return std::nullopt;
        if (errno == ELOOP)
            throw refuse(QStringLiteral("it is a symbolic link"));
        throw fail(reasonOf(errno));
    }
    struct stat st;
    QString refusal;
    QString error;
    if (::fstat(fd, &st) != 0) {
        error = reasonOf(errno);
    } else if (!S_ISREG(st.st_mode)) {
        refusal = QStringLiteral("it is not a regular file");
    } else if (const QString problem = trustProblem(st); !problem.isEmpty()) {
        refusal = problem;
    } else if (st.st_nlink != 1) {
        // Another name for the file could be anywhere, written by whoever can write there.
        refusal = QStringLiteral("it has more than one link");
    } else if (st.st_size > maxBytes) {
        error = QStringLiteral("it is larger than %1 KiB").arg(maxBytes / 1024);
    }
    if (!refusal.isEmpty() || !error.isEmpty()) {
        ::close(fd);
        throw refusal.isEmpty() ? fail(error) : refuse(refusal);
    }
    // One byte more than the file may hold: a read that returns less than asked for was at the end.
    const qsizetype cap = maxBytes + 1;
    QByteArray data(qMin(qsizetype(st.st_size) + 1, cap), Qt::Uninitialized);
    qsizetype used = 0;
    for (;;) {
        const ssize_t n = ::read(fd, data.data() + used, size_t(data.size() - used));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int why = errno;
            ::close(fd);
            throw fail(reasonOf(why));
        }
        used += n;
        if (n == 0 || used < data.size() || data.size() == cap)
            break;
        data.resize(qMin(data.size() * 2, cap)); // the file grew since fstat
    }
    ::close(fd);
    if (used > maxBytes)
        throw fail(QStringLiteral("it is larger than %1 KiB").arg(maxBytes / 1024));
    data.truncate(used);
    return data;
}

void LocalStoreFiles::save(const QString &name, const QByteArray &bytes, bool mustBeNew)
{
    ensureFolder();
    const QString path = pathOf(name);
    try {
        saveFileWhole(path, bytes, SaveOptions{mustBeNew, kFileMode});
    } catch (const SaveError &e) {
        if (mustBeNew && e.errorNumber() == EEXIST)
            throw StoreFileError(StoreFileError::NameTaken, QStringLiteral("The file %1 exists").arg(path), e.reason());
        throw StoreFileError(StoreFileError::Failed, QStringLiteral("The file %1 cannot be written: %2").arg(path, e.reason()),
                             e.reason());
    }
}

void LocalStoreFiles::write(const QString &name, const QByteArray &bytes)
{
    save(name, bytes, false);
}

void LocalStoreFiles::writeMany(const QList<QPair<QString, QByteArray>> &files)
{
    ensureFolder();
    QList<QPair<QString, QByteArray>> paths;
    paths.reserve(files.size());
    for (const auto &[name, bytes] : files)
        paths.append({pathOf(name), bytes});
    try {
        saveFilesWhole(paths, SaveOptions{false, kFileMode});
    } catch (const SaveError &e) {
        throw StoreFileError(StoreFileError::Failed, QStringLiteral("The file %1 cannot be written: %2").arg(e.path(), e.reason()),
                             e.reason());
    }
}

void LocalStoreFiles::create(const QString &name, const QByteArray &bytes)
{
    save(name, bytes, true);
}

void LocalStoreFiles::remove(const QString &name)
{
    const QString path = pathOf(name);
    if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT) {
        const QString reason = reasonOf(errno);
        throw StoreFileError(StoreFileError::Failed, QStringLiteral("The file %1 cannot be removed: %2").arg(path, reason), reason);
    }
}

} // namespace qvpvr
