// PreferencesDlg: the dialog that shows and changes the preferences (dialogs/Preferences.h).
#pragma once

#include "dialogs/Preferences.h"
#include "dialogs/ThemedDialogs.h"

class TPreferencesDialog : public TThemedDialog {
    Q_OBJECT

public:
    // Shows `preferences`. Without a system tray the tray switch is off and disabled, and a line
    // below it says why.
    TPreferencesDialog(QWidget* owner, const TPreferences& preferences, bool trayAvailable);

    // What the controls show now.
    TPreferences Values() const;

    TToggleSwitch* ScreenLockSwitch() const { return screenLock_; }
    TToggleSwitch* MinimiseSwitch() const { return minimise_; }
    TSlider* IdleSlider() const { return idle_; }
    TTextLabel* IdleText() const { return idleText_; }
    TSlider* ClipboardSlider() const { return clipboard_; }
    TTextLabel* ClipboardText() const { return clipboardText_; }
    TToggleSwitch* TraySwitch() const { return tray_; }
    TTextLabel* TrayNote() const { return trayNote_; }

private:
    void AddSection(const QString& caption, int y);
    TToggleSwitch* AddSwitch(const char* name, const QString& caption, int y, bool checked);
    // A slider at `y` and the text of its value at the right end of the caption row above it.
    TSlider* AddSlider(const char* name, int captionY, int y, int min, int max, int position, TTextLabel*& valueText);
    void ShowValues();

    bool trayAvailable_;
    TToggleSwitch* screenLock_ = nullptr;
    TToggleSwitch* minimise_ = nullptr;
    TSlider* idle_ = nullptr;
    TTextLabel* idleText_ = nullptr;
    TSlider* clipboard_ = nullptr;
    TTextLabel* clipboardText_ = nullptr;
    TToggleSwitch* tray_ = nullptr;
    TTextLabel* trayNote_ = nullptr;
};

// "Preferences": true when saved, `preferences` then holds the chosen values; on cancel it is
// left as it was.
bool ShowPreferencesDialog(QWidget* owner, TPreferences& preferences, bool trayAvailable);
