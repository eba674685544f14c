// qvsched-options: the options screen of the recorder, started by "qvsched options" (the main
// window's Options entry). A program of its own so that the recorder links no widgets.
#include "datafolder.h"
#include "guard.h"
#include "optionswindow.h"
#include "qtprompter.h"
#include "scaling.h"

#include <QDir>
#include <cstdio>

using namespace qvpvr;

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        std::fprintf(stderr, "qvsched: the options screen needs a display; the settings are in %s\n",
                     qPrintable(QDir(dataFolderPath()).filePath(QStringLiteral("qvsched.ini"))));
        return 1;
    }
    // The same size as the main window: the factor it handed down, or the option's.
    applyScaleOption(argc, argv, dataFolderPath());
    Application app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("qvsched"));
    const QString dataFolder = dataFolderPath();
    const LocalServices services = makeLocalServices(
        ServiceParts{dataFolder, QCoreApplication::applicationDirPath(), std::make_shared<QtPrompter>(),
                     std::make_shared<SystemClock>(), std::make_shared<SystemProcessStarter>(), nullptr});
    const QString problem = prepareDataFolder(dataFolder);
    if (!problem.isEmpty()) {
        services.prompter->message(problem, MsgStyle::Critical);
        return 1;
    }
    recorder::OptionsWindow window(services);
    window.show();
    return app.exec();
}
