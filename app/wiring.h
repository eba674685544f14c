#pragma once
// The one place where the program's objects are made and connected: the services, the main
// window, and the remote scheduler the schedule dialogs open. main() calls runProgram; a benchmark
// calls it with a hook on the first paint.
#include "guard.h"
#include "makeservices.h"
#include "remoteopener.h"

#include <functional>
#include <memory>

class QWidget;

namespace qvpvr {

struct StartupHooks
{
    std::function<void(QWidget *mainWindow)> onFirstPaint;
};

int runProgram(int argc, char **argv, const StartupHooks &hooks = {});

// What the schedule dialogs' Remote Scheduling button opens: the remote scheduler, modal in front
// of the dialog, with what it hands over.
RemoteOpener remoteOpener(const Services &services, LogWriter log);

} // namespace qvpvr
