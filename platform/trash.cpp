// The freedesktop.org trash through Qt, guarded against Qt 6.4's silent misplacement.
#include "trash.h"

#include "error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace qvpvr {

namespace {

// A trash keeps its files in "files" under ~/.local/share/Trash, <volume>/.Trash/<uid> or
// <volume>/.Trash-<uid>.
bool isInsideTrash(const QString &trashed)
{
    // Only an absolute path can be placed, so an empty or relative one is never inside a trash.
    if (trashed.isEmpty() || !QDir::isAbsolutePath(trashed))
        return false;
    const QDir files = QFileInfo(trashed).absoluteDir();
    // The parent folder must be named "files". For /media/disk/.Trash-1000/files/a.ts, the folder
    // above it is .Trash-1000, which passes.
    if (files.dirName() != QLatin1String("files"))
        return false;
    QDir trash = files;
    if (!trash.cdUp())
        return false;
    const QString name = trash.dirName();
    if (name == QLatin1String("Trash") || name.startsWith(QLatin1String(".Trash-")))
        return true;
    // This is the shared form <volume>/.Trash/<uid>/files, where the folder above the uid folder
    // must be .Trash.
    QDir parent = trash;
    return parent.cdUp() && parent.dirName() == QLatin1String(".Trash");
}

} // namespace

QString DesktopTrash::moveToTrash(const QString &path)
{
    const QFileInfo source(path);
    // isSymLink lets a link whose target is gone still be trashed, because exists follows the
    // link.
    if (!source.exists() && !source.isSymLink())
        throw PlatformError(QStringLiteral("%1 could not be moved to the trash: it does not exist.").arg(path));

    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QDir home(QDir(dataHome).filePath(QStringLiteral("Trash")));
    // The home trash is made before Qt is asked, because Qt misplaces the file when the data
    // folder is missing.
    if (dataHome.isEmpty() || !home.mkpath(QStringLiteral("files")) || !home.mkpath(QStringLiteral("info")))
        throw PlatformError(
            QStringLiteral("%1 could not be moved to the trash: the trash folder %2 could not be created.")
                .arg(path, home.path()));

    QFile file(source.absoluteFilePath());
    if (!file.moveToTrash())
        throw PlatformError(QStringLiteral("%1 could not be moved to the trash: %2").arg(path, file.errorString()));
    // After the move, fileName holds the path Qt put the file at, and that path is what gets
    // checked.
    const QString trashed = file.fileName();
    if (!isInsideTrash(trashed)) {
        // Put it back rather than leave it somewhere the user would never look.
        const QString where = QFileInfo(trashed).absoluteFilePath();
        // Renaming it back keeps the promise that a failed trash leaves the item where it was. If
        // even that fails, the message names where the item now is.
        const bool back = QDir().rename(where, source.absoluteFilePath());
        throw PlatformError(back ? QStringLiteral("%1 could not be moved to the trash and was left in place.").arg(path)
                                 : QStringLiteral("%1 could not be moved to the trash; it is now %2.").arg(path, where));
    }
    return trashed;
}

} // namespace qvpvr
