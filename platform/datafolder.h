#pragma once
// Where the program keeps what it writes (settings, log, task store) and where its executables are.
#include <QString>

namespace qvpvr {

// $QVPVR_HOME, else $XDG_CONFIG_HOME/qvpvr, else ~/.config/qvpvr. Not created here.
QString dataFolderPath();

// The task store of a data folder: its "tasks" folder.
QString taskStoreFolder(const QString &dataFolder);

// Creates the folder when missing and checks that a file can be written in it.
// Returns an empty string on success, else a message naming the folder.
QString prepareDataFolder(const QString &folder);

} // namespace qvpvr
