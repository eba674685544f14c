#pragma once
// The files of a task store, wherever its folder is: on this PC's disk, or on another PC reached
// over SFTP. The store speaks only of file names inside the folder, never of paths, and needs
// five operations of the files: list, read, write whole, create exclusively, remove.
#include "error.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace qvpvr {

// Why a file operation failed; message() is the whole sentence, reason() the system's words.
class StoreFileError : public PlatformError
{
public:
    enum Kind {
        Failed,    // the file or folder cannot be read, written or removed
        Refused,   // it could have been written by someone else than this user: not read
        NameTaken, // create: a file of that name exists
        Unreachable, // the folder's PC cannot be reached or stopped answering: nothing is known of the file
    };
    StoreFileError(Kind kind, const QString &message, const QString &reason)
        : PlatformError(message), m_kind(kind), m_reason(reason)
    {
    }
    Kind kind() const { return m_kind; }
    QString reason() const { return m_reason; }

private:
    Kind m_kind;
    QString m_reason;
};

// One file of a readMany: its text (nothing when there is no such file), or why it was not read.
struct StoreRead
{
    std::optional<QByteArray> data;
    std::optional<StoreFileError> error;
};

struct StoreListing
{
    QStringList names; // every file of the folder, hidden ones too; none when it does not exist yet
    QString refusal;   // why no file of this folder may be trusted, when that is so
};

class StoreFiles
{
public:
    virtual ~StoreFiles() = default;

    // The folder, or the PC and folder, for messages.
    virtual QString location() const = 0;
    QString pathOf(const QString &name) const { return location() + u'/' + name; }

    // Throws StoreFileError when the folder cannot be read.
    virtual StoreListing list() const = 0;
    // The whole file; nothing when there is no such file. Throws StoreFileError when it cannot be
    // read, is refused, or is larger than maxBytes.
    virtual std::optional<QByteArray> read(const QString &name, qsizetype maxBytes) const = 0;
    // read of each name, in their order: a file that cannot be read gives its error and the
    // others are read all the same, but for a store that cannot be reached: from the first
    // Unreachable on, every file gives that error unasked (a PC that went silent costs one
    // attempt, not one a file). A store may read them faster together.
    virtual QList<StoreRead> readMany(const QStringList &names, qsizetype maxBytes) const
    {
        QList<StoreRead> reads;
        reads.reserve(names.size());
        for (const QString &name : names) {
            if (!reads.isEmpty() && reads.last().error && reads.last().error->kind() == StoreFileError::Unreachable) {
                reads.append(reads.last());
                continue;
            }
            try {
                reads.append(StoreRead{read(name, maxBytes), std::nullopt});
            } catch (const StoreFileError &e) {
                reads.append(StoreRead{std::nullopt, e});
            }
        }
        return reads;
    }
    // Replaces or makes the file, whole and synced, or leaves it as it was and throws.
    virtual void write(const QString &name, const QByteArray &bytes) = 0;
    // Makes the file whole; throws StoreFileError (NameTaken) when the name is taken. The check
    // and the making are one step: of two creations of one name, exactly one succeeds.
    virtual void create(const QString &name, const QByteArray &bytes) = 0;
    // Removes the file; a file that is not there is no error. Throws when it cannot.
    virtual void remove(const QString &name) = 0;
    // Replaces or makes several files, each whole; all are synced when it returns. Throws at the
    // first that cannot be written, the files before it written. A store may sync them together.
    virtual void writeMany(const QList<QPair<QString, QByteArray>> &files)
    {
        for (const auto &[name, bytes] : files)
            write(name, bytes);
    }
};

} // namespace qvpvr
