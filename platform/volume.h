#pragma once
// The mounted volume a folder lies on and the space left on it, for the free-space caption.
#include <QString>
#include <optional>

namespace qvpvr {

struct Volume
{
    QString mountPoint;      // "/", "/srv", "/media/ann/Recordings"
    qint64 bytesAvailable = 0; // to this user, in bytes
};

// The volume holding path, or the nearest existing folder above it when path does not exist;
// unset for a relative path and when no mounted volume answers.
std::optional<Volume> volumeOf(const QString &path);

} // namespace qvpvr
