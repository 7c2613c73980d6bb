// The preferences dialog: as it first opens (the defaults, with a system tray), and with values
// changed on a desktop without a tray.
#include "ControlSheetSupport.h"
#include "Gallery.h"

#include "dialogs/PreferencesDlg.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>

namespace {

// Shows two preferences dialogs side by side, one built from default values and one from changed
// values. The first dialog is built before the sheet because its size sets the sheet's size and
// the second one's position.
constexpr int Margin = 16;
constexpr int Gap = 24;
constexpr int NoteHeight = 26;
constexpr int DialogTop = 72;

QImage RenderPreferencesDialog(const TGalleryContext& context)
{
    const TPreferences defaults;
    TPreferences changed;
    changed.LockOnMinimise = false;
    changed.IdleMinutes = 1;
    changed.ClipboardSeconds = 120;
    // Kept on although the second dialog is told there is no tray, so the sheet shows that
    // combination.
    changed.TrayIcon = true;

    TPreferencesDialog first(nullptr, defaults, true);
    QImage sheet = NewSheet(context, 2 * Margin + 2 * first.width() + Gap, DialogTop + first.height() + Margin);
    DrawSheetTitle(sheet, QStringLiteral("Preferences"), context);
    PasteDialog(sheet, first, Margin, DialogTop,
                QStringLiteral("The defaults, with a system tray; the first switch focused"));

    TPreferencesDialog second(nullptr, changed, false);
    // Focus is moved before pasting so that the picture is taken with the slider focused.
    second.ClipboardSlider()->setFocus();
    PasteDialog(sheet, second, Margin + first.width() + Gap, DialogTop,
                QStringLiteral("Changed, at the ends of the ranges; no system tray"));
    return sheet;
}

}  // namespace

KEYHOLLOW_GALLERY_PAGE("preferences-dialog", RenderPreferencesDialog);
