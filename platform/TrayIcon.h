// TTrayIcon: the program's icon in the desktop's system tray, with its menu: Show, Lock, Quit.
// A click on the icon shows the window as "Show" does.
#pragma once

#include <QObject>

#include <functional>

class QIcon;
class QMenu;
class QSystemTrayIcon;

class TTrayIcon : public QObject {
    Q_OBJECT

public:
    // Whether the desktop has a system tray to show an icon in.
    static bool Available();

    // Hidden until SetVisible(true).
    TTrayIcon(const QIcon& icon, const QString& toolTip, QObject* parent = nullptr);
    ~TTrayIcon() override;

    std::function<void()> OnShow;
    std::function<void()> OnLock;
    std::function<void()> OnQuit;

    void SetVisible(bool visible);
    bool Visible() const;
    // The menu's "Lock" is enabled only while there is something to lock.
    void SetLockEnabled(bool enabled);
    QMenu* Menu() const { return menu_; }

private:
    QSystemTrayIcon* icon_;
    QMenu* menu_;
};
