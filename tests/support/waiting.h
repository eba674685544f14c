#pragma once
// Acting during a Wait: act runs once the wait's line shows in some window, from the event loop the
// wait runs. A peer that never answers: SilentObject takes every call on a test's bus and answers
// none.
#include "wait.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace qvpvr::test {

inline void duringWait(std::function<void(QWidget *line)> act)
{
    auto *poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, act = std::move(act)] {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            auto *line = window->findChild<QWidget *>(Wait::LineName);
            if (line && line->isVisible()) {
                poll->stop();
                poll->deleteLater();
                act(line);
                return;
            }
        }
    });
    poll->start();
}

class SilentObject : public QDBusVirtualObject
{
public:
    int calls = 0;
    QString introspect(const QString &) const override { return {}; }
    bool handleMessage(const QDBusMessage &, const QDBusConnection &) override
    {
        ++calls;
        return true; // taken, never answered
    }
};

} // namespace qvpvr::test
