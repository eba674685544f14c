#include "datafolder.h"

#include <QDir>
#include <QTemporaryFile>

namespace qvpvr {

QString dataFolderPath()
{
    const QString home = qEnvironmentVariable("QVPVR_HOME");
    if (!home.isEmpty())
        return QDir::cleanPath(home);
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty() || !QDir::isAbsolutePath(config))
        config = QDir::home().filePath(QStringLiteral(".config"));
    return QDir(config).filePath(QStringLiteral("qvpvr"));
}

QString prepareDataFolder(const QString &folder)
{
    if (!QDir().mkpath(folder))
        return QStringLiteral("The data folder %1 cannot be created.").arg(folder);
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".write-test-XXXXXX")));
    if (!probe.open())
        return QStringLiteral("The data folder %1 cannot be written: %2").arg(folder, probe.errorString());
    return QString();
}

QString taskStoreFolder(const QString &dataFolder)
{
    return QDir(dataFolder).filePath(QStringLiteral("tasks"));
}

} // namespace qvpvr
