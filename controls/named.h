#pragma once
// Names a control for tests and screen readers in one step, as the forms build their controls.
#include <QLatin1String>
#include <QString>

template<typename W>
W *named(W *widget, const char *name, const QString &accessible)
{
    widget->setObjectName(QLatin1String(name));
    widget->setAccessibleName(accessible);
    return widget;
}
