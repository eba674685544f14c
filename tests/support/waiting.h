#pragma once
// Acting during a Wait: act runs once the wait's line shows in some window, from the event loop the
// wait runs. LiveWindow shows what a wait must keep alive: a field and a command to move the focus
// between, and a clock that ticks. A peer that never answers: SilentObject takes every call on a
// test's bus and answers none.
#include "wait.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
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

// Shown and active once made (check active()); field has the focus; commands counts clicks.
struct LiveWindow
{
    QWidget window;
    QLineEdit *field = new QLineEdit(&window);
    QPushButton *command = new QPushButton(QStringLiteral("Go"), &window);
    int commands = 0;
    int ticks = 0;
    QTimer clock;

    LiveWindow()
    {
        auto *column = new QVBoxLayout(&window);
        column->addWidget(field);
        column->addWidget(command);
        QObject::connect(command, &QPushButton::clicked, [this] { ++commands; });
        QObject::connect(&clock, &QTimer::timeout, [this] { ++ticks; });
        clock.start(5);
        window.resize(400, 200);
        window.show();
        window.activateWindow();
        field->setFocus();
    }
    bool active() { return QTest::qWaitForWindowActive(&window); }
    // Tab from the field: whether the focus moved on to the command.
    bool tabMoves()
    {
        QTest::keyClick(field, Qt::Key_Tab);
        return command->hasFocus();
    }
};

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
