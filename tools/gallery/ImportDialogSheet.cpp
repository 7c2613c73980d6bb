// The import dialog in its two modes: as it opens (merge, focus on the empty password) and in
// replace-all mode over a vault with entries, after a wrong password.
#include "ControlSheetSupport.h"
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

QImage RenderImportDialog(const TGalleryContext& context)
{
    QImage sheet = NewSheet(context, SheetWidth, SheetHeight);
    DrawSheetTitle(sheet, QStringLiteral("Import dialog"), context);

    {
        TImportDialog merge(nullptr, BackupFile, 12);
        PasteDialog(sheet, merge, Margin, DialogTop, QStringLiteral("Merge: as it opens, the password focused"),
                    merge.PasswordInput()->Edit());
    }
    {
        TImportDialog replace(nullptr, LongBackupFile, 12);
        replace.SetReplaceAll(true);
        replace.PasswordInput()->SetText(QStringLiteral("not the password"));
        replace.ErrorText()->SetCaption(QStringLiteral("Wrong password for this backup, or the file is damaged."));
        PasteDialog(sheet, replace, Margin + DialogWidth + Gap, DialogTop,
                    QStringLiteral("Replace all over 12 entries, after a wrong password; a long path"),
                    replace.PasswordInput()->Edit());
    }
    return sheet;
}

}  // namespace

KEYHOLLOW_GALLERY_PAGE("import-dialog", RenderImportDialog);
