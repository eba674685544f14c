#include "volume.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

namespace qvpvr {

std::optional<Volume> volumeOf(const QString &path)
{
    QString existing = QDir::cleanPath(path);
    if (path.isEmpty() || !QDir::isAbsolutePath(existing))
        return std::nullopt;
    // QStorageInfo answers a path that does not exist with an invalid volume, silently.
    while (!QFileInfo::exists(existing)) {
        const QString parent = QFileInfo(existing).path();
        if (parent == existing)
            return std::nullopt;
        existing = parent;
    }
    const QStorageInfo volume(existing);
    if (!volume.isValid() || !volume.isReady())
        return std::nullopt;
    return Volume{volume.rootPath(), volume.bytesAvailable()};
}

} // namespace qvpvr
