#pragma once
// Saving a file whole: the new bytes go to a temporary file beside it (its name starts with a dot,
// so folder readers pass over it), are synced to the disk, and then take the file's name in one
// step. A reader sees the old file or the new one; a full disk, a failed write or a crash leaves
// the old file as it was and never an empty one.
#include "error.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <chrono>
#include <optional>
#include <sys/types.h>

namespace qvpvr {

// Why a save failed: the file, the system's reason and its error number.
class SaveError : public PlatformError
{
public:
    SaveError(const QString &path, const QString &reason, int errorNumber);
    QString path() const { return m_path; }
    QString reason() const { return m_reason; }
    int errorNumber() const { return m_errorNumber; } // errno; EEXIST when a new file's name is taken

private:
    QString m_path;
    QString m_reason;
    int m_errorNumber = 0;
};

struct SaveOptions
{
    // Refuse (EEXIST) when a file of that name exists. The check and the naming are one step, so
    // of two saves of one new name at the same moment exactly one wins.
    bool mustBeNew = false;
    // Permission bits of the saved file, whatever the umask. Without them the file keeps the bits
    // of the file it replaces, or gets those of any new file (0666 less the umask).
    std::optional<mode_t> permissions;
};

// Replaces path (or creates it) with bytes, whole and synced, or leaves it untouched and throws
// SaveError. The folder must exist.
void saveFileWhole(const QString &path, const QByteArray &bytes, const SaveOptions &options = {});

// saveFileWhole of several files (path, bytes) with the same options, their syncs made side by
// side: much faster than one after the other. Each file is whole or untouched; throws SaveError at
// the first that cannot be saved, the files before it saved.
void saveFilesWhole(const QList<QPair<QString, QByteArray>> &files, const SaveOptions &options = {});

// Whether a file name is one saveFileWhole gives its temporary files.
bool isSaveTemporaryName(const QByteArray &fileName);

// Removes the temporary files of saves in folder last changed more than olderThan ago: what a save
// leaves behind when its process is killed. A save in progress is younger and stays. With ofFile,
// only the temporaries of saves of that file (a name in folder).
void removeStaleSaveTemporaries(const QString &folder, std::chrono::seconds olderThan, const QString &ofFile = {});

} // namespace qvpvr
