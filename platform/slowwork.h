#pragma once
// Slow work a command does (a copy to another volume, a walk through a large folder), kept off the
// window's thread. The work is handed a stop flag and looks at it between steps: once it is set
// (the user stopped waiting) the work tidies up, leaving nothing half-written, and throws Stopped.
#include "error.h"

#include <QString>
#include <atomic>
#include <functional>

namespace qvpvr {

using StopFlag = std::atomic<bool>;

class Stopped : public PlatformError
{
public:
    using PlatformError::PlatformError;
};

class SlowWork
{
public:
    virtual ~SlowWork() = default;
    // Runs work to its end and returns; what it throws is thrown here. what: what the wait says.
    virtual void run(const QString &what, const std::function<void(const StopFlag &stop)> &work) = 0;
};

// The work on the caller's own thread, never stopped: for the command lines and the rules' tests.
class WorkHere : public SlowWork
{
public:
    void run(const QString &, const std::function<void(const StopFlag &stop)> &work) override
    {
        const StopFlag never{false};
        work(never);
    }
};

} // namespace qvpvr
