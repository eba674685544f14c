#pragma once
// Validate events of the classic forms: a box's check runs when the focus leaves it, and a box
// that refuses gets the focus back. A push button pressed with the mouse takes the focus without
// running the check of the box left: its click runs it first and is dropped on a refusal (or it
// runs when the focus moves on from the button without a click).
#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;

namespace qvpvr {

class FieldValidation : public QObject
{
    Q_OBJECT
public:
    using Check = std::function<bool()>; // true: the box may be left

    explicit FieldValidation(QObject *parent = nullptr) : QObject(parent) {}

    void watch(QWidget *box, Check check);
    void watchButton(QWidget *button);

    // The check still owed by the box that has the focus, or by the box left for a button pressed
    // with the mouse, run now. False when it refused: the box has the focus again.
    bool confirm();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Box
    {
        QWidget *widget;
        Check check;
    };
    const Box *boxOf(const QObject *widget) const;
    bool isButton(const QWidget *widget) const;
    bool run(const Box &box);
    void giveFocusBack(QWidget *box);

    QList<Box> m_boxes;
    QList<QWidget *> m_buttons;
    QPointer<QWidget> m_pending; // left for a button pressed with the mouse, its check not run yet
    bool m_running = false;      // a check is showing its message: focus moves are its own
    bool m_restoring = false;    // the focus goes back to a box that refused
};

} // namespace qvpvr
