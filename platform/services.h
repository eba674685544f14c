#pragma once
// The operating-system services a window may use, handed to every window when it is created.
// The program's wiring place fills it with the real stand-ins; a test fills it with doubles.
#include "clock.h"
#include "processstarter.h"
#include "prompter.h"
#include "registry.h"
#include "taskschedulerfactory.h"

#include <QDir>
#include <QString>
#include <memory>

namespace qvpvr {

struct Services
{
    QString dataFolder;    // qvsched.ini, qvpvrserr.log, registry.ini and the task store
    QString programFolder; // where the executables are
    std::shared_ptr<Prompter> prompter;
    std::shared_ptr<Clock> clock;
    std::shared_ptr<ProcessStarter> processes;
    std::shared_ptr<Registry> registry;
    TaskSchedulerFactory makeTaskScheduler; // a window's own task scheduler object, made on first use

    QString dataFile(const QString &name) const { return QDir(dataFolder).filePath(name); }
    QString settingsFile() const { return dataFile(QStringLiteral("qvsched.ini")); }
};

} // namespace qvpvr
