#include "xpbuttonaccessible.h"

#include "xpbutton.h"

namespace {

QAccessibleInterface *xpButtonFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("xpButton") && object && object->isWidgetType())
        return new XpButtonAccessible(static_cast<xpButton *>(object));
    return nullptr;
}

} // namespace

XpButtonAccessible::XpButtonAccessible(xpButton *button)
    : QAccessibleWidget(button, QAccessible::Button)
{
}

xpButton *XpButtonAccessible::button() const
{
    return static_cast<xpButton *>(widget());
}

QString XpButtonAccessible::text(QAccessible::Text t) const
{
    if (t == QAccessible::Name) {
        const QString name = widget()->accessibleName();
        return name.isEmpty() ? button()->plainCaption() : name;
    }
    if (t == QAccessible::Accelerator && !button()->accessKey().isNull())
        return QStringLiteral("Alt+") + button()->accessKey().toUpper();
    return QAccessibleWidget::text(t);
}

QAccessible::State XpButtonAccessible::state() const
{
    QAccessible::State s = QAccessibleWidget::state();
    s.defaultButton = button()->isDefault();
    return s;
}

QStringList XpButtonAccessible::actionNames() const
{
    QStringList names = QAccessibleWidget::actionNames();
    if (widget()->isEnabled())
        names.prepend(pressAction());
    return names;
}

void XpButtonAccessible::doAction(const QString &actionName)
{
    if (actionName == pressAction())
        button()->accessiblePress();
    else
        QAccessibleWidget::doAction(actionName);
}

QStringList XpButtonAccessible::keyBindingsForAction(const QString &actionName) const
{
    if (actionName == pressAction() && !button()->accessKey().isNull())
        return {text(QAccessible::Accelerator)};
    return QAccessibleWidget::keyBindingsForAction(actionName);
}

void installXpButtonAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(xpButtonFactory);
        return true;
    }();
    Q_UNUSED(installed);
}
