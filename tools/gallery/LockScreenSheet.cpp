// The lock screen in its three states: creating a vault, unlocking one, and unlocking one whose
// file could not be opened, with its backup copy offered.
#include "Gallery.h"

#include "lockscreen/LockScreen.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

namespace {

constexpr int Margin = 16;
constexpr int Gap = 24;
constexpr int SheetTop = 72;
constexpr int NoteHeight = 26;
constexpr int ScreenWidth = 480;
constexpr int ScreenHeight = 600;

// Each screen is as large as the card needs at the screen's dots per inch.
void PasteScreen(QImage& sheet, TLockScreen& screen, int x, const QString& note)
{
    screen.resize(Scale(ScreenWidth), Scale(ScreenHeight));
    QApplication::processEvents();
    SheetText(sheet, QRect(x, SheetTop - NoteHeight, Scale(ScreenWidth), 20), note, 9, false, Palette.TextMuted);
    PasteWidget(sheet, screen, x, SheetTop);
}

QImage RenderLockScreens(const TGalleryContext& context)
{
    QImage sheet =
        NewSheet(context, 2 * Margin + 3 * Scale(ScreenWidth) + 2 * Gap, SheetTop + Scale(ScreenHeight) + Margin);
    DrawSheetTitle(sheet, QStringLiteral("Lock screen"), context);

    TLockScreen create;
    create.SetVaultFile(QStringLiteral("/home/alex/.local/share/Keyhollow/vault.khw"));
    PasteScreen(sheet, create, Margin, QStringLiteral("Create mode"));

    // Unlock mode needs a file that exists; one with a backup copy beside it for the third state.
    QTemporaryDir folder;
    const QString vault = folder.filePath(QStringLiteral("vault.khw"));
    for (const QString& name : {vault, vault + QStringLiteral(".bak")}) {
        QFile file(name);
        if (file.open(QIODevice::WriteOnly)) {
            file.write("not a vault");
        }
    }
    TLockScreen unlock;
    unlock.SetVaultFile(vault);
    PasteScreen(sheet, unlock, Margin + Scale(ScreenWidth) + Gap, QStringLiteral("Unlock mode"));

    TLockScreen damaged;
    damaged.SetVaultFile(vault);
    damaged.OnSubmit = [](TLockScreen& sender, const QString&, const TSecretString&, bool) {
        sender.SetBusy(false);
        sender.ShowError(QStringLiteral("This file is not a Keyhollow file."));
    };
    damaged.PasswordBox()->SetText(QStringLiteral("typed password"));
    damaged.Submit();
    PasteScreen(sheet, damaged, Margin + 2 * (Scale(ScreenWidth) + Gap),
                QStringLiteral("The file could not be opened; its backup copy exists"));
    return sheet;
}

}  // namespace

KEYHOLLOW_GALLERY_PAGE("lock-screen", RenderLockScreens);
