#include "waitedwork.h"

#include "wait.h"

#include <QMetaObject>
#include <exception>
#include <thread>

namespace qvpvr {

void WaitedWork::run(const QString &what, const std::function<void(const StopFlag &stop)> &work)
{
    StopFlag stop{false};
    std::exception_ptr failure;
    // The work has no bound of its own: a copy takes as long as the disk needs. Escape stops it.
    Wait wait(what, std::chrono::hours(24 * 365), m_window);
    wait.setOnCancel([&stop] { stop = true; });
    std::thread worker([&] {
        try {
            work(stop);
        } catch (...) {
            failure = std::current_exception();
        }
        QMetaObject::invokeMethod(&wait, &Wait::done, Qt::QueuedConnection);
    });
    wait.exec(); // returns once the work has said it is done, whether stopped or not
    worker.join();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace qvpvr
