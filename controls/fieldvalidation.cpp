#include "fieldvalidation.h"

#include <QApplication>
#include <QFocusEvent>
#include <QTimer>
#include <QWidget>

namespace qvpvr {

void FieldValidation::watch(QWidget *box, Check check)
{
    m_boxes.append({box, std::move(check)});
    box->installEventFilter(this);
}

void FieldValidation::watchButton(QWidget *button)
{
    m_buttons.append(button);
    button->installEventFilter(this);
}

const FieldValidation::Box *FieldValidation::boxOf(const QObject *widget) const
{
    for (const Box &b : m_boxes)
        if (b.widget == widget)
            return &b;
    return nullptr;
}

bool FieldValidation::isButton(const QWidget *widget) const
{
    return widget && m_buttons.contains(widget);
}

bool FieldValidation::run(const Box &box)
{
    m_running = true;
    const bool ok = box.check();
    m_running = false;
    return ok;
}

void FieldValidation::giveFocusBack(QWidget *box)
{
    m_restoring = true;
    box->setFocus(Qt::OtherFocusReason);
    m_restoring = false;
}

bool FieldValidation::confirm()
{
    QWidget *owed = m_pending;
    m_pending = nullptr;
    const Box *box = boxOf(owed ? owed : QApplication::focusWidget());
    if (!box)
        return true;
    if (run(*box))
        return true;
    giveFocusBack(box->widget);
    return false;
}

bool FieldValidation::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::FocusOut || m_running || m_restoring)
        return false;
    // Another window taking the focus (a message box, the keyboard, another program) leaves the box
    // in place: nothing is validated until the focus moves inside this window.
    const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
        return false;
    QWidget *to = QApplication::focusWidget();

    QWidget *left = nullptr;
    if (boxOf(watched)) {
        left = static_cast<QWidget *>(watched);
        // A button pressed with the mouse: its click runs the check first, and is dropped when it
        // refuses, so the check does not run twice.
        if (reason == Qt::MouseFocusReason && isButton(to)) {
            m_pending = left;
            return false;
        }
    } else if (isButton(static_cast<QWidget *>(watched)) && m_pending) {
        if (to == m_pending) {
            m_pending = nullptr; // back in the box: its check runs when it is left again
            return false;
        }
        if (isButton(to))
            return false;
        left = m_pending;
        m_pending = nullptr;
    }
    if (!left)
        return false;
    const Box *box = boxOf(left);
    if (!run(*box)) {
        // The focus is changing right now: it goes back once this change is done.
        QPointer<QWidget> target = left;
        QTimer::singleShot(0, this, [this, target] {
            if (target)
                giveFocusBack(target);
        });
    }
    return false;
}

} // namespace qvpvr
