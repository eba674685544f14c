#include "localtaskstore.h"

#include "error.h"
#include "savefile.h"
#include "taskfile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qvpvr {

namespace {

const QString kDefinitionSuffix = QStringLiteral(".task");
const QString kStateSuffix = QStringLiteral(".state");
const QString kRunRequestPrefix = QStringLiteral(".run-");

// File names stay well under the 255 bytes most file systems allow, suffix included.
constexpr qsizetype kMaxKeyBytes = 160;

bool keptAsIs(char32_t c)
{
    if (c < 0x80)
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
               || QByteArrayView(" _-.,()+&!'@=~#[]{}$;^").contains(char(c));
    return QChar::isLetterOrNumber(c);
}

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
QString trustProblem(const struct stat &st)
{
    if (st.st_uid != ::geteuid())
        return QStringLiteral("it is owned by another user (uid %1)").arg(st.st_uid);
    if (st.st_mode & (S_IWGRP | S_IWOTH))
        return QStringLiteral("it is writable by its group or others");
    return QString();
}

struct FileText
{
    std::optional<QByteArray> text;
    QString refusal; // why the file is not trusted
    QString error;   // why it cannot be read
};

// Plain system calls: a list refresh reads every task file, and on a busy machine the extra
// status and buffer calls of QFile cost more than the parsing itself. The checks are made on the
// descriptor that is read, so the file cannot be swapped between the check and the read.
FileText readStoreFile(const QString &path)
{
    FileText result;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ELOOP)
            result.refusal = QStringLiteral("it is a symbolic link");
        else
            result.error = reasonOf(errno);
        return result;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        result.error = reasonOf(errno);
    } else if (!S_ISREG(st.st_mode)) {
        result.refusal = QStringLiteral("it is not a regular file");
    } else if (const QString problem = trustProblem(st); !problem.isEmpty()) {
        result.refusal = problem;
    } else if (st.st_nlink != 1) {
        // Another name for the file could be anywhere, written by whoever can write there.
        result.refusal = QStringLiteral("it has more than one link");
    } else if (st.st_size > LocalTaskStore::kMaxFileBytes) {
        result.error = QStringLiteral("it is larger than 64 KiB");
    }
    if (!result.refusal.isEmpty() || !result.error.isEmpty()) {
        ::close(fd);
        return result;
    }
    // One byte more than the file holds: a read that returns less than asked for was at the end.
    const qsizetype cap = LocalTaskStore::kMaxFileBytes + 1;
    QByteArray data(qMin(qsizetype(st.st_size) + 1, cap), Qt::Uninitialized);
    qsizetype used = 0;
    for (;;) {
        const ssize_t n = ::read(fd, data.data() + used, size_t(data.size() - used));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            result.error = reasonOf(errno);
            ::close(fd);
            return result;
        }
        used += n;
        if (n == 0 || used < data.size() || data.size() == cap)
            break;
        data.resize(qMin(data.size() * 2, cap)); // the file grew since fstat
    }
    ::close(fd);
    if (used > LocalTaskStore::kMaxFileBytes) {
        result.error = QStringLiteral("it is larger than 64 KiB");
        return result;
    }
    data.truncate(used);
    result.text = std::move(data);
    return result;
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

void checkKey(const QString &key)
{
    if (key.isEmpty() || key.startsWith(u'.') || key.contains(u'/') || key.contains(QChar(0)))
        throw PlatformError(QStringLiteral("\"%1\" is not a task file name of the store").arg(key));
}

} // namespace

LocalTaskStore::LocalTaskStore(const QString &folder)
    : m_folder(QDir::cleanPath(QDir(folder).absolutePath()))
{
}

QString LocalTaskStore::safeKey(const QString &taskName)
{
    const QString folded = taskName.toCaseFolded();
    QString key;
    qsizetype bytes = 0;
    bool cut = false;
    for (char32_t c : folded.toUcs4()) {
        QString piece;
        const bool leadingDot = key.isEmpty() && c == '.';
        if (keptAsIs(c) && !leadingDot) {
            piece = QString::fromUcs4(&c, 1);
        } else {
            for (char b : QString::fromUcs4(&c, 1).toUtf8())
                piece += QStringLiteral("%%1").arg(uchar(b), 2, 16, QChar(u'0')).toUpper();
        }
        const qsizetype pieceBytes = piece.toUtf8().size();
        if (bytes + pieceBytes > kMaxKeyBytes) {
            cut = true;
            break;
        }
        key += piece;
        bytes += pieceBytes;
    }
    if (cut || key.isEmpty()) {
        const QByteArray hash = QCryptographicHash::hash(folded.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
        key += u'~' + QString::fromLatin1(hash);
    }
    return key;
}

QString LocalTaskStore::keyFor(const QString &taskName) const
{
    return safeKey(taskName);
}

QString LocalTaskStore::pathFor(const QString &key, const char *suffix) const
{
    checkKey(key);
    return m_folder + u'/' + key + QLatin1String(suffix);
}

QString LocalTaskStore::definitionPath(const QString &key) const
{
    return pathFor(key, ".task");
}

QString LocalTaskStore::statePath(const QString &key) const
{
    return pathFor(key, ".state");
}

void LocalTaskStore::ensureFolder() const
{
    if (makeFolder(QFile::encodeName(m_folder)) != 0) {
        const int error = errno;
        throw PlatformError(QStringLiteral("The task folder %1 cannot be created: %2").arg(m_folder, reasonOf(error)));
    }
}

void LocalTaskStore::removeStaleTemporaries() const
{
    removeStaleSaveTemporaries(m_folder, kStaleTemporaryAge);
}

QString LocalTaskStore::folderRefusal() const
{
    struct stat st;
    if (::stat(QFile::encodeName(m_folder).constData(), &st) != 0)
        return QString(); // a missing folder holds no task; one that cannot be read is reported by the read
    QString problem = S_ISDIR(st.st_mode) ? trustProblem(st) : QStringLiteral("it is not a folder");
    if (problem.isEmpty())
        return problem;
    return QStringLiteral("The task folder %1 is refused: %2").arg(m_folder, problem);
}

QString LocalTaskStore::runRequestPath(const QString &key) const
{
    checkKey(key);
    return m_folder + u'/' + kRunRequestPrefix + key;
}

void LocalTaskStore::requestRun(const QString &key) const
{
    const QString path = runRequestPath(key);
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, kFileMode);
    if (fd < 0) {
        const int error = errno;
        throw PlatformError(QStringLiteral("The run request %1 cannot be made: %2").arg(path, reasonOf(error)));
    }
    ::close(fd);
}

QString LocalTaskStore::runRequestKey(const QString &fileName)
{
    return fileName.startsWith(kRunRequestPrefix) ? fileName.mid(kRunRequestPrefix.size()) : QString();
}

bool LocalTaskStore::contains(const QString &key) const
{
    return QFile::exists(definitionPath(key));
}

QList<StoredTask> LocalTaskStore::readAll() const
{
    QList<StoredTask> tasks;
    QSet<QString> stateKeys;
    if (!QFileInfo(m_folder).isDir())
        return tasks; // nothing scheduled yet: the folder is made by the first save
    DIR *dir = ::opendir(QFile::encodeName(m_folder).constData());
    if (!dir)
        throw PlatformError(QStringLiteral("The task folder %1 cannot be read: %2").arg(m_folder, reasonOf(errno)));
    while (const dirent *entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.' || (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN))
            continue; // ".", "..", a save in progress, folders
        const QString name = QFile::decodeName(entry->d_name);
        if (name.endsWith(kDefinitionSuffix)) {
            StoredTask t;
            t.key = name.chopped(kDefinitionSuffix.size());
            tasks.append(std::move(t));
        } else if (name.endsWith(kStateSuffix)) {
            stateKeys.insert(name.chopped(kStateSuffix.size()));
        }
    }
    ::closedir(dir);
    const QString refusal = folderRefusal();
    for (StoredTask &t : tasks)
        t = readTask(t.key, stateKeys.contains(t.key), refusal);
    return tasks;
}

StoredTask LocalTaskStore::readOne(const QString &key) const
{
    checkKey(key);
    return readTask(key, true, folderRefusal());
}

StoredTask LocalTaskStore::readTask(const QString &key, bool withState, const QString &folderRefusal) const
{
    StoredTask t;
    t.key = key;
    const QString path = m_folder + u'/' + t.key + kDefinitionSuffix;
    if (!folderRefusal.isEmpty()) {
        t.error = folderRefusal;
    } else {
        FileText file = readStoreFile(path);
        if (file.text) {
            try {
                t.definition = taskfile::readDefinition(*file.text);
            } catch (const PlatformError &e) {
                file.error = e.message();
            }
        }
        if (!file.refusal.isEmpty())
            t.error = QStringLiteral("The task file %1 is refused: %2").arg(path, file.refusal);
        else if (!file.error.isEmpty())
            t.error = QStringLiteral("The task file %1 cannot be read: %2").arg(path, file.error);
    }
    if (!t.error.isEmpty()) {
        t.definition = TaskDefinition();
        t.sortName = QString::fromUtf8(QByteArray::fromPercentEncoding(t.key.toUtf8()));
        return t;
    }
    t.sortName = t.definition.name;
    if (withState) {
        // A state file that cannot be read or trusted leaves the task as one that has not run.
        const FileText file = readStoreFile(m_folder + u'/' + t.key + kStateSuffix);
        if (file.text) {
            try {
                t.state = taskfile::readState(*file.text);
            } catch (const PlatformError &) {
            }
        }
    }
    return t;
}

void LocalTaskStore::write(const QString &key, const TaskDefinition &task, bool mustBeNew)
{
    const QString path = definitionPath(key);
    ensureFolder();
    try {
        saveFileWhole(path, taskfile::writeDefinition(task), SaveOptions{mustBeNew, kFileMode});
    } catch (const SaveError &e) {
        if (mustBeNew && e.errorNumber() == EEXIST)
            throw PlatformError(QStringLiteral("A task named \"%1\" already exists").arg(task.name));
        throw PlatformError(QStringLiteral("The task file %1 cannot be written: %2").arg(path, e.reason()));
    }
}

void LocalTaskStore::writeState(const QString &key, const TaskState &state)
{
    const QString path = statePath(key);
    ensureFolder();
    try {
        saveFileWhole(path, taskfile::writeState(state), SaveOptions{false, kFileMode});
    } catch (const SaveError &e) {
        throw PlatformError(QStringLiteral("The state file %1 cannot be written: %2").arg(path, e.reason()));
    }
}

void LocalTaskStore::remove(const QString &key)
{
    const QString path = definitionPath(key);
    QFile file(path);
    if (!file.remove())
        throw PlatformError(QStringLiteral("The task file %1 cannot be removed: %2").arg(path, file.errorString()));
    QFile::remove(statePath(key));
}

} // namespace qvpvr
