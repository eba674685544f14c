#pragma once
// Walks a window with a remote control's navigation keys only (the arrows, ":" and ";"): from each
// control the remote can stop on, each key is pressed once and where the focus went is noted.
// Every control must be reachable from every other one over those moves, or the remote is trapped.
#include <QApplication>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <QWidget>
#include <QtTest>
#include <functional>

namespace qvpvr::test {

// The controls of window the remote can stop on: shown, enabled, taken by Tab.
inline QList<QWidget *> remoteStops(QWidget *window)
{
    QList<QWidget *> stops;
    for (QWidget *w : window->findChildren<QWidget *>())
        if (w->window() == window && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisible()
            && !w->focusProxy())
            stops << w;
    return stops;
}

inline QString nameOf(const QWidget *w)
{
    return w ? (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName())
             : QStringLiteral("(nothing)");
}

// The pairs "from -> to" of controls of window where to cannot be reached from from; empty when
// the remote reaches everything. reset, when given, puts back before each key what the keys may
// have changed and that decides which controls are there (an option that enables others).
inline QStringList remoteTraps(QWidget *window, const std::function<void()> &reset = {})
{
    const QList<QWidget *> stops = remoteStops(window);
    QHash<QWidget *, QSet<QWidget *>> moves;
    const auto settle = [] {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents(); // keys a window posts to itself come after the key
    };
    for (QWidget *from : stops) {
        for (int k = 0; k < 6; ++k) {
            if (reset)
                reset();
            from->setFocus(Qt::TabFocusReason);
            settle();
            if (QApplication::focusWidget() != from)
                break; // the window gives it away by itself: nothing to walk from
            switch (k) {
            case 0: QTest::keyClick(from, Qt::Key_Up); break;
            case 1: QTest::keyClick(from, Qt::Key_Down); break;
            case 2: QTest::keyClick(from, Qt::Key_Left); break;
            case 3: QTest::keyClick(from, Qt::Key_Right); break;
            case 4: QTest::keyClick(from, ':'); break;
            case 5: QTest::keyClick(from, ';'); break;
            }
            settle();
            // The left and right key of a text box first go through its text.
            for (int more = 0; more < 64 && QApplication::focusWidget() == from && (k == 2 || k == 3); ++more) {
                QTest::keyClick(from, k == 2 ? Qt::Key_Left : Qt::Key_Right);
                settle();
            }
            if (QWidget *to = QApplication::focusWidget(); to && to != from && to->window() == window)
                moves[from].insert(to);
        }
    }
    QStringList traps;
    for (QWidget *from : stops) {
        QSet<QWidget *> seen{from};
        QList<QWidget *> next{from};
        while (!next.isEmpty()) {
            QWidget *at = next.takeFirst();
            for (QWidget *to : std::as_const(moves[at]))
                if (!seen.contains(to)) {
                    seen.insert(to);
                    next << to;
                }
        }
        for (QWidget *to : stops)
            if (!seen.contains(to))
                traps << nameOf(from) + QStringLiteral(" -> ") + nameOf(to);
    }
    return traps;
}

} // namespace qvpvr::test
