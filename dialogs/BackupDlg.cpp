// The import dialog: unlocks a backup file into a vault of its own.
#include "dialogs/BackupDlg.h"

#include "theme/BusyCursor.h"

#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>

#include <exception>
#include <string>

namespace {

// Design measures (96 dpi), passed through Scale where used.
constexpr int ClientWidth = 480;
constexpr int ClientHeight = 410;
constexpr int ContentLeft = 24;
// Leaves the same margin on both sides: 24 + 432 + 24 = 480, the client width.
constexpr int ContentWidth = 432;
constexpr int SectionLeft = 26;
constexpr int ModeButtonWidth = 211;
constexpr int ModeButtonHeight = 40;
// The two mode buttons fill the content width with a gap of 10: the left one ends at 24 + 211 =
// 235, the right one runs from 245 to 456, which is also 24 + 432.
constexpr int ReplaceButtonLeft = 245;

const char* const MergeExplanation =
    "Adds the backup's entries to your vault. Entries that are exactly the same are skipped.";
const char* const ReplaceExplanation =
    "Removes the %1 entries in your vault and puts the backup's entries in their place.";
const char* const EmptyPasswordMessage = "Enter the master password of the backup.";
const char* const WrongPasswordMessage = "Wrong password for this backup, or the file is damaged.";

// The hourglass for as long as the key derivation blocks the window; restored on every path out.

}  // namespace

TImportDialog::TImportDialog(QWidget* owner, const QString& backupFileName, std::int32_t currentCount)
    : TThemedDialog(owner, QStringLiteral("Import from backup"), ClientWidth, ClientHeight),
      backupFileName_(backupFileName), currentCount_(currentCount)
{
    AddText(QStringLiteral("Import from backup"), ContentLeft, 22, ContentWidth, 30, 13, true, prText, false);
    AddText(backupFileName_, ContentLeft, 54, ContentWidth, 36, 9, false, prTextMuted, true)
        ->setObjectName(QStringLiteral("file"));

    AddText(QStringLiteral("MASTER PASSWORD OF THE BACKUP"), SectionLeft, 98, ContentWidth, 20, 8, true, prTextMuted,
            false);
    passwordInput_ = new TInputFrame(this, glKey, true, false);
    passwordInput_->setObjectName(QStringLiteral("password"));
    passwordInput_->setGeometry(Scale(ContentLeft), Scale(120), Scale(ContentWidth), Scale(44));
    passwordInput_->Edit()->setPlaceholderText(QStringLiteral("Password used when the backup was made"));
    // Any edit removes the message about the previous attempt. The handler uses errorText_, which
    // is created further down, so the constructor must not put text into the field before then.
    QObject::connect(passwordInput_->Edit(), &QLineEdit::textChanged, this,
                     [this] { errorText_->SetCaption(QString()); });

    AddText(QStringLiteral("HOW TO IMPORT"), SectionLeft, 180, ContentWidth, 20, 8, true, prTextMuted, false);
    mergeButton_ = new TModernButton(this);
    mergeButton_->setObjectName(QStringLiteral("merge"));
    mergeButton_->SetGlyph(glPlus);
    mergeButton_->SetCaption(QStringLiteral("Merge"));
    mergeButton_->setGeometry(Scale(ContentLeft), Scale(202), Scale(ModeButtonWidth), Scale(ModeButtonHeight));
    mergeButton_->OnClick = [this] { SetReplaceAll(false); };

    replaceButton_ = new TModernButton(this);
    replaceButton_->setObjectName(QStringLiteral("replace"));
    replaceButton_->SetGlyph(glRefresh);
    replaceButton_->SetCaption(QStringLiteral("Replace all"));
    replaceButton_->setGeometry(Scale(ReplaceButtonLeft), Scale(202), Scale(ModeButtonWidth), Scale(ModeButtonHeight));
    replaceButton_->OnClick = [this] { SetReplaceAll(true); };

    modeText_ = AddText(QString(), ContentLeft, 252, ContentWidth, 40, 9, false, prTextMuted, true);
    modeText_->setObjectName(QStringLiteral("mode"));
    errorText_ = AddText(QString(), ContentLeft, 296, ContentWidth, 22, 9, false, prDanger, false);
    errorText_->setObjectName(QStringLiteral("error"));

    AddButtons(
        QStringLiteral("Import"), bkPrimary, [this] { Import(); }, true);
    PrimaryButton()->SetGlyph(glCheck);

    // Needs both mode buttons, modeText_ and the primary button, so it runs after AddButtons. It
    // also gives the mode label its first text.
    UpdateModeDisplay();
    passwordInput_->Edit()->setFocus();
}

TImportDialog::~TImportDialog()
{
    ClearPassword();
}

void TImportDialog::ClearPassword()
{
    passwordInput_->Clear();
}

void TImportDialog::SetReplaceAll(bool replaceAll)
{
    replaceAll_ = replaceAll;
    UpdateModeDisplay();
}

// Brings everything that depends on replaceAll_ into line with it: the chosen mode button is
// checked and drawn as a segment, the other as secondary, and the explanation and the Import
// button turn to the danger colours for a replacement.
void TImportDialog::UpdateModeDisplay()
{
    mergeButton_->SetKind(replaceAll_ ? bkSecondary : bkSegment);
    mergeButton_->SetChecked(!replaceAll_);
    replaceButton_->SetKind(replaceAll_ ? bkSegment : bkSecondary);
    replaceButton_->SetChecked(replaceAll_);

    // The colour is a plain field, so the update() below asks for the repaint that shows it.
    modeText_->ColorRole = replaceAll_ ? prDanger : prTextMuted;
    modeText_->SetCaption(replaceAll_ ? QString::fromUtf8(ReplaceExplanation).arg(currentCount_)
                                      : QString::fromUtf8(MergeExplanation));
    modeText_->update();

    PrimaryButton()->SetKind(replaceAll_ ? bkDanger : bkPrimary);
}

void TImportDialog::ShowError(const QString& message)
{
    errorText_->SetCaption(message);
}

// Runs on each press of Import. The dialog closes only when the backup has been unlocked and any
// replacement confirmed; every other path returns early with the dialog open and backupVault_ null
// or unchanged.
void TImportDialog::Import()
{
    if (passwordInput_->Edit()->text().isEmpty()) {
        ShowError(QString::fromUtf8(EmptyPasswordMessage));
        passwordInput_->FocusEditor();
        return;
    }

    // A failed attempt leaves no unlocked vault behind, and neither does a new one that fails.
    backupVault_.reset();
    // A copy of the secret in zeroing memory, needed only for Open and wiped below after success
    // and after a reported failure alike.
    TSecretString password = passwordInput_->SecretText();
    QString failure;
    {
        // The inner block ends the busy cursor before an error or the confirmation question is
        // shown.
        const TBusyCursor busy;
        // Opened through a local pointer and handed to backupVault_ only after Open has returned.
        // If Open throws, the half-opened vault is destroyed here and backupVault_ stays null,
        // which is how the code below recognises failure.
        auto vault = std::make_unique<TVault>();
        try {
            vault->Open(QFile::encodeName(backupFileName_).toStdString(), password);
            backupVault_ = std::move(vault);
        } catch (const EVaultAuthError&) {
            // An authentication failure gets this fixed text, which names both possible causes;
            // other exceptions show their own message.
            failure = QString::fromUtf8(WrongPasswordMessage);
        } catch (const std::exception& error) {
            // Damaged or foreign files and the file layer: their own messages, written for the user.
            failure = QString::fromUtf8(error.what());
        }
    }
    WipeString(password);

    if (backupVault_ == nullptr) {
        ShowError(failure);
        passwordInput_->FocusEditor();
        // The rejected password is selected so that typing replaces it. Selecting does not change
        // the text, so textChanged does not fire and the error stays visible.
        passwordInput_->Edit()->selectAll();
        return;
    }

    // Asked only after unlocking, because the question states the backup's own count: with 12
    // entries here and 30 in the backup it reads "All 12 entries ... by the 30 entries". An empty
    // vault has nothing to lose, so no question is asked.
    if (replaceAll_ && currentCount_ > 0) {
        const QString message = QStringLiteral("All %1 entries in your vault will be replaced by the %2 entries in "
                                               "this backup. This cannot be undone.")
                                    .arg(currentCount_)
                                    .arg(backupVault_->Count());
        if (!ShowConfirmDialog(this, QStringLiteral("Replace all entries?"), message, QStringLiteral("Replace all"),
                               true)) {
            // Declined: stay open; a second "Import" unlocks the backup anew.
            backupVault_.reset();
            return;
        }
    }
    Accept();
}

bool ShowImportDialog(QWidget* owner, const QString& backupFileName, std::int32_t currentCount,
                      std::unique_ptr<TVault>& backupVault, bool& replaceAll)
{
    // Both results are reset first, so a cancelled import leaves the caller with a null vault and
    // false, whatever was passed in.
    backupVault.reset();
    replaceAll = false;

    TImportDialog dialog(owner, backupFileName, currentCount);
    const bool accepted = dialog.exec() == mrOk && dialog.BackupVault() != nullptr;
    if (accepted) {
        // Ownership passes to the caller before the dialog goes out of scope; otherwise the
        // unlocked vault would be destroyed with it.
        backupVault = dialog.TakeBackupVault();
        replaceAll = dialog.ReplaceAll();
    }
    dialog.ClearPassword();
    // Any vault the dialog still holds is destroyed (and wiped) with it.
    return accepted;
}
