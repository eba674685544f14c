#include "savefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace qvpvr {

namespace {

// ".qvsave-<file name>-XXXXXX": a leading dot keeps folder readers away, the prefix lets the
// clean-up find what a killed save left, the file name tells a person what it was meant to become.
constexpr char kTemporaryPrefix[] = ".qvsave-";
constexpr int kRandomLength = 6;
// Room for the prefix and the random part within the 255 bytes of a file name.
constexpr qsizetype kMaxBaseBytes = 200;

bool isAlnum(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

QByteArray randomPart()
{
    static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray part(kRandomLength, Qt::Uninitialized);
    for (char &c : part)
        c = kChars[QRandomGenerator::global()->bounded(int(sizeof kChars - 1))];
    return part;
}

QString reasonOf(int error)
{
    return QString::fromLocal8Bit(strerror(error));
}

[[noreturn]] void fail(const QString &path, int error)
{
    throw SaveError(path, reasonOf(error), error);
}

// Gives the synced temporary file its final name. With mustBeNew the kernel refuses a taken name;
// file systems without RENAME_NOREPLACE get a hard link, which refuses a taken name as well.
int publish(const QByteArray &temporary, const QByteArray &target, bool mustBeNew)
{
    if (!mustBeNew)
        return ::rename(temporary.constData(), target.constData());
    if (::renameat2(AT_FDCWD, temporary.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return -1;
    if (::link(temporary.constData(), target.constData()) != 0)
        return -1;
    ::unlink(temporary.constData());
    return 0;
}

} // namespace

SaveError::SaveError(const QString &path, const QString &reason, int errorNumber)
    : PlatformError(QStringLiteral("%1 cannot be saved: %2").arg(path, reason))
    , m_path(path)
    , m_reason(reason)
    , m_errorNumber(errorNumber)
{
}

namespace {

// A save whose bytes are written to its temporary file, not yet synced or named.
struct PendingSave
{
    QString path;
    QByteArray folder;
    QByteArray temporary;
    QByteArray target;
    int fd = -1;

    // Removes the temporary and throws the save's error.
    [[noreturn]] void abandon(int error)
    {
        drop();
        fail(path, error);
    }
    void drop()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
        ::unlink(temporary.constData());
    }
};

PendingSave writeTemporary(const QString &path, const QByteArray &bytes, const SaveOptions &options)
{
    PendingSave save;
    save.path = path;
    const QFileInfo info(path);
    save.folder = QFile::encodeName(QDir::cleanPath(info.absolutePath()));
    const QByteArray base = QFile::encodeName(info.fileName());
    save.target = save.folder + '/' + base;
    if (base.isEmpty())
        fail(path, EISDIR);

    // Bits the saved file should have; nothing means those of the creation (0666 less the umask).
    std::optional<mode_t> mode = options.permissions;
    struct stat old;
    if (!mode && ::stat(save.target.constData(), &old) == 0 && S_ISREG(old.st_mode))
        mode = old.st_mode & 07777;

    const QByteArray stem = save.folder + '/' + kTemporaryPrefix + base.left(kMaxBaseBytes) + '-';
    for (int attempt = 0; save.fd < 0 && attempt < 100; ++attempt) {
        save.temporary = stem + randomPart();
        save.fd = ::open(save.temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                         options.permissions ? *options.permissions : 0666);
        if (save.fd < 0 && errno != EEXIST)
            fail(path, errno);
    }
    if (save.fd < 0)
        fail(path, EEXIST);
    if (mode && ::fchmod(save.fd, *mode) != 0)
        save.abandon(errno);
    const char *next = bytes.constData();
    size_t left = size_t(bytes.size());
    while (left > 0) {
        const ssize_t n = ::write(save.fd, next, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            save.abandon(n < 0 ? errno : EIO);
        next += n;
        left -= size_t(n);
    }
    return save;
}

// Closes the synced temporary and gives it its name.
void publishSave(PendingSave &save, bool mustBeNew)
{
    const int closed = ::close(save.fd);
    save.fd = -1;
    if (closed != 0 && errno != EINTR)
        save.abandon(errno);
    if (publish(save.temporary, save.target, mustBeNew) != 0)
        save.abandon(errno);
}

// Makes the new names last through a power cut. The files are in place already, so a folder that
// cannot be synced (some file systems refuse) is no reason to report a failure.
void syncFolder(const QByteArray &folder)
{
    const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

} // namespace

void saveFileWhole(const QString &path, const QByteArray &bytes, const SaveOptions &options)
{
    PendingSave save = writeTemporary(path, bytes, options);
    // A file system may take a write and find out only at the sync (or the close, over a network)
    // that it has no room for it.
    if (::fsync(save.fd) != 0)
        save.abandon(errno);
    publishSave(save, options.mustBeNew);
    syncFolder(save.folder);
}

void saveFilesWhole(const QList<QPair<QString, QByteArray>> &files, const SaveOptions &options)
{
    std::vector<PendingSave> saves;
    saves.reserve(size_t(files.size()));
    try {
        for (const auto &[path, bytes] : files)
            saves.push_back(writeTemporary(path, bytes, options));
    } catch (const SaveError &) {
        for (PendingSave &save : saves)
            save.drop();
        throw;
    }
    // The syncs side by side: the file system commits them together, as one sync of each file
    // after the other would not. Only these files are synced, never the whole disk.
    std::vector<int> errors(saves.size(), 0);
    const size_t workers = std::min<size_t>(8, saves.size());
    std::vector<std::thread> threads;
    for (size_t w = 1; w < workers; ++w)
        threads.emplace_back([&, w] {
            for (size_t i = w; i < saves.size(); i += workers)
                errors[i] = ::fsync(saves[i].fd) == 0 ? 0 : errno;
        });
    for (size_t i = 0; i < saves.size(); i += std::max<size_t>(workers, 1))
        errors[i] = ::fsync(saves[i].fd) == 0 ? 0 : errno;
    for (std::thread &t : threads)
        t.join();
    for (size_t i = 0; i < saves.size(); ++i) {
        if (errors[i] != 0) {
            for (size_t j = 0; j < saves.size(); ++j)
                if (j != i)
                    saves[j].drop();
            saves[i].abandon(errors[i]);
        }
    }
    QList<QByteArray> folders;
    for (size_t i = 0; i < saves.size(); ++i) {
        try {
            publishSave(saves[i], options.mustBeNew);
        } catch (const SaveError &) {
            for (size_t j = i + 1; j < saves.size(); ++j)
                saves[j].drop();
            for (const QByteArray &folder : std::as_const(folders))
                syncFolder(folder);
            throw;
        }
        if (!folders.contains(saves[i].folder))
            folders.append(saves[i].folder);
    }
    for (const QByteArray &folder : std::as_const(folders))
        syncFolder(folder);
}

bool isSaveTemporaryName(const QByteArray &fileName)
{
    const qsizetype prefix = qsizetype(sizeof kTemporaryPrefix - 1);
    const qsizetype size = fileName.size();
    if (!fileName.startsWith(kTemporaryPrefix) || size < prefix + 1 + kRandomLength + 1
        || fileName.at(size - kRandomLength - 1) != '-')
        return false;
    for (qsizetype i = size - kRandomLength; i < size; ++i)
        if (!isAlnum(fileName.at(i)))
            return false;
    return true;
}

void removeStaleSaveTemporaries(const QString &folder, std::chrono::seconds olderThan, const QString &ofFile)
{
    const QByteArray path = QFile::encodeName(folder);
    const QByteArray stem =
        ofFile.isEmpty() ? QByteArray() : kTemporaryPrefix + QFile::encodeName(ofFile).left(kMaxBaseBytes) + '-';
    DIR *dir = ::opendir(path.constData());
    if (!dir)
        return;
    const time_t limit = ::time(nullptr) - time_t(olderThan.count());
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (!isSaveTemporaryName(name) || (!stem.isEmpty() && name.size() != stem.size() + kRandomLength)
            || !name.startsWith(stem))
            continue;
        struct stat st;
        if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)
            && st.st_mtime < limit)
            ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
    ::closedir(dir);
}

} // namespace qvpvr
