// The main program's services built from their parts: the task scheduler objects and the task
// service starter are made here, over the store the data folder holds, for the program and for the
// tests alike.
#include "makeservices.h"

#include "datafolder.h"
#include "error.h"
#include "filemanagerproperties.h"
#include "helperstorefiles.h"
#include "localtaskstore.h"
#include "storelock.h"
#include "taskscheduler.h"

#include <QCoreApplication>

namespace qvpvr {

namespace {

class LocalTaskServiceStarter : public TaskServiceStarter
{
public:
    LocalTaskServiceStarter(QString programFolder, std::shared_ptr<ProcessStarter> processes)
        : m_program(QDir(programFolder).filePath(QStringLiteral("qvtaskd"))), m_processes(std::move(processes))
    {
    }

    void ensureRunning(const QString &storeFolder) override
    {
        if (StoreLock::isHeld(storeFolder))
            return; // one service a store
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

Services makeServices(ServiceParts parts)
{
    Services s;
    static_cast<LocalServices &>(s) = makeLocalServices(std::move(parts));
    s.timeZones = std::make_shared<SystemTimeZones>();
    s.trash = std::make_shared<DesktopTrash>();
    s.properties = std::make_shared<FileManagerProperties>();
    // The PCs of the network through DNS-SD, and other PCs' stores over SFTP as the account the
    // remote dialog gives, both asked through the store helper; its listing finds the addresses of
    // the PC that a window's task scheduler selects.
    auto pcs = std::make_shared<HelperNetworkPcs>();
    s.networkPcs = pcs;
    s.keyring = makeDesktopKeyring();
    s.quitApplication = [] { QCoreApplication::exit(0); }; // every event loop, the dialogs' too
    s.taskService = std::make_shared<LocalTaskServiceStarter>(s.programFolder, s.processes);
    s.makeTaskScheduler = [store = std::make_shared<LocalTaskStore>(s.taskStoreFolder()), clock = s.clock,
                           open = helperStoreOpener(pcs)] { return std::make_unique<TaskScheduler>(store, clock, open); };
    return s;
}

} // namespace qvpvr
