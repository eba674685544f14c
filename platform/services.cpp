/*
 * Builds the light services from their parts and gives the task store folder for the data folder.
 */
#include "services.h"

#include "datafolder.h"

namespace qvpvr {

QString LocalServices::taskStoreFolder() const
{
    return qvpvr::taskStoreFolder(dataFolder);
}

LocalServices makeLocalServices(ServiceParts parts)
{
    LocalServices s;
    s.dataFolder = parts.dataFolder;
    s.programFolder = parts.programFolder;
    s.prompter = std::move(parts.prompter);
    s.clock = std::move(parts.clock);
    s.processes = std::move(parts.processes);
    // Only an empty registry part gets the default registry.ini of the data folder; a given one,
    // such as a test's double, is kept as it is.
    s.registry = parts.registry ? std::move(parts.registry)
                                : std::make_shared<IniRegistry>(s.dataFile(QStringLiteral("registry.ini")));
    return s;
}

} // namespace qvpvr
