#pragma once
// What screen readers and automation see of an xpButton: a platform-like push button that can be
// pressed, named by its accessibleName when one is set, else by its caption (without the
// access-key mark). Installed once as a factory.
#include <QAccessibleWidget>

class xpButton;

class XpButtonAccessible : public QAccessibleWidget
{
public:
    explicit XpButtonAccessible(xpButton *button);

    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    QStringList actionNames() const override;
    void doAction(const QString &actionName) override;
    QStringList keyBindingsForAction(const QString &actionName) const override;

private:
    xpButton *button() const;
};

// Registers the factory; safe to call any number of times.
void installXpButtonAccessibility();
