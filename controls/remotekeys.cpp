#include "remotekeys.h"

#include "xpbutton.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPointer>
#include <QRadioButton>
#include <QTimer>
#include <memory>

namespace qvpvr::remotekeys {

namespace {

const char *const AttachedProperty = "qvpvrRemote";
const char *const OwnArrowsProperty = "qvpvrOwnArrows";

bool attached(const QWidget *widget)
{
    return widget && widget->window()->property(AttachedProperty).toBool();
}

// Option buttons that the arrows step through together: one exclusive group.
bool sameGroup(const QWidget *a, const QWidget *b)
{
    const auto *ra = qobject_cast<const QRadioButton *>(a);
    const auto *rb = qobject_cast<const QRadioButton *>(b);
    if (!ra || !rb)
        return false;
    if (ra->group() || rb->group())
        return ra->group() == rb->group();
    return ra->autoExclusive() && rb->autoExclusive() && ra->parentWidget() == rb->parentWidget();
}

bool canStop(const QWidget *w, const QWidget *window)
{
    return w->window() == window && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && !w->focusProxy()
        && (window->isVisible() ? w->isVisible() : w->isVisibleTo(window));
}

// A ring around the control that has the focus, drawn above everything else of its window.
class FocusMark : public QWidget
{
public:
    explicit FocusMark(QWidget *window) : QWidget(window)
    {
        setObjectName(QStringLiteral("qvpvrFocusMark"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        hide();
    }

    void follow(QWidget *control)
    {
        if (m_control)
            m_control->removeEventFilter(this);
        m_control = control;
        if (control)
            control->installEventFilter(this);
        place();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPen pen(FocusColor, FocusWidth);
        pen.setJoinStyle(Qt::RoundJoin);
        p.setPen(pen);
        const qreal half = FocusWidth / 2.0;
        p.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), 3, 3);
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide: place(); break;
        default: break;
        }
        return false;
    }

private:
    void place()
    {
        QWidget *c = m_control;
        if (!c || !c->isVisible() || c->window() != parentWidget()) {
            hide();
            return;
        }
        const QRect inner(c->mapTo(parentWidget(), QPoint(0, 0)), c->size());
        setGeometry(inner.adjusted(-FocusWidth, -FocusWidth, FocusWidth, FocusWidth));
        raise();
        show();
        update();
    }

    QPointer<QWidget> m_control;
};

FocusMark *markOf(QWidget *window)
{
    auto *mark = window->findChild<FocusMark *>(QStringLiteral("qvpvrFocusMark"), Qt::FindDirectChildrenOnly);
    return mark ? mark : new FocusMark(window);
}

class RemoteFilter : public QObject
{
public:
    explicit RemoteFilter(QObject *parent) : QObject(parent)
    {
        connect(qApp, &QApplication::focusChanged, this, [](QWidget *old, QWidget *now) {
            if (old && old->window() != (now ? now->window() : nullptr) && attached(old))
                markOf(old->window())->follow(nullptr);
            if (now && attached(now) && !now->isWindow())
                markOf(now->window())->follow(now);
        });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
            return false;
        auto *w = qobject_cast<QWidget *>(watched);
        // A key goes up from the focused control to its window: it is looked at once, there.
        if (!w || w != QApplication::focusWidget() || !attached(w))
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        if (translate(w, key))
            return true;
        if (event->type() != QEvent::KeyPress)
            return false;
        if (isOk(key))
            return ok(w);
        // Only keys that come from the keyboard or the remote: the arrows a window sends itself
        // (the design's ":" and ";" become Up and Down) keep their meaning in the control.
        if (!event->spontaneous() || key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)
            || w->property(OwnArrowsProperty).toBool())
            return false;
        switch (key->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Left:
        case Qt::Key_Right: return arrow(w, Qt::Key(key->key()));
        default: return false;
        }
    }

private:
    // The remote receiver's Back and Select, as the keyboard's Escape and Enter.
    static bool translate(QWidget *w, const QKeyEvent *key)
    {
        Qt::Key as;
        QString text;
        if (key->key() == Qt::Key_Back) {
            as = Qt::Key_Escape;
            text = QString(QChar(27));
        } else if (key->key() == Qt::Key_Select) {
            as = Qt::Key_Return;
            text = QString(QChar(13));
        } else {
            return false;
        }
        QKeyEvent same(key->type(), as, key->modifiers(), text, key->isAutoRepeat());
        QCoreApplication::sendEvent(w, &same);
        return true;
    }

    // OK presses the focused push button and switches the focused check or option box.
    static bool ok(QWidget *w)
    {
        if (qobject_cast<xpButton *>(w))
            return false; // presses itself
        auto *button = qobject_cast<QAbstractButton *>(w);
        if (!button || !button->isEnabled())
            return false;
        if (qobject_cast<QRadioButton *>(button) && button->isChecked())
            return true;
        button->click();
        return true;
    }

    static bool go(QWidget *from, bool forward, bool leaveGroup = false)
    {
        QWidget *to = neighbour(from, forward, leaveGroup);
        if (!to)
            return false;
        to->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }

    static bool arrow(QWidget *w, Qt::Key key)
    {
        const bool up = key == Qt::Key_Up, down = key == Qt::Key_Down;
        const bool left = key == Qt::Key_Left, right = key == Qt::Key_Right;
        const bool across = left || right;
        if (auto *icons = qobject_cast<QListView *>(w); icons && icons->viewMode() == QListView::IconMode && across) {
            // A grid of pictures (the side menu): Left and Right go along the row, and out at its end.
            // (A list view's own Right goes on to the next row's first picture.)
            const QModelIndex current = icons->currentIndex();
            const QRect at = icons->visualRect(current);
            const int step = icons->gridSize().isValid() ? icons->gridSize().width() : at.width() + icons->spacing();
            const QModelIndex next =
                current.isValid() ? icons->indexAt(at.center() + QPoint(right ? step : -step, 0)) : QModelIndex();
            if (next.isValid() && next != current) {
                icons->setCurrentIndex(next);
                return true;
            }
            return go(w, right);
        }
        if (qobject_cast<QAbstractItemView *>(w))
            return across && go(w, right); // Up and Down go through the rows
        if (auto *picker = qobject_cast<QDateTimeEdit *>(w)) {
            // Left and Right go through day, month and year, and out past the first or last.
            const int section = picker->currentSectionIndex();
            if ((left && section == 0) || (right && section == picker->sectionCount() - 1))
                return go(w, right);
            return false;
        }
        if (qobject_cast<QAbstractSpinBox *>(w) || qobject_cast<QComboBox *>(w))
            return across && go(w, right); // Up and Down change the value
        if (auto *bar = qobject_cast<QAbstractSlider *>(w)) {
            const bool out = bar->orientation() == Qt::Vertical ? across : (up || down);
            return out && go(w, right || down);
        }
        if (auto *edit = qobject_cast<QLineEdit *>(w)) {
            if (up || down)
                return go(w, down);
            const bool atEdge = !edit->hasSelectedText()
                && edit->cursorPosition() == (left ? 0 : int(edit->text().size()));
            return atEdge && go(w, right);
        }
        if (qobject_cast<QRadioButton *>(w)) {
            if (across)
                return go(w, right, true);
            // Up and Down choose within the group; past its first or last they leave it.
            if (!continuesGroup(w, down))
                return go(w, down, true);
            return false;
        }
        if (qobject_cast<xpButton *>(w))
            return false; // moves on by itself
        if (qobject_cast<QAbstractButton *>(w) || qobject_cast<QLabel *>(w))
            return go(w, down || right); // a picture or button: every arrow moves on
        return false;
    }

    // Whether the chain holds another option button of w's group before it leaves the group's run
    // in the direction given; at the run's end the arrow leaves the group. (Only the chosen button
    // of a group is a Tab stop: the others count here while they are shown and enabled.)
    static bool continuesGroup(QWidget *w, bool forward)
    {
        for (QWidget *n = forward ? w->nextInFocusChain() : w->previousInFocusChain(); n && n != w;
             n = forward ? n->nextInFocusChain() : n->previousInFocusChain()) {
            if (sameGroup(w, n) && n->isEnabled() && n->isVisible())
                return true;
            if (canStop(n, w->window()))
                return false;
        }
        return false;
    }
};

void ensureFilter()
{
    static QPointer<RemoteFilter> filter;
    if (!filter) {
        filter = new RemoteFilter(qApp);
        qApp->installEventFilter(filter);
    }
}

} // namespace

bool isOk(const QKeyEvent *event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Select;
}

bool isBack(const QKeyEvent *event)
{
    return event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back;
}

bool isUpChar(const QKeyEvent *event)
{
    return event->text() == QLatin1String(":");
}

bool isDownChar(const QKeyEvent *event)
{
    return event->text() == QLatin1String(";");
}

void attach(QWidget *window)
{
    window = window->window();
    window->setProperty(AttachedProperty, true);
    ensureFilter();
    markOf(window);
}

void keepArrows(QWidget *control)
{
    control->setProperty(OwnArrowsProperty, true);
}

QWidget *neighbour(QWidget *from, bool forward, bool leaveGroup)
{
    QWidget *window = from->window();
    for (QWidget *w = forward ? from->nextInFocusChain() : from->previousInFocusChain(); w && w != from;
         w = forward ? w->nextInFocusChain() : w->previousInFocusChain()) {
        if (!canStop(w, window) || (leaveGroup && sameGroup(from, w)))
            continue;
        return w;
    }
    return nullptr;
}

void giveFocusBack(QWidget *control, QWidget *fallback)
{
    QWidget *target = control && control->isVisible() && control->isEnabled() ? control : fallback;
    if (!target)
        return;
    QWidget *window = target->window();
    window->raise();
    window->activateWindow();
    if (target != window)
        target->setFocus(Qt::OtherFocusReason);
    else if (QWidget *last = window->focusWidget())
        last->setFocus(Qt::OtherFocusReason); // the control it had before
}

void whenActive(QWidget *window, std::function<void()> then, int patienceMs)
{
    window->raise();
    window->activateWindow();
    auto *wait = new QTimer(window);
    wait->setInterval(50);
    auto waited = std::make_shared<int>(0);
    QObject::connect(wait, &QTimer::timeout, window, [window, wait, waited, patienceMs, then = std::move(then)] {
        if (!window->isActiveWindow() && ++*waited * 50 < patienceMs) {
            if (*waited % 4 == 0) { // asked again: the request may have been refused
                window->raise();
                window->activateWindow();
            }
            return;
        }
        wait->stop();
        wait->deleteLater();
        if (then)
            then();
    });
    wait->start();
}

int runModal(QDialog &dialog, QWidget *returnTo)
{
    const QPointer<QWidget> before = returnTo ? returnTo : QApplication::focusWidget();
    const QPointer<QWidget> parent = dialog.parentWidget();
    attach(&dialog);
    // In front and active once its loop runs: a window manager that prevents focus stealing may
    // leave a new window without the focus when the key that opened it did not come through the X
    // server, or give the focus to another window a moment later (when the window before it has
    // just closed).
    QTimer::singleShot(0, &dialog, [&dialog] { whenActive(&dialog, {}, 2000); });
    const int result = dialog.exec();
    giveFocusBack(before, parent);
    return result;
}

} // namespace qvpvr::remotekeys
