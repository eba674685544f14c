#pragma once
// Acting on a modal dialog from within its own event loop, for tests of windows that open one.
#include <QApplication>
#include <QTimer>
#include <functional>
#include <memory>

namespace qvpvr::test {

// Runs act on the modal dialog of type T as soon as it is up, from within its own event loop.
template<typename T>
void whenModal(std::function<void(T *)> act)
{
    auto *poll = new QTimer(qApp); // gone with the application at the latest
    poll->setInterval(20);
    auto tries = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, [poll, act, tries] {
        if (auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget())) {
            poll->deleteLater();
            poll->stop();
            act(dialog);
        } else if (++*tries > 1500) { // 30 s: give up rather than hang
            poll->deleteLater();
            poll->stop();
            if (QWidget *modal = QApplication::activeModalWidget())
                modal->close();
        }
    });
    poll->start();
}

} // namespace qvpvr::test
