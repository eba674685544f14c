#include "walltimer.h"

#include <QSocketNotifier>
#include <cerrno>
#include <sys/timerfd.h>
#include <unistd.h>

#ifndef TFD_TIMER_CANCEL_ON_SET
#define TFD_TIMER_CANCEL_ON_SET (1 << 1)
#endif

namespace qvpvr {

WallTimer::WallTimer(QObject *parent) : QObject(parent)
{
    m_fd = timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (m_fd >= 0) {
        m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &WallTimer::onReadable);
    }
}

WallTimer::~WallTimer()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool WallTimer::arm(const QDateTime &when)
{
    qint64 ms = when.toMSecsSinceEpoch();
    if (ms <= 0)
        ms = 1; // an all-zero value would disarm the timer
    itimerspec spec{};
    spec.it_value.tv_sec = ms / 1000;
    spec.it_value.tv_nsec = (ms % 1000) * 1000000;
    return m_fd >= 0 && timerfd_settime(m_fd, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &spec, nullptr) == 0;
}

void WallTimer::disarm()
{
    if (m_fd < 0)
        return;
    itimerspec spec{};
    timerfd_settime(m_fd, 0, &spec, nullptr);
}

void WallTimer::onReadable()
{
    quint64 expirations = 0;
    const ssize_t n = ::read(m_fd, &expirations, sizeof expirations);
    if (n < 0 && errno == ECANCELED) {
        Q_EMIT clockChanged();
        return;
    }
    if (n != sizeof expirations)
        return;
    Q_EMIT fired();
}

} // namespace qvpvr
