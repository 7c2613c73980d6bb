// The preferences dialog: as it first opens (the defaults, with a system tray), and with values
// changed on a desktop without a tray.
#include "Gallery.h"

#include "dialogs/PreferencesDlg.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>

namespace {

constexpr int Margin = 16;
constexpr int Gap = 24;
constexpr int NoteHeight = 26;
constexpr int DialogTop = 72;

// Shows the dialog off-screen (not modally) until it is active, so that the focused control
// paints its focus ring, then renders it onto the sheet with a thin outline for its edge.
void PasteDialog(QImage& sheet, TPreferencesDialog& dialog, int x, int y, const QString& note)
{
    QWidget* focused = dialog.focusWidget();
    dialog.show();
    dialog.activateWindow();
    QElapsedTimer timer;
    timer.start();
    while (!dialog.isActiveWindow() && timer.elapsed() < 2000) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    if (focused != nullptr) {
        focused->setFocus();
    }
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
    }
    SheetText(sheet, QRect(x, y - NoteHeight, dialog.width(), 20), note, 9, false, Palette.TextMuted);
    PasteWidget(sheet, dialog, x, y);
    QPainter painter(&sheet);
    painter.setPen(ToQColor(Palette.Border));
    painter.drawRect(QRectF(x - 0.5, y - 0.5, dialog.width() + 1.0, dialog.height() + 1.0));
    painter.end();
    dialog.hide();
}

QImage RenderPreferencesDialog(const TGalleryContext& context)
{
    const TPreferences defaults;
    TPreferences changed;
    changed.LockOnMinimise = false;
    changed.IdleMinutes = 1;
    changed.ClipboardSeconds = 120;
    changed.TrayIcon = true;

    TPreferencesDialog first(nullptr, defaults, true);
    QImage sheet = NewSheet(context, 2 * Margin + 2 * first.width() + Gap, DialogTop + first.height() + Margin);
    DrawSheetTitle(sheet, QStringLiteral("Preferences"), context);
    PasteDialog(sheet, first, Margin, DialogTop,
                QStringLiteral("The defaults, with a system tray; the first switch focused"));

    TPreferencesDialog second(nullptr, changed, false);
    second.ClipboardSlider()->setFocus();
    PasteDialog(sheet, second, Margin + first.width() + Gap, DialogTop,
                QStringLiteral("Changed, at the ends of the ranges; no system tray"));
    return sheet;
}

}  // namespace

KEYHOLLOW_GALLERY_PAGE("preferences-dialog", RenderPreferencesDialog);
