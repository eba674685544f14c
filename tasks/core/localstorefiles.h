#pragma once
// The files of a task store on this PC's disk. Files are read only when this user alone can have
// written them, as cron does with crontabs; folders and files are made without rights for others,
// whatever the umask; saves replace a file whole or not at all.
#include "storefiles.h"

namespace qvpvr {

class LocalStoreFiles : public StoreFiles
{
public:
    explicit LocalStoreFiles(const QString &folder);

    QString location() const override { return m_folder; }
    StoreListing list() const override;
    std::optional<QByteArray> read(const QString &name, qsizetype maxBytes) const override;
    // The folder is opened once and every file opened relative to it.
    QList<StoreRead> readMany(const QStringList &names, qsizetype maxBytes) const override;
    void write(const QString &name, const QByteArray &bytes) override;
    // The files' syncs are made side by side (saveFilesWhole), instead of one after the other.
    void writeMany(const QList<QPair<QString, QByteArray>> &files) override;
    void create(const QString &name, const QByteArray &bytes) override;
    void remove(const QString &name) override;

    // Makes the folder (and any missing folder above it) with mode 0700 when it is missing.
    // Throws PlatformError with the reason when it cannot.
    void ensureFolder() const;
    // Why no file of the folder may be trusted, or nothing.
    QString folderRefusal() const;
    // Removes what saves killed half-way left: temporary files older than a few minutes.
    void removeStaleTemporaries() const;

private:
    // read, of name in the folder open as folderFd (AT_FDCWD: the folder by its path).
    std::optional<QByteArray> readAt(int folderFd, const QString &name, qsizetype maxBytes) const;
    void save(const QString &name, const QByteArray &bytes, bool mustBeNew);

    QString m_folder;
};

} // namespace qvpvr
