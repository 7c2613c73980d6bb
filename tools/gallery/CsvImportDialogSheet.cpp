// The import dialog for other apps' CSV exports: a recognised layout with entries the vault
// already holds, an unknown layout with its columns chosen by hand, and a file that cannot be read.
#include "ControlSheetSupport.h"
#include "Gallery.h"

#include "dialogs/CsvImportDlg.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QPainter>
#include <QTemporaryDir>

#include <memory>
#include <tuple>

namespace {

constexpr int Margin = 16;
constexpr int Gap = 24;
constexpr int NoteHeight = 26;
constexpr int DialogWidth = 640;
constexpr int DialogTop = 72;
// Two dialogs side by side: 2 * 16 + 2 * 640 + 24 = 1336.
constexpr int SheetWidth = 2 * Margin + 2 * DialogWidth + Gap;
constexpr int SheetHeight = 1020;

// Made-up logins; nothing here is anybody's password.
const char* const KeePassXcFile =
    "\"Group\",\"Title\",\"Username\",\"Password\",\"URL\",\"Notes\",\"TOTP\",\"Icon\",\"Last "
    "Modified\",\"Created\"\r\n"
    "\"Root/Work\",\"Mail\",\"alex@example.org\",\"pw-mail-1\",\"https://mail.example.org\",\"\",\"\",\"0\","
    "\"2026-11-02T10:00:00\",\"\"\r\n"
    "\"Root/Work\",\"Git server\",\"alex\",\"pw-git-2\",\"https://git.example.org/login\",\"\",\"\",\"0\",\"\",\"\"\r\n"
    "\"Root/Home\",\"Bank of Examples\",\"12345678\",\"pw-bank-3\",\"https://bank.example.com\",\"\",\"\",\"0\",\"\","
    "\"\"\r\n"
    "\"Root\",\"Router\",\"admin\",\"pw-router-4\",\"http://192.168.1.1\",\"\",\"\",\"0\",\"\",\"\"\r\n"
    "\"Root/Shopping\",\"A shop with a rather long name for the title column\",\"alex.long.name@example.org\","
    "\"pw-shop-5\",\"https://www.shop-with-a-long-address.example.com/account\",\"\",\"\",\"0\",\"\",\"\"\r\n"
    "\"Root/Home\",\"Energy supplier\",\"alex\",\"pw-energy-6\",\"https://energy.example.net\",\"\",\"\",\"0\",\"\","
    "\"\"\r\n"
    "\"Root/Work\",\"Time sheets\",\"alex\",\"pw-time-7\",\"https://time.example.org\",\"\",\"\",\"0\",\"\",\"\"\r\n";

// Unquoted, with LF line ends and column names of its own, so the columns have to be picked. The
// last record has no folder and no comment, which also covers empty fields.
const char* const UnknownFile = "Site,Login,Secret,Folder,Comment\n"
                                "Mail,alex@example.org,pw-mail-1,Work,\n"
                                "Forum,alex_w,pw-forum-2,Hobbies,old account\n"
                                "Library,C-20931,pw-library-3,,\n";

const char* const ExportWarning =
    "The file will hold all 12 entries of your vault, every password unencrypted. Anyone who can read the file can "
    "read them all. Delete it as soon as you are done.";

QString WriteFile(const QTemporaryDir& folder, const char* name, const QByteArray& bytes)
{
    // The QFile closes as it goes out of scope, so the bytes are on disk before a dialog opens the
    // path.
    const QString path = folder.filePath(QLatin1String(name));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(bytes);
    }
    return path;
}

QImage RenderCsvImportDialog(const TGalleryContext& context)
{
    QImage sheet = NewSheet(context, SheetWidth, SheetHeight);
    DrawSheetTitle(sheet, QStringLiteral("Import from another app"), context);

    // Deletes the folder with all the files in it when the function returns. It is declared before
    // the vault and so outlives it.
    QTemporaryDir folder;
    const QString known = WriteFile(folder, "keepassxc-export.csv", KeePassXcFile);
    const QString unknown = WriteFile(folder, "passwords from my old notebook app.csv", UnknownFile);
    // The quote before Mail is never closed, so the record runs on to the end of the file.
    const QString broken = WriteFile(folder, "broken.csv", "Title,Password\n\"Mail,pw\n");

    // A vault that already holds two of the KeePassXC file's entries.
    TVault vault;
    // Set before CreateNew, so that it counts for the key of the new vault. The work of deriving a
    // key grows with the count, and this vault lasts only for one page.
    vault.SetNewKeyIterations(MinIterations);
    vault.CreateNew(folder.filePath(QStringLiteral("vault.khw")).toStdString(), "gallery password");
    // All four values repeat the first and fourth records of KeePassXcFile. If one side is edited
    // alone, the note's "2 already in the vault" may no longer hold.
    for (const auto& [title, user, password, url] :
         {std::tuple{"Mail", "alex@example.org", "pw-mail-1", "https://mail.example.org"},
          std::tuple{"Router", "admin", "pw-router-4", "http://192.168.1.1"}}) {
        auto entry = std::make_unique<TVaultEntry>();
        entry->Title = title;
        entry->Username = user;
        entry->Password = password;
        entry->Url = url;
        // The vault takes over the entry; the pointer is empty afterwards.
        vault.AddEntry(std::move(entry));
    }

    int leftBottom = DialogTop;
    {
        TCsvImportDialog dialog(nullptr, known, vault);
        PasteDialog(sheet, dialog, Margin, DialogTop,
                    QStringLiteral("Recognised: 7 entries, 2 already in the vault; the Import button focused"));
        // Taken while the dialog still exists. The third dialog goes below the first by its real
        // height: with a height of 600 the bottom is 672 and the next dialog starts at 672 + 24 +
        // 26 = 722.
        leftBottom = DialogTop + dialog.height();
    }
    {
        TCsvImportDialog dialog(nullptr, unknown, vault);
        // Columns count from 0 in the file's header: Site, Login, Secret, Folder. Comment, column
        // 4, stays unassigned, so the Notes picker is still open to choose.
        dialog.SetColumn(TImportField::ifTitle, 0);
        dialog.SetColumn(TImportField::ifUsername, 1);
        dialog.SetColumn(TImportField::ifPassword, 2);
        dialog.SetColumn(TImportField::ifCategory, 3);
        // PasteDialog gets no focus argument below and asks the dialog for its focus widget, which
        // is how this choice reaches it.
        dialog.ColumnPicker(TImportField::ifTitle)->setFocus();
        PasteDialog(sheet, dialog, Margin + DialogWidth + Gap, DialogTop,
                    QStringLiteral("Unknown layout: four columns chosen, Notes not yet"));

        // The menu of the Notes picker, a window of its own.
        TChoiceButton* notes = dialog.ColumnPicker(TImportField::ifNotes);
        // PasteDialog has hidden the dialog again, and the menu opens from a picker inside it.
        dialog.show();
        notes->ShowMenu();
        for (int i = 0; i < 5; ++i) {
            QApplication::processEvents();
        }
        // Without a menu the page simply lacks this part. The passes above let the menu take its
        // final size, which the position depends on.
        if (QMenu* menu = notes->Menu(); menu != nullptr) {
            // Aligned to the right margin, so the menu grows to the left from 1336 - 16 = 1320.
            // The export warning shares this row and ends at 680 + 420 = 1100, which leaves the
            // menu at most 220.
            const int x = SheetWidth - Margin - menu->width();
            // Counts on a dialog of at most 640 above it, unlike the left column, which uses the
            // measured height: 72 + 640 + 24 + 26 = 762.
            const int y = DialogTop + 640 + Gap + NoteHeight;
            SheetText(sheet, QRect(x, y - NoteHeight, menu->width(), 20), QStringLiteral("A picker's menu"), 9, false,
                      Palette.TextMuted);
            PasteWidget(sheet, *menu, x, y);
            menu->hide();
        }
        dialog.hide();
    }
    {
        TCsvImportDialog dialog(nullptr, broken, vault);
        PasteDialog(sheet, dialog, Margin, leftBottom + Gap + NoteHeight,
                    QStringLiteral("A file that cannot be read: its message, nothing to import"));
    }
    {
        // The export's warning, as the settings menu's "Export to CSV…" shows it (a confirmation).
        TThemedDialog confirm(nullptr, QStringLiteral("Export passwords unencrypted?"), 420, 190);
        // Text starts 24 from the left edge and is 372 wide, which leaves 24 on the right of the
        // 420.
        confirm.AddText(QStringLiteral("Export passwords unencrypted?"), 24, 22, 372, 30, 13, true, prText, false);
        confirm.AddText(QString::fromUtf8(ExportWarning), 24, 58, 372, 56, 10, false, prTextMuted, true);
        confirm.AddButtons(QStringLiteral("Export"), bkDanger, nullptr, true);
        const int x = Margin + DialogWidth + Gap;
        const int y = DialogTop + 640 + Gap + NoteHeight;
        confirm.show();
        // No wait for activation as in PasteDialog, since no focus is set for this picture.
        QApplication::processEvents();
        SheetText(sheet, QRect(x, y - NoteHeight, DialogWidth, 20),
                  QStringLiteral("Export to CSV: the warning before the file is chosen"), 9, false, Palette.TextMuted);
        PasteWidget(sheet, confirm, x, y);
        QPainter painter(&sheet);
        painter.setPen(ToQColor(Palette.Border));
        painter.drawRect(QRectF(x - 0.5, y - 0.5, confirm.width() + 1.0, confirm.height() + 1.0));
        painter.end();
        confirm.hide();
    }
    // Closed after the dialogs built on it are gone and while the folder with its file still
    // exists.
    vault.Close();
    return sheet;
}

}  // namespace

KEYHOLLOW_GALLERY_PAGE("csv-import-dialog", RenderCsvImportDialog);
