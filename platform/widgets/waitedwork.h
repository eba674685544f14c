#pragma once
// Slow work on a thread of its own while the window waits through a Wait: Escape or Cancel sets
// the work's stop flag, and the wait goes on until the work has let go, so that nothing of it runs
// on after the command has returned.
#include "slowwork.h"

class QWidget;

namespace qvpvr {

class WaitedWork : public SlowWork
{
public:
    explicit WaitedWork(QWidget *window = nullptr) : m_window(window) {}
    void run(const QString &what, const std::function<void(const StopFlag &stop)> &work) override;

private:
    QWidget *m_window;
};

} // namespace qvpvr
