#pragma once
// Whether a file is still being written: the recorder holds an exclusive lock on the file it
// records into until it closes it.
#include <QString>

namespace qvpvr {

bool fileBeingWritten(const QString &path);

} // namespace qvpvr
