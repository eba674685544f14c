#pragma once
// Enter on a list does what a click or a double-click does, as the remote control's OK key.
#include <QEvent>
#include <QKeyEvent>
#include <QObject>
#include <functional>

namespace qvpvr {

class EnterKey : public QObject
{
public:
    // Runs action when Return or Enter is pressed in target; the key goes no further.
    static void onEnter(QObject *target, std::function<void()> action)
    {
        target->installEventFilter(new EnterKey(target, std::move(action)));
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter)
            return false;
        m_action();
        return true;
    }

private:
    EnterKey(QObject *parent, std::function<void()> action) : QObject(parent), m_action(std::move(action)) {}
    std::function<void()> m_action;
};

} // namespace qvpvr
