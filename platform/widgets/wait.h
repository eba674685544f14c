#pragma once
// A wait the program sits through while slow work runs elsewhere: a call on the session bus, a
// worker thread, another process. Meanwhile the windows repaint, timers run and the remote's keys
// move the focus; the busy pointer and a line of text at the foot of the active window say what it
// waits for, with a Cancel button. Escape or Cancel ends the wait, and so does its bound. No command
// starts during a wait: clicks, Enter, Space and shortcuts are held back, windows do not close.
//
// The work says that it has ended with done(), from the window's thread (a signal of the work
// connected to it). Work that must tidy up before it lets go (a copy being made) sets onCancel:
// Cancel then asks it to stop and the wait goes on, saying so, until it is done.
//
// Without a QApplication (a command line) the wait is a plain bounded event loop.
#include <QObject>
#include <QPointer>
#include <QString>
#include <chrono>
#include <functional>

class QEventLoop;
class QWidget;

namespace qvpvr {

enum class WaitEnd {
    Done,      // the work ended
    Cancelled, // Escape or Cancel
    TimedOut,  // the bound passed first
};

class Wait : public QObject
{
    Q_OBJECT
public:
    // text: what is waited for, as the line shows it ("Listing the PCs of the network..."). window:
    // where the line goes; null takes the active window.
    Wait(QString text, std::chrono::milliseconds bound, QWidget *window = nullptr);
    ~Wait() override;
    Wait(const Wait &) = delete;
    Wait &operator=(const Wait &) = delete;

    void setOnCancel(std::function<void()> onCancel) { m_onCancel = std::move(onCancel); }

    // Runs until the work is done, the user cancels or the bound passes. Once only.
    WaitEnd exec();

    // True while any wait runs: what would start a second one does nothing.
    static bool running();

    // The line's object names, for tests and screen readers.
    static inline const QString LineName = QStringLiteral("waitLine");
    static inline const QString CancelName = QStringLiteral("waitCancel");
    // How long a wait runs before its pointer and line show.
    static constexpr std::chrono::milliseconds ShowAfter{250};

public Q_SLOTS:
    void done();
    void cancel();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void finish(WaitEnd end);
    void showLine();
    bool onCancelButton(QObject *watched) const;

    QString m_text;
    std::chrono::milliseconds m_bound;
    QPointer<QWidget> m_window;
    QPointer<QWidget> m_line;
    QEventLoop *m_loop = nullptr;
    std::function<void()> m_onCancel;
    bool m_stopping = false;
    bool m_timedOut = false;
    bool m_ended = false;
    WaitEnd m_end = WaitEnd::Done;
};

} // namespace qvpvr
