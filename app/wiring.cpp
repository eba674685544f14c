#include "wiring.h"

#include "datafolder.h"
#include "localtaskstore.h"
#include "qtprompter.h"
#include "qvpvrsched.h"
#include "taskscheduler.h"

#include <QApplication>
#include <cstdio>

namespace qvpvr {

std::unique_ptr<Services> makeServices(const QString &dataFolder)
{
    auto services = std::make_unique<Services>();
    services->dataFolder = dataFolder;
    services->programFolder = QCoreApplication::applicationDirPath();
    services->prompter = std::make_shared<QtPrompter>();
    services->clock = std::make_shared<SystemClock>();
    services->processes = std::make_shared<SystemProcessStarter>();
    services->registry = std::make_shared<IniRegistry>(services->dataFile(QStringLiteral("registry.ini")));
    services->makeTaskScheduler = [store = std::make_shared<LocalTaskStore>(services->dataFile(QStringLiteral("tasks"))),
                                   clock = services->clock] {
        return std::make_unique<TaskScheduler>(store, clock);
    };
    return services;
}

static bool hasDisplay()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
           || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

int runProgram(int argc, char **argv, const StartupHooks &hooks)
{
    if (!hasDisplay())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("qvpvrsched"));
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
        std::fputs("qvpvrsched: no display, running headless until stopped (Ctrl-C); "
                   "messages go to standard error\n", stderr);
        std::fflush(stderr);
    }

    const QString dataFolder = dataFolderPath();
    const std::unique_ptr<Services> services = makeServices(dataFolder);
    const QString problem = prepareDataFolder(dataFolder);
    if (!problem.isEmpty()) {
        services->prompter->message(problem, MsgStyle::Critical);
        return 2;
    }

    qvpvrsched window(*services);
    if (!window.load()) {
        services->prompter->message(
            QStringLiteral("The log %1 cannot be created.").arg(services->dataFile(QStringLiteral("qvpvrserr.log"))),
            MsgStyle::Critical);
        return 2;
    }
    if (hooks.onFirstPaint)
        QObject::connect(&window, &qvpvrsched::firstPainted, &window, [&] { hooks.onFirstPaint(&window); });
    window.show();
    return app.exec();
}

} // namespace qvpvr
