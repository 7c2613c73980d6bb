// The import dialog in its two modes: as it opens (merge, focus on the empty password) and in
// replace-all mode over a vault with entries, after a wrong password.
#include "Gallery.h"

#include "dialogs/BackupDlg.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPainter>

namespace {

constexpr int Margin = 16;
constexpr int Gap = 24;
constexpr int DialogWidth = 480;
constexpr int DialogHeight = 410;
constexpr int DialogTop = 72;
constexpr int SheetWidth = 2 * Margin + 2 * DialogWidth + Gap;
constexpr int SheetHeight = DialogTop + DialogHeight + Margin;

const QString BackupFile = QStringLiteral("/home/alex/Backups/Keyhollow-backup-2026-12-16.khw");
// A path long enough to take the file line's second line.
const QString LongBackupFile =
    QStringLiteral("/media/alex/USB backup drive/Keyhollow backups/2026/December/Keyhollow-backup-2026-12-16.khw");

// Shows the dialog off-screen (not modally) until it is active, so that the focused control
// paints its focus ring, then renders it onto the sheet with a thin outline for its edge.
void PasteDialog(QImage& sheet, TImportDialog& dialog, int x, const QString& note)
{
    dialog.show();
    dialog.activateWindow();
    QElapsedTimer timer;
    timer.start();
    while (!dialog.isActiveWindow() && timer.elapsed() < 2000) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    dialog.PasswordInput()->Edit()->setFocus();
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
    }

    SheetText(sheet, QRect(x, DialogTop - 26, DialogWidth, 20), note, 9, false, Palette.TextMuted);
    PasteWidget(sheet, dialog, x, DialogTop);
    QPainter painter(&sheet);
    painter.setPen(ToQColor(Palette.Border));
    painter.drawRect(QRectF(x - 0.5, DialogTop - 0.5, DialogWidth + 1.0, DialogHeight + 1.0));
    painter.end();
    dialog.hide();
}

QImage RenderImportDialog(const TGalleryContext& context)
{
    QImage sheet = NewSheet(context, SheetWidth, SheetHeight);
    DrawSheetTitle(sheet, QStringLiteral("Import dialog"), context);

    {
        TImportDialog merge(nullptr, BackupFile, 12);
        PasteDialog(sheet, merge, Margin, QStringLiteral("Merge: as it opens, the password focused"));
    }
    {
        TImportDialog replace(nullptr, LongBackupFile, 12);
        replace.SetReplaceAll(true);
        replace.PasswordInput()->SetText(QStringLiteral("not the password"));
        replace.ErrorText()->SetCaption(QStringLiteral("Wrong password for this backup, or the file is damaged."));
        PasteDialog(sheet, replace, Margin + DialogWidth + Gap,
                    QStringLiteral("Replace all over 12 entries, after a wrong password; a long path"));
    }
    return sheet;
}

}  // namespace

KEYHOLLOW_GALLERY_PAGE("import-dialog", RenderImportDialog);
