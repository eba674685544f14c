/*
 * The library's file commands: moving a recording to another folder, renaming it and putting it in
 * the trash. The Lib* functions check that there are rows and one is selected, ask the viewer
 * through the Prompter, then call moveFile, renameFile or MoveToRecycleBin, and show any
 * PlatformError as a message instead of passing it on. Those three hold a RecorderGuard for the
 * whole operation so a file the recorder is writing is refused. They rename through
 * renameNoReplace so no existing file is overwritten. A move to another volume falls back to
 * copyChecked, and the original is removed only after the copy is verified.
 */
#include "fileoperations.h"

#include "error.h"
#include "libraryrow.h"
#include "prompter.h"
#include "trash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace qvpvr::library {

namespace {

QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// The text of an errno value, decoded from the local 8-bit encoding.
QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Holds a shared flock on a file for the length of an operation: the recorder takes an exclusive
// one on a recording before it writes a byte, so while this is held no recording can start
// writing into the file, and a file it is writing now is refused.
class RecorderGuard
{
public:
    // The shared lock taken here stays held until the destructor closes the descriptor.
    explicit RecorderGuard(const QString &path)
    {
        m_fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (m_fd < 0)
            return; // the operation itself reports a file it cannot reach
        // LOCK_NB makes flock return at once; only EWOULDBLOCK, another process holding the
        // exclusive lock, counts as recording. Any other failure leaves m_recording false and the
        // operation goes on.
        if (::flock(m_fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK)
            m_recording = true;
    }
    // Closing the descriptor is what releases the shared lock.
    ~RecorderGuard()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    RecorderGuard(const RecorderGuard &) = delete;
    RecorderGuard &operator=(const RecorderGuard &) = delete;

    // Throws, for example, "\"news.ts\" is being recorded now and cannot be moved. ..." with the
    // bare file name; it returns quietly when no recording holds the file.
    void refuseWhileRecording(const QString &path, const QString &what) const
    {
        if (m_recording)
            throw PlatformError(QStringLiteral("%1 is being recorded now and cannot be %2. Try again when the "
                                               "recording has ended.")
                                    .arg(quoted(QFileInfo(path).fileName()), what));
    }

private:
    // -1 when the file could not be opened, so the destructor has nothing to close.
    int m_fd = -1;
    // Set only when the lock was refused with EWOULDBLOCK.
    bool m_recording = false;
};

// OtherVolume is kept apart from Failed so moveFile can fall back to a copy.
enum class Renamed { Done, Exists, OtherVolume, Failed };

// rename(2) that never replaces a file: RENAME_NOREPLACE where the file system has it, else a
// check just before (the window is the only writer of the library besides the recorder, which
// only creates new names).
Renamed renameNoReplace(const QString &from, const QString &to, int *error)
{
    const QByteArray src = QFile::encodeName(from);
    const QByteArray dst = QFile::encodeName(to);
    // With RENAME_NOREPLACE the kernel fails with EEXIST rather than replacing the target, so the
    // check and the rename happen as one step.
    int result = ::renameat2(AT_FDCWD, src.constData(), AT_FDCWD, dst.constData(), RENAME_NOREPLACE);
    // EINVAL or ENOSYS means the file system or kernel lacks the flag. Then the target is checked
    // by hand, and isSymLink also catches a dangling link, which exists() alone reports as absent.
    if (result != 0 && (errno == EINVAL || errno == ENOSYS)) {
        if (QFileInfo::exists(to) || QFileInfo(to).isSymLink())
            return Renamed::Exists;
        result = ::rename(src.constData(), dst.constData());
    }
    if (result == 0)
        return Renamed::Done;
    *error = errno;
    if (errno == EEXIST)
        return Renamed::Exists;
    if (errno == EXDEV)
        return Renamed::OtherVolume;
    return Renamed::Failed;
}

// Copies into a new file (never over one), flushed to the disk, its size checked; removes the
// copy on any failure so nothing half-written is left behind.
void copyChecked(const QString &from, const QString &to, const StopFlag *stop)
{
    QFile source(from);
    QFile target(to);
    // The lambda removes the partial target before throwing, so it never returns to the loop.
    const auto fail = [&](const QString &why) {
        if (target.isOpen())
            target.close();
        if (target.exists())
            target.remove();
        throw PlatformError(QStringLiteral("%1 could not be copied to %2: %3. The file was not moved.")
                                .arg(quoted(QFileInfo(from).fileName()), QFileInfo(to).absolutePath(), why));
    };
    if (!source.open(QIODevice::ReadOnly))
        throw PlatformError(QStringLiteral("%1 could not be read: %2. The file was not moved.")
                                .arg(quoted(QFileInfo(from).fileName()), source.errorString()));
    // NewOnly makes the open itself fail if the target exists, so a file that appeared after
    // moveFile's checks is never overwritten. The exists() test only picks which message to give.
    if (!target.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        if (QFileInfo::exists(to))
            throw PlatformError(QStringLiteral("A file named %1 is already in %2. The file was not moved.")
                                    .arg(quoted(QFileInfo(to).fileName()), QFileInfo(to).absolutePath()));
        throw PlatformError(QStringLiteral("%1 could not be created: %2. The file was not moved.")
                                .arg(to, target.errorString()));
    }
    // One 1 MiB (1 << 20 = 1,048,576 byte) buffer is reused for every read.
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        // The stop flag is checked before each chunk, so a stop takes effect within about 1 MiB of
        // copying and the partial copy is deleted.
        if (stop && stop->load()) {
            target.close();
            target.remove();
            throw Stopped(QStringLiteral("The move of %1 was stopped. The file was not moved.")
                              .arg(quoted(QFileInfo(from).fileName())));
        }
        const qint64 n = source.read(buffer.data(), buffer.size());
        if (n < 0)
            fail(source.errorString());
        if (n == 0)
            break;
        if (target.write(buffer.constData(), n) != n)
            fail(target.errorString());
    }
    // flush empties Qt's buffer and fsync puts the data on the disk, so the original is not
    // deleted while the copy exists only in memory.
    if (!target.flush() || ::fsync(target.handle()) != 0)
        fail(target.errorString());
    // Permissions and modification time are carried over so the moved recording keeps its date.
    target.setPermissions(source.permissions());
    target.setFileTime(QFileInfo(source).lastModified(), QFileDevice::FileModificationTime);
    target.close();
    // The sizes are compared after close. A copy of 1,000,000 bytes from a 1,048,576-byte source
    // fails with "the copy holds 1000000 of 1048576 bytes" and is removed.
    const qint64 expected = QFileInfo(from).size();
    const qint64 copied = QFileInfo(to).size();
    if (copied != expected)
        fail(QStringLiteral("the copy holds %1 of %2 bytes").arg(copied).arg(expected));
}

} // namespace

// An empty answer from the prompter (no folder chosen) gives an empty string. Otherwise the path
// is normalised, so "/media/tv/../tv/" becomes "/media/tv".
QString BrowseDirectorysOnly(Prompter &prompter, const QString &title, const QString &startFolder)
{
    const QString chosen = prompter.chooseFolder(title, startFolder);
    return chosen.isEmpty() ? QString() : QDir::cleanPath(chosen);
}

// The same lock test as RecorderGuard, but the lock is released at once. A file that cannot be
// opened counts as not being recorded.
bool isBeingRecorded(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

// Returns the first rule the name breaks, or an empty string when it is acceptable.
QString nameRefusal(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("%1 is not a file name.").arg(quoted(name));
    if (name.contains(QLatin1Char('/')))
        return QStringLiteral("%1 holds a \"/\", which would put the file into another folder.").arg(quoted(name));
    if (name.startsWith(QLatin1Char('.')))
        return QStringLiteral("%1 begins with a dot, which would hide the file: the library would no longer list it.")
            .arg(quoted(name));
    for (const QChar c : name)
        if (c.category() == QChar::Other_Control)
            return QStringLiteral("The name holds a control character, which a file name cannot show.");
    // The limit is 255 bytes in the file-name encoding, not characters. In a two-byte encoding,
    // 128 characters make 256 bytes and are refused.
    if (QFile::encodeName(name).size() > 255)
        return QStringLiteral("%1 is longer than a file name may be.").arg(quoted(name));
    return QString();
}

// Returns the recording's new full path, or its unchanged path when it is already in the folder.
QString moveFile(const QString &path, const QString &folder, const StopFlag *stop)
{
    const QFileInfo source(path);
    const QFileInfo destinationFolder(folder);
    if (!destinationFolder.isDir())
        throw PlatformError(QStringLiteral("The folder %1 does not exist. The file was not moved.").arg(folder));
    if (!source.exists())
        throw PlatformError(QStringLiteral("%1 is no longer in %2.").arg(quoted(source.fileName()), source.absolutePath()));
    // Canonical paths are compared so a folder reached through a symlink or ".." counts as the
    // same folder; nothing is locked or moved then.
    if (destinationFolder.canonicalFilePath() == source.absoluteDir().canonicalPath())
        return source.absoluteFilePath(); // already there
    const QString target = QDir(folder).filePath(source.fileName());

    // The guard lives until the function returns, so the lock covers the rename and the whole
    // cross-volume copy.
    const RecorderGuard guard(path);
    guard.refuseWhileRecording(path, QStringLiteral("moved"));
    int error = 0;
    switch (renameNoReplace(source.absoluteFilePath(), target, &error)) {
    case Renamed::Done:
        return target;
    case Renamed::Exists:
        throw PlatformError(QStringLiteral("A file named %1 is already in %2. The file was not moved.")
                                .arg(quoted(source.fileName()), folder));
    case Renamed::Failed:
        throw PlatformError(QStringLiteral("%1 could not be moved to %2: %3.")
                                .arg(quoted(source.fileName()), folder, systemError(error)));
    case Renamed::OtherVolume:
        break;
    }
    // Another volume: the original goes only once a complete copy is on the disk.
    copyChecked(source.absoluteFilePath(), target, stop);
    // If the original cannot be removed, the copy is deleted so the recording stays in exactly one
    // place, its source.
    if (!QFile::remove(source.absoluteFilePath())) {
        QFile::remove(target);
        throw PlatformError(QStringLiteral("%1 was copied to %2 but could not be removed from %3, so the copy was "
                                           "taken back. The file was not moved.")
                                .arg(quoted(source.fileName()), folder, source.absolutePath()));
    }
    return target;
}

// Renames within the file's own folder. The name is validated before the file is looked at, and an
// unchanged name returns without touching the disk.
void renameFile(const QString &path, const QString &newName)
{
    const QString refusal = nameRefusal(newName);
    if (!refusal.isEmpty())
        throw PlatformError(refusal + QStringLiteral(" The file was not renamed."));
    const QFileInfo source(path);
    if (newName == source.fileName())
        return;
    if (!source.exists())
        throw PlatformError(QStringLiteral("%1 is no longer in %2.").arg(quoted(source.fileName()), source.absolutePath()));
    const RecorderGuard guard(path);
    guard.refuseWhileRecording(path, QStringLiteral("renamed"));
    int error = 0;
    switch (renameNoReplace(source.absoluteFilePath(), source.absoluteDir().filePath(newName), &error)) {
    case Renamed::Done:
        return;
    case Renamed::Exists:
        throw PlatformError(
            QStringLiteral("A file named %1 already exists. The file was not renamed.").arg(quoted(newName)));
    // Both cases fall through to one message built from the errno text renameNoReplace stored.
    case Renamed::OtherVolume:
    case Renamed::Failed:
        break;
    }
    throw PlatformError(QStringLiteral("%1 could not be renamed to %2: %3.")
                            .arg(quoted(source.fileName()), quoted(newName), systemError(error)));
}

// Returns whatever path Trash::moveToTrash gives back for the trashed file.
QString MoveToRecycleBin(Trash &trash, const QString &path)
{
    const RecorderGuard guard(path);
    guard.refuseWhileRecording(path, QStringLiteral("moved to the trash"));
    return trash.moveToTrash(path);
}

// Returns an empty MoveResult whenever nothing was moved, and Changed with the destination folder
// only after moveFile succeeded inside the SlowWork run.
MoveResult LibMoveFile(const LibraryState &state, Prompter &prompter, SlowWork &work)
{
    if (state.rows == 0) {
        prompter.message(QStringLiteral("You have no Recording to move"), MsgStyle::Exclamation);
        return {};
    }
    if (!state.selected)
        return {};
    const QString name = state.selected->fileName;
    if (prompter.message(QStringLiteral("Are you sure you want to move  ") + quoted(name) + QStringLiteral(" ?"),
                         MsgStyle::YesNo | MsgStyle::Question)
        != Answer::Yes)
        return {};
    const QString destination =
        BrowseDirectorysOnly(prompter, QStringLiteral("Select A Directory"), state.folder);
    if (destination.isEmpty())
        return {};
    try {
        work.run(QStringLiteral("Moving %1 to %2...").arg(quoted(name), destination),
                 [&](const StopFlag &stop) { moveFile(QDir(state.folder).filePath(name), destination, &stop); });
    } catch (const PlatformError &e) {
        prompter.message(e.message(), MsgStyle::Exclamation);
        return {};
    }
    return {Outcome::Changed, destination};
}

// The confirmation names the row's display text, but the file trashed is the row's fileName in the
// library folder.
Outcome LibDeleteFile(const LibraryState &state, Prompter &prompter, Trash &trash)
{
    if (state.rows == 0) {
        prompter.message(QStringLiteral("You have no Recordings to Delete"), MsgStyle::Exclamation);
        return Outcome::NoAction;
    }
    if (!state.selected)
        return Outcome::NoAction;
    if (prompter.message(QStringLiteral("Are you sure you want to move  ") + quoted(state.selected->text)
                             + QStringLiteral("  to the Recycle Bin?"),
                         MsgStyle::YesNo | MsgStyle::Critical)
        != Answer::Yes)
        return Outcome::NoAction;
    try {
        MoveToRecycleBin(trash, QDir(state.folder).filePath(state.selected->fileName));
    } catch (const PlatformError &e) {
        prompter.message(e.message(), MsgStyle::Exclamation);
        return Outcome::NoAction;
    }
    return Outcome::Changed;
}

// Writes *newName only on success, and only when the caller passed a pointer.
Outcome LibRenameFile(const LibraryState &state, Prompter &prompter, QString *newName)
{
    if (state.rows == 0) {
        prompter.message(QStringLiteral("You have no Scheduled Recording to edit"), MsgStyle::Exclamation);
        return Outcome::NoAction;
    }
    if (!state.selected)
        return Outcome::NoAction;
    const QString answer =
        prompter.input(QStringLiteral("Enter new Video File Name"), programTitle(), state.selected->text);
    if (answer.isEmpty())
        return Outcome::NoAction;
    const QString oldName = state.selected->fileName;
    // renamedFileName turns the typed answer into the file name; nameRefusal inside renameFile
    // then rejects a bad result with a message instead of renaming.
    const QString renamed = renamedFileName(oldName, answer);
    try {
        renameFile(QDir(state.folder).filePath(oldName), renamed);
    } catch (const PlatformError &e) {
        prompter.message(e.message(), MsgStyle::Exclamation);
        return Outcome::NoAction;
    }
    if (newName)
        *newName = renamed;
    return Outcome::Changed;
}

} // namespace qvpvr::library
