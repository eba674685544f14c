#include "notificationicon.h"

#include "error.h"

#include <QIcon>
#include <QMenu>

namespace qvpvr {

SystemNotificationIcon::SystemNotificationIcon(QObject *parent)
    : NotificationIcon(parent), m_icon(new QSystemTrayIcon(this))
{
    connect(m_icon, &QSystemTrayIcon::activated, this, &NotificationIcon::activated);
}

bool SystemNotificationIcon::isAvailable() const
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void SystemNotificationIcon::add(const QIcon &icon, const QString &tip)
{
    if (!isAvailable())
        throw PlatformError(QStringLiteral("The desktop has no notification area."));
    if (icon.isNull())
        throw PlatformError(QStringLiteral("The notification-area icon has no picture."));
    m_icon->setIcon(icon);
    m_icon->setToolTip(tip);
    m_icon->show();
}

void SystemNotificationIcon::setMenu(QMenu *menu)
{
    m_icon->setContextMenu(menu);
}

void SystemNotificationIcon::showMessage(const QString &title, const QString &text)
{
    if (m_icon->isVisible())
        m_icon->showMessage(title, text, QSystemTrayIcon::Warning);
}

void SystemNotificationIcon::remove()
{
    m_icon->hide();
}

bool SystemNotificationIcon::isAdded() const
{
    return m_icon->isVisible();
}

} // namespace qvpvr
