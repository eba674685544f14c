#pragma once
// What the library tests share: a trash in a folder of the test (or one that refuses), the lock
// the recorder holds on a file it writes, and whole-file reads and writes.
#include "error.h"
#include "trash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace qvpvr::test {

class FolderTrash : public Trash
{
public:
    QString folder;
    bool refuse = false;
    QStringList trashed;
    QString moveToTrash(const QString &path) override
    {
        if (refuse)
            throw PlatformError(QStringLiteral("The trash is full."));
        const QString target = QDir(folder).filePath(QFileInfo(path).fileName());
        if (!QFile::rename(path, target))
            throw PlatformError(QStringLiteral("cannot trash %1").arg(path));
        trashed << path;
        return target;
    }
};

// Holds the recorder's lock on a file, as the recorder does while it writes.
class RecorderLock
{
public:
    explicit RecorderLock(const QString &path) : m_fd(::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC))
    {
        if (m_fd < 0 || ::flock(m_fd, LOCK_EX | LOCK_NB) != 0)
            qFatal("cannot lock %s", qPrintable(path));
    }
    ~RecorderLock() { ::close(m_fd); }
    RecorderLock(const RecorderLock &) = delete;
    RecorderLock &operator=(const RecorderLock &) = delete;

private:
    int m_fd;
};

inline void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

inline QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace qvpvr::test
