#pragma once
// Termination signals turned into a Qt signal, so that a recording asked to end (the task service
// ends a run with SIGTERM, a terminal with Ctrl-C) finishes its file from the event loop.
#include <QObject>
#include <initializer_list>

class QSocketNotifier;

namespace qvpvr::recorder {

class SignalWatch : public QObject
{
    Q_OBJECT
public:
    // One watch per process: the handlers write to its pipe.
    SignalWatch(std::initializer_list<int> signalNumbers, QObject *parent = nullptr);
    ~SignalWatch() override;

Q_SIGNALS:
    void received(int signalNumber);

private:
    static void handler(int signalNumber);
    void onReadable();
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace qvpvr::recorder
