// The import dialog, driven as a user would: the layout, the two modes, the password checks, the
// messages of failed unlocks, the replace confirmation, and what the caller gets back.
#include "DialogTestSupport.h"

#include "dialogs/BackupDlg.h"

#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <string>
#include <vector>

namespace {

// Test data, not real secrets.
constexpr std::string_view BackupPassword = "backup pass 1";
// Types the same characters as BackupPassword, but as a QString, because the vault calls take a
// string view while the typing helpers take Qt text. Both must stay equal, or every test that
// unlocks a backup gets the wrong-password message.
const QString TypedBackupPassword = QStringLiteral("backup pass 1");
// Differs from the right password only in its last character.
const QString TypedWrongPassword = QStringLiteral("backup pass 2");

const QString MergeExplanation =
    QStringLiteral("Adds the backup's entries to your vault. Entries that are exactly the same are skipped.");
const QString WrongPasswordMessage = QStringLiteral("Wrong password for this backup, or the file is damaged.");
const QString EmptyPasswordMessage = QStringLiteral("Enter the master password of the backup.");

// Gives each test its own temporary folder on top of the base fixture, so backups with the same
// name in different tests never meet.
class ImportDialog : public DialogTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up before anything of this class. A failed folder check is fatal
        // in SetUp, so the test body is then not run.
        DialogTest::SetUp();
        ASSERT_TRUE(folder_.isValid());
    }

    void TearDown() override
    {
        // The hourglass never outlives an unlock attempt.
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        // The base goes down last, in the reverse order of SetUp.
        DialogTest::TearDown();
    }

    // Only joins the folder and the name and creates nothing, so a test can use the result as the
    // path of a file that does not exist.
    QString Path(const char* name) const { return folder_.filePath(QLatin1String(name)); }

    // A backup holding entries with these titles, sealed with BackupPassword at the lowest
    // iteration count a file may carry.
    QString MakeBackup(const char* name, const std::vector<std::string>& titles) const
    {
        const QString path = Path(name);
        TVault vault;
        // Has to come before CreateNew, which makes the new file with this count. The low count
        // keeps each unlock in these tests short.
        vault.SetNewKeyIterations(MinIterations);
        vault.CreateNew(path.toStdString(), BackupPassword);
        for (const std::string& title : titles) {
            auto entry = std::make_unique<TVaultEntry>();
            entry->Title = title;
            // Username and password are derived from the title, so a test can foretell them:
            // "Bank" gets "password of Bank".
            entry->Username = "user of " + title;
            entry->Password = "password of " + title;
            vault.AddEntry(std::move(entry));
        }
        // Saved after the last entry is added. The vault object ends with this function, so the
        // dialog has only the file on disk to read from.
        vault.Save();
        return path;
    }

    static QByteArray ReadFile(const QString& path)
    {
        // A failed open is recorded with EXPECT, since the fatal ASSERT macros need a function
        // that returns void. The result is then empty, which the size check in the calling test
        // catches.
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }

    static void WriteFile(const QString& path, const QByteArray& bytes)
    {
        // The QFile closes when the function returns, so the bytes are flushed before a dialog
        // opens the same path.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

private:
    // Deletes the folder and the files in it when the fixture is destroyed.
    QTemporaryDir folder_;
};

// Gives access to the import dialog's own accessors from the base reference a handler receives.
// Both references mean the same object, so handlers use them side by side.
TImportDialog& AsImport(TThemedDialog& shown)
{
    auto* dialog = qobject_cast<TImportDialog*>(&shown);
    EXPECT_NE(dialog, nullptr);
    return *dialog;
}

// Types the text into the password box in place of what it holds.
void TypePassword(TImportDialog& dialog, const QString& text)
{
    QLineEdit* edit = dialog.PasswordInput()->Edit();
    // TypeText is given the dialog rather than the box, so the box must hold the focus before the
    // keys are sent.
    FocusOn(*edit);
    // Typing over a selection replaces it; without this the new text would be added to what an
    // earlier attempt left in the box.
    edit->selectAll();
    TypeText(dialog, text);
}

// Records whether the password box was left empty; the flag outlives the dialog.
void WatchPasswordBox(TImportDialog& dialog, bool& leftEmpty)
{
    QLineEdit* edit = dialog.PasswordInput()->Edit();
    // Sets the starting value by hand, because textChanged reports only later changes.
    leftEmpty = edit->text().isEmpty();
    // The flag is captured by reference, so callers declare it before they show the dialog and
    // read it after the dialog has closed. It then tells whether the last change of the text had
    // emptied the box. The box is also the context object, so the connection ends with it.
    QObject::connect(edit, &QLineEdit::textChanged, edit,
                     [&leftEmpty](const QString& text) { leftEmpty = text.isEmpty(); });
}

// Copies the titles in vault order, so comparing the result also checks that the order of the
// entries survived saving and unlocking.
std::vector<std::string> Titles(const TVault& vault)
{
    std::vector<std::string> titles;
    for (std::int32_t i = 0; i < vault.Count(); ++i) {
        titles.emplace_back(vault.Entries(i).Title.data(), vault.Entries(i).Title.size());
    }
    return titles;
}

TEST_F(ImportDialog, OpensInMergeModeWithTheFocusOnThePassword)
{
    // This file is never created, so the test also shows that the dialog opens and displays the
    // path without needing the file.
    const QString file = Path("Keyhollow-backup-2026-12-16.khw");
    // The handler is registered before ShowImportDialog is called, because that call returns only
    // once the dialog has closed. The handler runs in between and has to close the dialog itself.
    OnNextDialog([&](TThemedDialog& shown) {
        TImportDialog& dialog = AsImport(shown);
        EXPECT_EQ(shown.windowTitle(), QStringLiteral("Import from backup"));
        EXPECT_EQ(shown.size(), QSize(480, 410));

        // Direct children only, so labels nested inside the buttons or the input frame are not
        // counted. The rows of the table below are matched to this list by position.
        const QList<TTextLabel*> labels = shown.findChildren<TTextLabel*>(Qt::FindDirectChildrenOnly);
        // Fatal, because the loop uses the label index to read a table of six rows.
        ASSERT_EQ(labels.size(), 6);
        const struct {
            QString Caption;
            QRect Geometry;
            int Size;
            bool Bold;
            int Role;
            bool Wrap;
        } expected[] = {
            {QStringLiteral("Import from backup"), {24, 22, 432, 30}, 13, true, prText, false},
            {file, {24, 54, 432, 36}, 9, false, prTextMuted, true},
            {QStringLiteral("MASTER PASSWORD OF THE BACKUP"), {26, 98, 432, 20}, 8, true, prTextMuted, false},
            {QStringLiteral("HOW TO IMPORT"), {26, 180, 432, 20}, 8, true, prTextMuted, false},
            {MergeExplanation, {24, 252, 432, 40}, 9, false, prTextMuted, true},
            {QString(), {24, 296, 432, 22}, 9, false, prDanger, false},
        };
        for (qsizetype i = 0; i < labels.size(); ++i) {
            const auto& want = expected[i];
            EXPECT_EQ(labels[i]->Caption(), want.Caption) << "label " << i;
            EXPECT_EQ(labels[i]->geometry(), want.Geometry) << "label " << i;
            EXPECT_EQ(labels[i]->FontSize, want.Size) << "label " << i;
            EXPECT_EQ(labels[i]->Bold, want.Bold) << "label " << i;
            EXPECT_EQ(labels[i]->ColorRole, want.Role) << "label " << i;
            EXPECT_EQ(labels[i]->WordWrap, want.Wrap) << "label " << i;
        }
        // Ties the accessors to the last two rows, so the explanation and the error line are known
        // to be the labels whose place was just checked.
        EXPECT_EQ(labels[4], dialog.ModeText());
        EXPECT_EQ(labels[5], dialog.ErrorText());

        TInputFrame* password = dialog.PasswordInput();
        EXPECT_EQ(password->geometry(), QRect(24, 120, 432, 44));
        EXPECT_EQ(password->Glyph(), glKey);
        EXPECT_TRUE(password->CanReveal());
        EXPECT_EQ(password->Edit()->echoMode(), QLineEdit::Password);
        EXPECT_EQ(password->Edit()->placeholderText(), QStringLiteral("Password used when the backup was made"));
        // The window becomes active a moment after it is shown; the password has the focus then.
        EXPECT_TRUE(QTest::qWaitFor([&] { return password->Edit()->hasFocus(); }, 5000));

        // The two mode buttons fill the width between the 24 pixel margins: 24 + 211 = 235, a gap
        // of 10 leads to 245, and 245 + 211 = 456 = 480 - 24.
        EXPECT_EQ(dialog.MergeButton()->geometry(), QRect(24, 202, 211, 40));
        EXPECT_EQ(dialog.MergeButton()->Caption(), QStringLiteral("Merge"));
        EXPECT_EQ(dialog.MergeButton()->Glyph(), glPlus);
        EXPECT_EQ(dialog.ReplaceButton()->geometry(), QRect(245, 202, 211, 40));
        EXPECT_EQ(dialog.ReplaceButton()->Caption(), QStringLiteral("Replace all"));
        EXPECT_EQ(dialog.ReplaceButton()->Glyph(), glRefresh);

        TModernButton* import = shown.PrimaryButton();
        EXPECT_EQ(import->Caption(), QStringLiteral("Import"));
        EXPECT_EQ(import->Glyph(), glCheck);
        // Measured from the lower right corner with a margin of 24, which puts the button at x =
        // 356 and y = 346.
        EXPECT_EQ(import->geometry(), QRect(480 - 24 - 100, 410 - 24 - 40, 100, 40));
        ASSERT_NE(shown.CancelButton(), nullptr);
        EXPECT_EQ(shown.CancelButton()->Caption(), QStringLiteral("Cancel"));
        PressKey(shown, Qt::Key_Escape);
    });
    std::unique_ptr<TVault> backup;
    // Starts as true, so the check after the call proves that a cancelled dialog writes false
    // instead of leaving the variable alone.
    bool replaceAll = true;
    EXPECT_FALSE(ShowImportDialog(&Owner(), file, 4, backup, replaceAll));
    EXPECT_EQ(backup, nullptr);
    EXPECT_FALSE(replaceAll);
}

TEST_F(ImportDialog, TheModeButtonsSwitchTheButtonsTheExplanationAndTheImportButton)
{
    OnNextDialog([](TThemedDialog& shown) {
        TImportDialog& dialog = AsImport(shown);
        // Checks everything that depends on the mode in one place, so a switch that updates only
        // some of the controls fails. The chosen mode is the checked segment, and the other button
        // is a plain secondary one.
        const auto expectMode = [&](bool replaceAll) {
            EXPECT_EQ(dialog.ReplaceAll(), replaceAll);
            EXPECT_EQ(dialog.MergeButton()->Kind(), replaceAll ? bkSecondary : bkSegment);
            EXPECT_EQ(dialog.MergeButton()->Checked(), !replaceAll);
            EXPECT_EQ(dialog.ReplaceButton()->Kind(), replaceAll ? bkSegment : bkSecondary);
            EXPECT_EQ(dialog.ReplaceButton()->Checked(), replaceAll);
            EXPECT_EQ(dialog.ModeText()->ColorRole, replaceAll ? prDanger : prTextMuted);
            EXPECT_EQ(dialog.ModeText()->Caption(),
                      replaceAll ? QStringLiteral("Removes the 7 entries in your vault and puts the backup's entries "
                                                  "in their place.")
                                 : MergeExplanation);
            EXPECT_EQ(shown.PrimaryButton()->Kind(), replaceAll ? bkDanger : bkPrimary);
        };
        expectMode(false);
        ClickOn(*dialog.ReplaceButton());
        expectMode(true);
        // A second click on the chosen mode must not switch it off: the buttons select a mode,
        // they do not toggle.
        ClickOn(*dialog.ReplaceButton());
        expectMode(true);
        ClickOn(*dialog.MergeButton());
        expectMode(false);
        // Cancels while replace mode is chosen. The false expected after the call shows that the
        // chosen mode is not handed out when the user backs out.
        ClickOn(*dialog.ReplaceButton());
        ClickOn(*shown.CancelButton());
    });
    std::unique_ptr<TVault> backup;
    bool replaceAll = false;
    // The 7 is the number of entries in the user's vault and comes back in the explanation of
    // replace mode.
    EXPECT_FALSE(ShowImportDialog(&Owner(), Path("none.khw"), 7, backup, replaceAll));
    EXPECT_EQ(backup, nullptr);
    EXPECT_FALSE(replaceAll);
}

TEST_F(ImportDialog, AnEmptyPasswordIsAskedForWithoutTouchingTheFile)
{
    // The file does not exist: reading it would show the file layer's message instead.
    OnNextDialog([](TThemedDialog& shown) {
        TImportDialog& dialog = AsImport(shown);
        // Moves the focus away from the password first; otherwise the focus check below could pass
        // without the dialog having moved it back.
        FocusOn(*dialog.MergeButton());
        ClickOn(*shown.PrimaryButton());
        EXPECT_EQ(ErrorText(shown), EmptyPasswordMessage);
        EXPECT_TRUE(dialog.PasswordInput()->Edit()->hasFocus());
        EXPECT_TRUE(shown.isVisible());

        // One typed character is enough to clear the message, without another attempt to import.
        TypeText(shown, QStringLiteral("x"));
        EXPECT_EQ(ErrorText(shown), QString());
        PressKey(shown, Qt::Key_Escape);
    });
    std::unique_ptr<TVault> backup;
    bool replaceAll = false;
    EXPECT_FALSE(ShowImportDialog(&Owner(), Path("missing.khw"), 0, backup, replaceAll));
}

TEST_F(ImportDialog, AWrongPasswordKeepsTheDialogOpenAndTheRightOneReturnsTheBackup)
{
    const QString file = MakeBackup("backup.khw", {"Mail", "Bank", "Server"});
    bool passwordLeftEmpty = false;
    OnNextDialog([&](TThemedDialog& shown) {
        TImportDialog& dialog = AsImport(shown);
        WatchPasswordBox(dialog, passwordLeftEmpty);
        TypePassword(dialog, TypedWrongPassword);
        // Return in the password box starts the import just as a click on the primary button does.
        PressKey(shown, Qt::Key_Return);

        EXPECT_TRUE(shown.isVisible());
        EXPECT_EQ(ErrorText(shown), WrongPasswordMessage);
        EXPECT_EQ(dialog.BackupVault(), nullptr);
        QLineEdit* edit = dialog.PasswordInput()->Edit();
        EXPECT_TRUE(edit->hasFocus());
        // Checked before the comparison below, because an empty selection in an empty box would
        // also compare as equal. With the whole text selected, the user can type the next attempt
        // straight over it.
        EXPECT_TRUE(edit->hasSelectedText());
        // The comparison sits inside EXPECT_TRUE, so a failure prints the expression and not the
        // typed password.
        EXPECT_TRUE(edit->selectedText() == edit->text());
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

        TypePassword(dialog, TypedBackupPassword);
        EXPECT_EQ(ErrorText(shown), QString());
        ClickOn(*shown.PrimaryButton());
        EXPECT_TRUE(WaitClosed(shown));
    });
    std::unique_ptr<TVault> backup;
    // Starts as true, so the false below shows that a successful merge writes the mode too.
    bool replaceAll = true;
    ASSERT_TRUE(ShowImportDialog(&Owner(), file, 12, backup, replaceAll));
    ASSERT_NE(backup, nullptr);
    EXPECT_FALSE(replaceAll);
    // The caller receives the backup already unlocked and can read its entries without asking for
    // the password again.
    EXPECT_TRUE(backup->IsOpen());
    EXPECT_EQ(backup->FileName(), file.toStdString());
    EXPECT_EQ(Titles(*backup), (std::vector<std::string>{"Mail", "Bank", "Server"}));
    EXPECT_TRUE(backup->Entries(1).Password == "password of Bank");
    EXPECT_TRUE(passwordLeftEmpty);
}

TEST_F(ImportDialog, FilesThatCannotBeOpenedShowTheirOwnMessages)
{
    const QString good = MakeBackup("good.khw", {"Mail"});
    const QByteArray image = ReadFile(good);
    // The edits below need this length: they touch bytes up to index 50, and cutting to 72 bytes
    // must really shorten the file.
    ASSERT_GT(image.size(), 80);

    const QString missing = Path("missing.khw");
    std::string missingMessage;
    try {
        // Fetches the expected text from the vault itself, so the test compares the dialog with
        // whatever Open reports for a missing file. If Open did not throw, the message would stay
        // empty and the check below would stop the test.
        TVault().Open(missing.toStdString(), BackupPassword);
    } catch (const std::exception& error) {
        missingMessage = error.what();
    }
    ASSERT_FALSE(missingMessage.empty());

    QByteArray tooShort = image.left(72);
    // QByteArray shares its data until one copy is written to, so each variant changes alone and
    // the good image stays intact for the next one.
    QByteArray foreign = image;
    foreign[0] = 'X';
    QByteArray version = image;
    // The byte at index 4 holds the format version, and the value written here reappears in the
    // expected message.
    version[4] = 2;
    QByteArray iterations = image;
    // The count takes four bytes, lowest first: 0x0F + 0x27 * 256 = 15 + 9984 = 9999. It is
    // reported as a damaged header and not as a wrong password.
    iterations[5] = 0x0F;  // 9999 little-endian
    iterations[6] = 0x27;
    iterations[7] = 0;
    iterations[8] = 0;
    QByteArray flipped = image;
    // XOR with 1 changes the byte whatever it held. Such damage gives the same message as a wrong
    // password, even though the right one is typed.
    flipped[50] = char(flipped[50] ^ 0x01);  // a bit of the ciphertext

    const struct {
        const char* Name;
        QByteArray Bytes;
        QString Message;
    } cases[] = {
        {"short.khw", tooShort, QStringLiteral("This file is not a Keyhollow file (too short).")},
        {"foreign.khw", foreign, QStringLiteral("This file is not a Keyhollow file.")},
        {"version.khw", version, QStringLiteral("Unsupported vault format version 2.")},
        {"iterations.khw", iterations, QStringLiteral("The vault header is corrupted.")},
        {"flipped.khw", flipped, WrongPasswordMessage},
        {"missing.khw", {}, QString::fromStdString(missingMessage)},
    };
    // Each case opens a dialog of its own and types the right password, so the file alone causes
    // the failure. The trace adds the file name to any failed check.
    for (const auto& failing : cases) {
        SCOPED_TRACE(failing.Name);
        const QString path = Path(failing.Name);
        // The missing file is the one case without bytes; writing it would create an empty file
        // and test something else.
        if (!failing.Bytes.isEmpty()) {
            WriteFile(path, failing.Bytes);
        }
        // Capturing the current case by reference works because the handler runs inside the
        // ShowImportDialog call of the same round.
        OnNextDialog([&](TThemedDialog& shown) {
            TImportDialog& dialog = AsImport(shown);
            TypePassword(dialog, TypedBackupPassword);
            ClickOn(*shown.PrimaryButton());
            EXPECT_TRUE(shown.isVisible());
            EXPECT_EQ(ErrorText(shown), failing.Message);
            EXPECT_EQ(dialog.BackupVault(), nullptr);
            EXPECT_TRUE(dialog.PasswordInput()->Edit()->hasFocus());
            EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
            ClickOn(*shown.CancelButton());
        });
        std::unique_ptr<TVault> backup;
        bool replaceAll = false;
        EXPECT_FALSE(ShowImportDialog(&Owner(), path, 3, backup, replaceAll));
        EXPECT_EQ(backup, nullptr);
    }
}

TEST_F(ImportDialog, ReplaceAllIntoAnEmptyVaultAsksNoConfirmation)
{
    const QString file = MakeBackup("backup.khw", {"Mail", "Bank"});
    OnNextDialog([&](TThemedDialog& shown) {
        TImportDialog& dialog = AsImport(shown);
        ClickOn(*dialog.ReplaceButton());
        TypePassword(dialog, TypedBackupPassword);
        // A confirmation would hold this click until the watchdog closed it.
        ClickOn(*shown.PrimaryButton());
        EXPECT_TRUE(WaitClosed(shown));
    });
    std::unique_ptr<TVault> backup;
    bool replaceAll = false;
    // The count of 0 means there is nothing to lose, so replace mode goes through with a single
    // click.
    ASSERT_TRUE(ShowImportDialog(&Owner(), file, 0, backup, replaceAll));
    EXPECT_TRUE(replaceAll);
    ASSERT_NE(backup, nullptr);
    EXPECT_EQ(backup->Count(), 2);
}

TEST_F(ImportDialog, ReplaceAllOverEntriesAsksFirstAndADeclineKeepsTheDialogOpen)
{
    const QString file = MakeBackup("backup.khw", {"Mail", "Bank", "Server"});
    bool passwordLeftEmpty = false;
    int confirmationsShown = 0;
    OnNextDialog([&](TThemedDialog& shown) {
        TImportDialog& dialog = AsImport(shown);
        WatchPasswordBox(dialog, passwordLeftEmpty);
        ClickOn(*dialog.ReplaceButton());
        TypePassword(dialog, TypedBackupPassword);

        // The handler for the confirmation must be in place before the click below, because that
        // click does not return until the confirmation has closed.
        OnNextDialog(
            [&](TThemedDialog& confirm) {
                ++confirmationsShown;
                EXPECT_EQ(confirm.windowTitle(), QStringLiteral("Replace all entries?"));
                const QList<TTextLabel*> labels = confirm.findChildren<TTextLabel*>(Qt::FindDirectChildrenOnly);
                ASSERT_EQ(labels.size(), 2);
                // The two numbers have different sources: 5 is the count passed to
                // ShowImportDialog, and 3 is read from the unlocked backup. The confirmation can
                // therefore come only after the password was accepted.
                EXPECT_EQ(labels[1]->Caption(), QStringLiteral("All 5 entries in your vault will be replaced by the "
                                                               "3 entries in this backup. This cannot be undone."));
                EXPECT_EQ(confirm.PrimaryButton()->Caption(), QStringLiteral("Replace all"));
                EXPECT_EQ(confirm.PrimaryButton()->Kind(), bkDanger);
                // The backup is unlocked by now and the hourglass is gone again.
                EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
                ClickOn(*confirm.CancelButton());
            },
            &shown);
        ClickOn(*shown.PrimaryButton());

        EXPECT_EQ(confirmationsShown, 1);
        EXPECT_TRUE(shown.isVisible());
        EXPECT_TRUE(dialog.ReplaceAll());
        // The backup that was unlocked for the confirmation is dropped again when the user
        // declines, while the chosen mode stays. Declining is not an error, so the error line is
        // empty.
        EXPECT_EQ(dialog.BackupVault(), nullptr);
        EXPECT_EQ(ErrorText(shown), QString());

        // Confirmed on the second try: the backup is unlocked anew and handed out.
        OnNextDialog(
            [&](TThemedDialog& confirm) {
                ++confirmationsShown;
                ClickOn(*confirm.PrimaryButton());
            },
            &shown);
        // No password is typed again before this click, so the box must have kept its text after
        // the decline.
        ClickOn(*shown.PrimaryButton());
        EXPECT_TRUE(WaitClosed(shown));
    });
    std::unique_ptr<TVault> backup;
    bool replaceAll = false;
    ASSERT_TRUE(ShowImportDialog(&Owner(), file, 5, backup, replaceAll));
    EXPECT_EQ(confirmationsShown, 2);
    EXPECT_TRUE(replaceAll);
    ASSERT_NE(backup, nullptr);
    EXPECT_EQ(Titles(*backup), (std::vector<std::string>{"Mail", "Bank", "Server"}));
    // Across a decline and a successful retry, the box still ends up empty.
    EXPECT_TRUE(passwordLeftEmpty);
}

TEST_F(ImportDialog, OneEntryIsNamedInTheSingular)
{
    const QString file = MakeBackup("backup.khw", {"Mail"});
    // Both texts are copied out while the dialogs are open and compared after the call, when the
    // labels are no longer needed.
    QString explanation;
    QString confirmation;
    OnNextDialog([&](TThemedDialog& shown) {
        TImportDialog& dialog = AsImport(shown);
        ClickOn(*dialog.ReplaceButton());
        explanation = dialog.ModeText()->Caption();
        TypePassword(dialog, TypedBackupPassword);
        OnNextDialog(
            [&](TThemedDialog& confirm) {
                const QList<TTextLabel*> labels = confirm.findChildren<TTextLabel*>(Qt::FindDirectChildrenOnly);
                ASSERT_EQ(labels.size(), 2);
                confirmation = labels[1]->Caption();
                ClickOn(*confirm.PrimaryButton());
            },
            &shown);
        ClickOn(*shown.PrimaryButton());
        EXPECT_TRUE(WaitClosed(shown));
    });
    std::unique_ptr<TVault> backup;
    bool replaceAll = false;
    // The vault and the backup hold one entry each, so both counts in the confirmation take the
    // singular form.
    ASSERT_TRUE(ShowImportDialog(&Owner(), file, 1, backup, replaceAll));
    EXPECT_EQ(explanation, "Removes the 1 entry in your vault and puts the backup's entries in their place.");
    EXPECT_EQ(confirmation, "The 1 entry in your vault will be replaced by the 1 entry in this backup. This cannot "
                            "be undone.");
}

TEST_F(ImportDialog, CancelAfterADeclinedReplaceReturnsNothing)
{
    const QString file = MakeBackup("backup.khw", {"Mail"});
    bool passwordLeftEmpty = false;
    OnNextDialog([&](TThemedDialog& shown) {
        TImportDialog& dialog = AsImport(shown);
        WatchPasswordBox(dialog, passwordLeftEmpty);
        ClickOn(*dialog.ReplaceButton());
        TypePassword(dialog, TypedBackupPassword);
        // Escape declines the confirmation just as its Cancel button does, and only the
        // confirmation closes.
        OnNextDialog([](TThemedDialog& confirm) { PressKey(confirm, Qt::Key_Escape); }, &shown);
        ClickOn(*shown.PrimaryButton());
        EXPECT_TRUE(shown.isVisible());
        ClickOn(*shown.CancelButton());
    });
    // Starts with a vault in the pointer and true in the flag, so the checks below prove that
    // cancelling resets both, even though the backup had been unlocked once in between.
    std::unique_ptr<TVault> backup = std::make_unique<TVault>();
    bool replaceAll = true;
    EXPECT_FALSE(ShowImportDialog(&Owner(), file, 2, backup, replaceAll));
    EXPECT_EQ(backup, nullptr);
    EXPECT_FALSE(replaceAll);
    EXPECT_TRUE(passwordLeftEmpty);
}

}  // namespace
