#pragma once
// How a window gets its own task scheduler object. Declared apart from the component so that the
// services can name the factory without depending on the component library.
#include <functional>
#include <memory>

namespace qvpvr {

class TaskScheduler;
using TaskSchedulerFactory = std::function<std::unique_ptr<TaskScheduler>()>;

} // namespace qvpvr
