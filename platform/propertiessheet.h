#pragma once
// The desktop's Properties sheet of a file or folder, shown by the file manager. Windows reach it
// through Services; a test puts one in that fails or records what it was asked to show.
#include <QString>

namespace qvpvr {

class PropertiesSheet
{
public:
    virtual ~PropertiesSheet() = default;
    // Asks the desktop to show the Properties of path. Throws PlatformError, saying why, when no
    // file manager takes the request.
    virtual void showProperties(const QString &path) = 0;
};

} // namespace qvpvr
