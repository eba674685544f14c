#pragma once
// The one place where the program's objects are made and connected: the services and the main
// window. main() calls runProgram; a benchmark calls it with a hook on the first paint.
#include "makeservices.h"

#include <functional>
#include <memory>

class QWidget;

namespace qvpvr {

struct StartupHooks
{
    std::function<void(QWidget *mainWindow)> onFirstPaint;
};

int runProgram(int argc, char **argv, const StartupHooks &hooks = {});

} // namespace qvpvr
