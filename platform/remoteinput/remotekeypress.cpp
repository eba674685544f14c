#include "remotekeypress.h"

#include <QGuiApplication>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

namespace qvpvr {

bool pressRemoteKey(const RemoteKey &key, bool autoRepeat)
{
    QWindow *window = QGuiApplication::focusWindow();
    if (!window || key.key == 0)
        return false;
    using Input = QWindowSystemInterface;
    Input::handleKeyEvent<Input::SynchronousDelivery>(window, QEvent::KeyPress, key.key, Qt::NoModifier, key.text, autoRepeat);
    // The press may have closed the window.
    if (QWindow *still = QGuiApplication::focusWindow())
        Input::handleKeyEvent<Input::SynchronousDelivery>(still, QEvent::KeyRelease, key.key, Qt::NoModifier, key.text,
                                                          autoRepeat);
    return true;
}

} // namespace qvpvr
