#pragma once
// A one-shot alarm on the wall clock. It fires at a local date and time even when the PC slept in
// between, and reports a change of the system clock at once, so the service can plan again.
#include <QDateTime>
#include <QObject>

class QSocketNotifier;

namespace qvpvr {

class WallTimer : public QObject
{
    Q_OBJECT
public:
    explicit WallTimer(QObject *parent = nullptr);
    ~WallTimer() override;

    // False when the system gave no timer: nothing could ever wake the owner.
    bool isValid() const { return m_fd >= 0; }
    // Arms the alarm for the given instant (any time spec); an instant in the past fires at once.
    // False when the system refused to arm it.
    bool arm(const QDateTime &when);
    void disarm();

Q_SIGNALS:
    void fired();
    void clockChanged(); // the system clock was set; the alarm is disarmed

private:
    void onReadable();

    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace qvpvr
