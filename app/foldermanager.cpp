// Library mode's first side-menu entry: the folder manager, opened on the library folder.
#include "qvpvrsched.h"

#include "newdir.h"
#include "remotekeys.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>

void qvpvrsched::ShowFolderManager()
{
    NewDir dialog(m_services, this, logWriter());
    const QString library = TxtLibPath->text();
    dialog.openNearest(library);
    // The folder list's form of the path goes back into the box; a library folder that is gone
    // opens the dialog on the folder above it, which must not become the library folder.
    if (!library.isEmpty() && dialog.path() == QDir::cleanPath(QFileInfo(library).absoluteFilePath()))
        TxtLibPath->setText(dialog.path());
    qvpvr::remotekeys::runModal(dialog);
    ListLibRefresh();
    FreeDiskSpace(); // folders made or trashed may have changed the free space
}
