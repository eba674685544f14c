// The services built from their parts: the task scheduler objects and the task service starter
// are made here, over the store the data folder holds, for the program and for the tests alike.
#include "services.h"

#include "datafolder.h"
#include "error.h"
#include "filemanagerproperties.h"
#include "localtaskstore.h"
#include "storelock.h"
#include "taskscheduler.h"

namespace qvpvr {

namespace {

// Starts the qvtaskd program of the program folder, detached, for a store whose lock no process
// holds.
class LocalTaskServiceStarter : public TaskServiceStarter
{
public:
    LocalTaskServiceStarter(QString programFolder, std::shared_ptr<ProcessStarter> processes)
        : m_program(QDir(programFolder).filePath(QStringLiteral("qvtaskd"))), m_processes(std::move(processes))
    {
    }

    void ensureRunning(const QString &storeFolder) override
    {
        // A held store lock means a service already runs for this store, so nothing is started.
        if (StoreLock::isHeld(storeFolder))
            return; // one service a store
        // The service is told its store with --store and starts in the home folder; only a failed
        // start throws, and a service that ends later is not noticed here.
        if (!m_processes->startDetached(m_program, {QStringLiteral("--store"), storeFolder}, QDir::homePath()))
            throw PlatformError(QStringLiteral("The task service %1 could not be started, so scheduled recordings "
                                               "will not start.")
                                    .arg(m_program));
    }

private:
    QString m_program;
    std::shared_ptr<ProcessStarter> m_processes;
};

} // namespace

QString Services::taskStoreFolder() const
{
    return qvpvr::taskStoreFolder(dataFolder);
}

// Fills the light fields as makeLocalServices does, then adds the system adapters, no network PCs,
// and a service starter that shares the same process starter.
Services makeServices(ServiceParts parts)
{
    Services s;
    s.dataFolder = parts.dataFolder;
    s.programFolder = parts.programFolder;
    s.prompter = std::move(parts.prompter);
    s.clock = std::move(parts.clock);
    s.processes = std::move(parts.processes);
    s.registry = parts.registry ? std::move(parts.registry)
                                : std::make_shared<IniRegistry>(s.dataFile(QStringLiteral("registry.ini")));
    s.timeZones = std::make_shared<SystemTimeZones>();
    s.trash = std::make_shared<DesktopTrash>();
    s.properties = std::make_shared<FileManagerProperties>();
    s.networkPcs = std::make_shared<NoNetworkPcs>();
    s.taskService = std::make_shared<LocalTaskServiceStarter>(s.programFolder, s.processes);
    // One store object over the data folder's task store is made now and shared, with the same
    // clock, by every scheduler the factory makes later.
    s.makeTaskScheduler = [store = std::make_shared<LocalTaskStore>(s.taskStoreFolder()), clock = s.clock] {
        return std::make_unique<TaskScheduler>(store, clock);
    };
    return s;
}

} // namespace qvpvr
