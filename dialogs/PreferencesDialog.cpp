// The preferences dialog.
#include "dialogs/PreferencesDlg.h"

#include <algorithm>

namespace {

// Design measures (96 dpi), passed through Scale where used.
constexpr int ClientWidth = 460;
// AddButtons places the button row from the bottom edge, at 540 - 24 - 40 = 476. The tray note,
// the lowest content, ends at 422 + 22 = 444, so a further row needs a larger height here.
constexpr int ClientHeight = 540;
constexpr int ContentLeft = 24;
constexpr int ContentWidth = 412;
constexpr int SectionHeight = 20;
constexpr int RowHeight = 26;
// The value text starts at 24 + 412 - 110 = 326 and ends at 436, level with the right end of the
// slider below it.
constexpr int ValueWidth = 110;
constexpr int SectionGap = 26;    // from a section caption to its first row
constexpr int SectionSpace = 48;  // from the last row of a section to the next caption

// Each top builds on the one before it, so changing one distance moves everything below. The
// section captions land at 84, 262 and 364.
constexpr int LockingTop = 84;
constexpr int ScreenLockTop = LockingTop + SectionGap;
constexpr int MinimiseTop = ScreenLockTop + 36;
constexpr int IdleCaptionTop = MinimiseTop + 40;
constexpr int IdleSliderTop = IdleCaptionTop + 28;
constexpr int ClipboardSectionTop = IdleSliderTop + SectionSpace;
constexpr int ClipboardTop = ClipboardSectionTop + SectionGap;
constexpr int ClipboardSliderTop = ClipboardTop + 28;
constexpr int WindowTop = ClipboardSliderTop + SectionSpace;
constexpr int TrayTop = WindowTop + SectionGap;
constexpr int TrayNoteTop = TrayTop + 32;

// The singular form is needed because the idle slider goes down to MinIdleMinutes, which is 1.
QString MinutesText(int minutes)
{
    return minutes == 1 ? QStringLiteral("1 minute") : QStringLiteral("%1 minutes").arg(minutes);
}

// Needs no singular form: the clipboard range starts at 10.
QString SecondsText(int seconds)
{
    return QStringLiteral("%1 seconds").arg(seconds);
}

}  // namespace

// Works on its own copy, so the caller's values stay as they were. An IdleMinutes of 0 becomes 1
// and 500 becomes 60; the switches pass through unchanged.
TPreferences Clamped(TPreferences preferences)
{
    preferences.IdleMinutes = std::clamp(preferences.IdleMinutes, MinIdleMinutes, MaxIdleMinutes);
    preferences.ClipboardSeconds = std::clamp(preferences.ClipboardSeconds, MinClipboardSeconds, MaxClipboardSeconds);
    return preferences;
}

TPreferencesDialog::TPreferencesDialog(QWidget* owner, const TPreferences& preferences, bool trayAvailable)
    : TThemedDialog(owner, QStringLiteral("Preferences"), ClientWidth, ClientHeight), trayAvailable_(trayAvailable)
{
    const TPreferences values = Clamped(preferences);
    AddText(QStringLiteral("Preferences"), ContentLeft, 22, ContentWidth, 30, 13, true, prText, false);
    AddText(QStringLiteral("When the vault locks by itself, and what the program keeps."), ContentLeft, 52,
            ContentWidth, 22, 9, false, prTextMuted, false);

    AddSection(QStringLiteral("LOCKING"), LockingTop);
    screenLock_ = AddSwitch("screenLock", QStringLiteral("Lock when the screen locks or the computer sleeps"),
                            ScreenLockTop, values.LockOnScreenLock);
    minimise_ = AddSwitch("minimise", QStringLiteral("Lock when minimised"), MinimiseTop, values.LockOnMinimise);
    AddText(QStringLiteral("Lock after this long without input"), ContentLeft + 2, IdleCaptionTop,
            ContentWidth - ValueWidth, RowHeight, 9, false, prText, false);
    // AddSlider fills idleText_ through its reference parameter; ShowValues relies on that
    // pointer.
    idle_ = AddSlider("idleMinutes", IdleCaptionTop, IdleSliderTop, MinIdleMinutes, MaxIdleMinutes, values.IdleMinutes,
                      idleText_);

    AddSection(QStringLiteral("CLIPBOARD"), ClipboardSectionTop);
    AddText(QStringLiteral("Clear a copied secret after"), ContentLeft + 2, ClipboardTop, ContentWidth - ValueWidth,
            RowHeight, 9, false, prText, false);
    clipboard_ = AddSlider("clipboardSeconds", ClipboardTop, ClipboardSliderTop, MinClipboardSeconds,
                           MaxClipboardSeconds, values.ClipboardSeconds, clipboardText_);

    AddSection(QStringLiteral("WINDOW"), WindowTop);
    // Without a tray the switch starts off even when the stored preference is on.
    tray_ =
        AddSwitch("tray", QStringLiteral("Show an icon in the system tray"), TrayTop, trayAvailable && values.TrayIcon);
    trayNote_ = AddText(trayAvailable ? QStringLiteral("Closing the window then keeps Keyhollow running in the tray.")
                                      : QStringLiteral("This desktop has no system tray."),
                        ContentLeft + 2, TrayNoteTop, ContentWidth, 22, 9, false, prTextMuted, false);
    trayNote_->setObjectName(QStringLiteral("trayNote"));
    tray_->setEnabled(trayAvailable);

    // The empty handler makes AddButtons give the button the result mrOk, which
    // ShowPreferencesDialog tests for.
    AddButtons(QStringLiteral("Save"), bkPrimary, TNotifyEvent(), true);
    // Gives both value texts their first content. It has to follow both AddSlider calls, because
    // it reads both sliders.
    ShowValues();
    screenLock_->setFocus();
}

void TPreferencesDialog::AddSection(const QString& caption, int y)
{
    AddText(caption, ContentLeft + 2, y, ContentWidth, SectionHeight, 8, true, prTextMuted, false);
}

TToggleSwitch* TPreferencesDialog::AddSwitch(const char* name, const QString& caption, int y, bool checked)
{
    auto* toggle = new TToggleSwitch(this);
    toggle->setObjectName(QLatin1String(name));
    toggle->setGeometry(ScaleRect(ContentLeft, y, ContentWidth, RowHeight));
    toggle->SetCaption(caption);
    toggle->SetChecked(checked);
    return toggle;
}

// Expects captionY to be the row of the caption that the caller has already placed; the value text
// shares that row.
TSlider* TPreferencesDialog::AddSlider(const char* name, int captionY, int y, int min, int max, int position,
                                       TTextLabel*& valueText)
{
    valueText = AddText(QString(), ContentLeft + ContentWidth - ValueWidth, captionY, ValueWidth, RowHeight, 9, true,
                        prText, false);
    valueText->setObjectName(QLatin1String(name) + QStringLiteral("Text"));
    valueText->AlignH = ahRight;
    auto* slider = new TSlider(this);
    slider->setObjectName(QLatin1String(name));
    slider->setGeometry(ScaleRect(ContentLeft, y, ContentWidth, RowHeight));
    // The range goes in before the position, so the slider already has its final limits when the
    // position arrives.
    slider->Min = min;
    slider->Max = max;
    slider->SetPosition(position);
    // Connected only after SetPosition: during the first AddSlider call idle_ and clipboard_ are
    // still null, and ShowValues would dereference them.
    slider->OnChange = [this] { ShowValues(); };
    return slider;
}

// Refreshes both texts whichever slider moved, so one handler serves both.
void TPreferencesDialog::ShowValues()
{
    idleText_->SetCaption(MinutesText(idle_->Position()));
    clipboardText_->SetCaption(SecondsText(clipboard_->Position()));
}

// Starts from the defaults and overwrites each field. A field added to TPreferences must be read
// here too, or saving would reset it to its default.
TPreferences TPreferencesDialog::Values() const
{
    TPreferences values;
    values.LockOnScreenLock = screenLock_->Checked();
    values.LockOnMinimise = minimise_->Checked();
    values.IdleMinutes = idle_->Position();
    values.ClipboardSeconds = clipboard_->Position();
    values.TrayIcon = trayAvailable_ && tray_->Checked();
    return values;
}

// The caller's preferences are written only after mrOk. Escape, the close box and Cancel give
// mrCancel and leave them untouched. True means saved, not changed: pressing Save without touching
// a control also returns true.
bool ShowPreferencesDialog(QWidget* owner, TPreferences& preferences, bool trayAvailable)
{
    TPreferencesDialog dialog(owner, preferences, trayAvailable);
    if (dialog.exec() != mrOk) {
        return false;
    }
    preferences = dialog.Values();
    return true;
}
