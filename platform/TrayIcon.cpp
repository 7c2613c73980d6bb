/*
 * Turns tray menu picks and icon clicks into three optional callbacks. Each handler is looked up
 * when its action fires, so it may be set or replaced after construction, and an unset one is
 * skipped. The icon is released as a child of this object, the menu by the destructor.
 */
#include "platform/TrayIcon.h"

#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>

bool TTrayIcon::Available()
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

TTrayIcon::TTrayIcon(const QIcon& icon, const QString& toolTip, QObject* parent)
    : QObject(parent), icon_(new QSystemTrayIcon(icon, this)), menu_(new QMenu())
{
    icon_->setToolTip(toolTip);
    const auto call = [](const std::function<void()>& handler) {
        if (handler) {
            handler();
        }
    };
    menu_->addAction("Show", this, [this, call] { call(OnShow); });
    menu_->addAction("Lock", this, [this, call] { call(OnLock); });
    menu_->addSeparator();
    menu_->addAction("Quit", this, [this, call] { call(OnQuit); });
    icon_->setContextMenu(menu_);
    connect(icon_, &QSystemTrayIcon::activated, this, [this, call](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) {
            call(OnShow);
        }
    });
}

TTrayIcon::~TTrayIcon()
{
    // The menu has no parent widget (a tray menu is a window of its own).
    delete menu_;
}

void TTrayIcon::SetVisible(bool visible)
{
    icon_->setVisible(visible);
}

bool TTrayIcon::Visible() const
{
    return icon_->isVisible();
}

void TTrayIcon::SetLockEnabled(bool enabled)
{
    // Index 1 follows the order in which the constructor adds actions: Show 0, Lock 1, separator
    // 2, Quit 3.
    menu_->actions().at(1)->setEnabled(enabled);
}
