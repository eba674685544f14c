#pragma once
// The desktop's trash (the freedesktop.org Trash): where deleted recordings and folders go, so
// that a slip can be undone. Windows reach it through Services; a test puts a failing one in.
#include <QString>

namespace qvpvr {

class Trash
{
public:
    virtual ~Trash() = default;
    // Moves a file or folder to the trash and returns the absolute path it now has there.
    // Throws PlatformError, saying why, when it could not be trashed; it then stays where it was.
    virtual QString moveToTrash(const QString &path) = 0;
};

// The user's trash through QFile::moveToTrash, with the home trash folder made first and the
// result checked: Qt 6.4 reports success after moving a file into ./files/ of the current
// directory when the data folder ($XDG_DATA_HOME, ~/.local/share) does not exist.
class DesktopTrash : public Trash
{
public:
    QString moveToTrash(const QString &path) override;
};

} // namespace qvpvr
