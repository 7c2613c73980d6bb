// TDesktopIntegration: the main window at home in the desktop session. It locks the vault when the
// session's screen locks or the machine goes to sleep, keeps the preferences (the dialog, and the
// "Lock when the screen locks" check item of the settings menu) and applies them, shows the tray
// icon that keeps the program running with its window closed, and brings the window to the front
// when another start hands over to this one.
#pragma once

#include "dialogs/Preferences.h"

#include <QObject>
#include <QString>

class QAction;
class TMainForm;
class TSessionWatch;
class TTrayIcon;
enum class TSessionEvent;

class TDesktopIntegration : public QObject {
    Q_OBJECT

public:
    // Adds its items to the window's settings menu, applies the stored preferences and watches
    // the session (on the user's buses).
    explicit TDesktopIntegration(TMainForm& form);
    ~TDesktopIntegration() override;

    // Another start's request: shows the window in front (also from the tray or minimised) and,
    // given a file, shows the lock screen on it. An open vault is locked first, as "Open or create
    // another vault..." does; while a dialog of the program is open the file waits for the user.
    // Returns the file the window offers now.
    QString Offer(const QString& file);

    // Shows the preferences dialog; saved values take effect at once and are written.
    void EditPreferences();
    // Takes effect at once and is written to settings.ini.
    void SetPreferences(const TPreferences& preferences);
    const TPreferences& Preferences() const;

    TSessionWatch* SessionWatch() const { return watch_; }
    TTrayIcon* TrayIcon() const { return tray_; }
    QAction* ScreenLockAction() const { return screenLockAction_; }
    QAction* PreferencesAction() const { return preferencesAction_; }

    // Test seam: whether the desktop has a system tray (the offscreen platform has none).
    static void SetTrayAvailableForTesting(int available);

protected:
    // Closing the window while the tray icon shows hides it there (and locks when minimising does).
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnSessionLeaving(TSessionEvent event);
    void Apply();
    void BringToFront();
    void CloseDialogs();

    TMainForm& form_;
    TSessionWatch* watch_ = nullptr;
    TTrayIcon* tray_ = nullptr;
    QAction* screenLockAction_ = nullptr;
    QAction* preferencesAction_ = nullptr;
};
