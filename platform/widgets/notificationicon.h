#pragma once
// The program's icon in the desktop's notification area. The main window talks to this interface,
// so that a test can stand in an icon of its own and report clicks on it; SystemNotificationIcon
// is the real one, over QSystemTrayIcon (XEmbed trays and StatusNotifierItem hosts alike).
#include <QObject>
#include <QSystemTrayIcon>

class QIcon;
class QMenu;

namespace qvpvr {

class NotificationIcon : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    // Whether the desktop has a notification area; many Linux desktops have none.
    virtual bool isAvailable() const = 0;
    // Puts the icon with its tip into the notification area; throws PlatformError when it cannot.
    virtual void add(const QIcon &icon, const QString &tip) = 0;
    // The menu the notification area offers on a right click; nullptr for none.
    virtual void setMenu(QMenu *menu) = 0;
    virtual void remove() = 0;
    virtual bool isAdded() const = 0;
    // A message from the icon: a balloon of an XEmbed tray, a notification of a StatusNotifierItem
    // host. Nothing when the icon is not added.
    virtual void showMessage(const QString &title, const QString &text) = 0;

Q_SIGNALS:
    // A click on the icon; QSystemTrayIcon::Context is the right button.
    void activated(QSystemTrayIcon::ActivationReason reason);
};

class SystemNotificationIcon : public NotificationIcon
{
    Q_OBJECT
public:
    explicit SystemNotificationIcon(QObject *parent = nullptr);
    bool isAvailable() const override;
    void add(const QIcon &icon, const QString &tip) override;
    void setMenu(QMenu *menu) override;
    void remove() override;
    bool isAdded() const override;
    void showMessage(const QString &title, const QString &text) override;

private:
    QSystemTrayIcon *m_icon;
};

} // namespace qvpvr
