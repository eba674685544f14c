#pragma once
// The operating-system services a window may use, handed to every window when it is created.
// A window keeps its own copy: the bundle is made of shared pointers, so a modeless dialog that
// outlives its opener still holds live services. The program and the tests build it from the same
// parts, the program with the real stand-ins and a test with doubles.
#include "clock.h"
#include "keyring.h"
#include "networkpcs.h"
#include "player.h"
#include "processstarter.h"
#include "prompter.h"
#include "propertiessheet.h"
#include "registry.h"
#include "taskschedulerfactory.h"
#include "timezones.h"
#include "trash.h"

#include <QDir>
#include <QString>
#include <functional>
#include <memory>

namespace qvpvr {

// Starts the task service of a store when none runs for it, so that scheduled recordings start.
class TaskServiceStarter
{
public:
    virtual ~TaskServiceStarter() = default;
    // Throws PlatformError, saying why, when no service runs and none could be started.
    virtual void ensureRunning(const QString &storeFolder) = 0;
};

// The adapters every program of the project may use, the light ones: the folders, the message
// boxes, the clock, the process starter and the registry. The recorder and its options screen
// make do with these, so that they link neither the network nor the keyring.
struct LocalServices
{
    QString dataFolder;    // qvsched.ini, qvpvrserr.log, registry.ini and the task store
    QString programFolder; // where the executables are
    std::shared_ptr<Prompter> prompter;
    std::shared_ptr<Clock> clock;
    std::shared_ptr<ProcessStarter> processes;
    std::shared_ptr<Registry> registry;

    QString dataFile(const QString &name) const { return QDir(dataFolder).filePath(name); }
    QString settingsFile() const { return dataFile(QStringLiteral("qvsched.ini")); }
    QString taskStoreFolder() const;
};

// Everything a window of the main program may use. makeServices (app/makeservices.h) builds it.
struct Services : LocalServices
{
    std::shared_ptr<TaskServiceStarter> taskService;
    std::shared_ptr<TimeZoneSource> timeZones; // the system's zones; a test may put its own in
    std::shared_ptr<Trash> trash;           // the desktop trash; a test may put a failing one in
    std::shared_ptr<PropertiesSheet> properties; // the file manager's Properties of a folder
    std::shared_ptr<NetworkPcs> networkPcs; // the PCs of the network for remote scheduling
    TaskSchedulerFactory makeTaskScheduler; // a window's own task scheduler object, made on first use
    std::shared_ptr<Keyring> keyring;       // the desktop keyring: the remote scheduler's password
    std::function<void()> quitApplication;  // ends the program (remote scheduling ends it); tests count calls
    PlayerFactory makePlayer; // the built-in media players; set where the windows are made, empty = none
    // When makePlayer makes none: why, in words for the viewer ("Playback is not installed: …").
    std::function<QString()> playerProblem;
};

// What differs between the program's services and a test's; everything else is made from these.
struct ServiceParts
{
    QString dataFolder;
    QString programFolder;
    std::shared_ptr<Prompter> prompter;
    std::shared_ptr<Clock> clock;
    std::shared_ptr<ProcessStarter> processes;
    std::shared_ptr<Registry> registry; // when empty: registry.ini of the data folder
};

// The light services from their parts: the registry, when not given, is registry.ini of the data
// folder.
LocalServices makeLocalServices(ServiceParts parts);

} // namespace qvpvr
