// Changes that a failed save left in memory: the lasting mark, the retry at the next change, the
// choice when the user leaves the vault, and the recovery file of a lock with nobody to ask.
#include "MainWindowHarness.h"

#include "mainwindow/AutoLock.h"
#include "mainwindow/EntryCommands.h"
#include "mainwindow/UnsavedChanges.h"
#include "platform/FileChoice.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

// Listed here as Mail, Bank; the expected lists below give Bank first, so they do not follow this
// order.
const std::vector<TEntrySpec> TwoEntries = {
    {"Mail", "me@example.org", "mail-secret", "mail.example.org", "Work"},
    {"Bank", "12345", "bank-secret", "", ""},
};

unsigned ModeOf(const QString& fileName)
{
    struct stat info {};
    // A file that is missing gives 0, which no expected mode equals, so the check fails rather
    // than passes.
    return ::stat(QFile::encodeName(fileName).constData(), &info) == 0 ? unsigned(info.st_mode & 0777) : 0u;
}

class UnsavedChangesTest : public MainWindowHarness {
protected:
    // A folder where the temporary file must be created makes every save of the vault fail, also
    // for root; copies elsewhere still work.
    void BreakTheDisk() { ASSERT_TRUE(QDir().mkdir(VaultFile() + ".tmp")); }
    // Removing the folder fails when it is already gone, so this may run only once after each
    // BreakTheDisk.
    void MendTheDisk() { ASSERT_TRUE(QDir().rmdir(VaultFile() + ".tmp")); }

    // Deletes "Bank"; the save fails.
    void DeleteBankUnsaved()
    {
        SelectTitle("Bank");
        // The answers are registered before the command, because both dialogs open while
        // DeleteEntry runs.
        Expect("Delete entry?", [](TThemedDialog& dialog) { Press(dialog); });
        Expect("Saving failed", [](TThemedDialog& dialog) { Press(dialog); });
        form->EntryCommands().DeleteEntry();
        ASSERT_TRUE(AllDialogsCame());
        // From here on memory and disk differ: Bank is gone from the session and still in the
        // vault file.
        ASSERT_TRUE(form->Session().Unsaved());
    }

    QString RecoveryFile() const
    {
        return TUnsavedChanges::RecoveryFileFor(SettingsDir(), QFileInfo(VaultFile()).absoluteFilePath().toStdString());
    }
};

TEST_F(UnsavedChangesTest, AFailedSaveLeavesALastingMarkUntilTheNextChangeIsSaved)
{
    OpenVaultWith(TwoEntries);
    BreakTheDisk();
    DeleteBankUnsaved();
    Tick(StatusMessageDuration + 500);  // the message has run out; the mark stays
    EXPECT_TRUE(Message().startsWith("Changes not saved")) << Message().toStdString();
    EXPECT_EQ(form->View()->StatusStrip()->Kind(), tkError);
    // The failed save left the previous vault file whole.
    EXPECT_EQ(TitlesOnDisk(), QStringList({"Bank", "Mail"}));

    MendTheDisk();
    SelectTitle("Mail");
    Expect("Delete entry?", [](TThemedDialog& dialog) { Press(dialog); });
    form->EntryCommands().DeleteEntry();
    ASSERT_TRUE(AllDialogsCame());
    Tick(StatusMessageDuration + 500);
    EXPECT_FALSE(form->Session().Unsaved());
    EXPECT_FALSE(Message().contains("Changes not saved")) << Message().toStdString();
    // A save writes the whole state, not just the last change: deleting Mail also carries the
    // earlier deletion of Bank to the disk, so no entry is left.
    EXPECT_TRUE(TitlesOnDisk().isEmpty());
}

TEST_F(UnsavedChangesTest, LeavingWithUnsavedChangesAsksWhatToDo)
{
    struct TCase {
        const char* Name;
        const char* Button;  // nullptr: Escape
        bool Mend;           // the disk works again before the answer
        bool StaysOpen;
        QStringList OnDisk;
    };
    // What each answer leaves behind: only a successful retry changes the vault file. Discarding
    // and saving a copy both close the vault with Bank still in it, the copy alone having the
    // deletion, and Escape keeps the vault open and unsaved.
    const TCase cases[] = {
        {"escape stays", nullptr, false, true, {"Bank", "Mail"}},
        {"discard", "Discard changes", false, false, {"Bank", "Mail"}},
        {"try again", "Try again", true, false, {"Mail"}},
        {"save a copy", "Save a copy\u2026", false, false, {"Bank", "Mail"}},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.Name);
        OpenVaultWith(TwoEntries);
        BreakTheDisk();
        DeleteBankUnsaved();
        const QString copy = Home() + "/copy.khw";
        // The chosen path is set in advance for the case that saves a copy; the reset to nullopt
        // below keeps it from reaching later tests.
        SetNextFileChoiceForTesting(copy);

        QString message;
        Expect("Changes not saved", [&](TThemedDialog& dialog) {
            message = Texts(dialog).join("\n");
            if (test.Mend) {
                // Mending waits until the dialog is open, so that the retry is the first save to
                // meet a working disk.
                MendTheDisk();
            }
            if (test.Button == nullptr) {
                dialog.reject();
            } else {
                PressButton(dialog, QString::fromUtf8(test.Button));
            }
        });
        PressKey(Qt::Key_L, Qt::ControlModifier);
        ASSERT_TRUE(AllDialogsCame());
        EXPECT_TRUE(message.contains(VaultFile() + ".tmp")) << message.toStdString();  // the store's reason
        EXPECT_EQ(form->Session().IsOpen(), test.StaysOpen);
        EXPECT_EQ(TitlesOnDisk(), test.OnDisk);
        if (QString::fromUtf8(test.Button ? test.Button : "").startsWith("Save a copy")) {
            std::vector<TVaultEntry> copied = EntriesOnDisk(copy);
            // The copy holds the state in memory, one entry fewer than the vault file; the count
            // is asserted first because copied[0] needs an element.
            ASSERT_EQ(copied.size(), 1u);
            EXPECT_EQ(copied[0].Title, "Mail");
            EXPECT_EQ(ModeOf(copy), 0600u);
        }
        SetNextFileChoiceForTesting(std::nullopt);
        QFile::remove(copy);
        // The retry case has already mended the disk, and a second removal would fail the test.
        if (QFileInfo(VaultFile() + ".tmp").isDir()) {
            MendTheDisk();
        }
        form.reset();
    }
}

TEST_F(UnsavedChangesTest, ClosingTheWindowAsksTooAndCanBeRefused)
{
    OpenVaultWith(TwoEntries);
    BreakTheDisk();
    DeleteBankUnsaved();
    Expect("Changes not saved", [](TThemedDialog& dialog) { dialog.reject(); });
    EXPECT_FALSE(form->close());
    ASSERT_TRUE(AllDialogsCame());
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->Session().IsOpen());

    // The refusal changed nothing, so the next close asks the same question again; this time the
    // discard lets it through.
    Expect("Changes not saved", [](TThemedDialog& dialog) { PressButton(dialog, "Discard changes"); });
    EXPECT_TRUE(form->close());
    ASSERT_TRUE(AllDialogsCame());
    EXPECT_FALSE(form->Session().IsOpen());
}

TEST_F(UnsavedChangesTest, TheAutoLockKeepsARecoveryFileThatTheNextUnlockMergesBack)
{
    OpenVaultWith(TwoEntries);
    BreakTheDisk();
    DeleteBankUnsaved();
    form->AutoLock().Timeout();  // no dialog: nobody may be there
    ASSERT_TRUE(AllDialogsCame());
    EXPECT_FALSE(form->Session().IsOpen());
    ASSERT_TRUE(QFileInfo(RecoveryFile()).isFile());
    EXPECT_EQ(ModeOf(RecoveryFile()), 0600u);
    EXPECT_EQ(EntriesOnDisk(RecoveryFile()).size(), 1u);  // a vault file under the same password

    MendTheDisk();
    Expect("Recover unsaved changes?", [](TThemedDialog& dialog) { Press(dialog); });
    Submit(TestPassword);
    ASSERT_TRUE(AllDialogsCame());
    // The merge has to carry a deletion: the vault file still has Bank and the recovery file lacks
    // it, yet Bank must not return. The merged state is on disk as well, so the recovery file can
    // go.
    EXPECT_EQ(ListedTitles(), QStringList({"Mail"}));
    EXPECT_EQ(TitlesOnDisk(), QStringList({"Mail"}));
    EXPECT_FALSE(QFileInfo::exists(RecoveryFile()));
    EXPECT_FALSE(form->Session().Unsaved());

    // Locked and unlocked again: nothing more is offered.
    PressKey(Qt::Key_L, Qt::ControlModifier);
    Submit(TestPassword);
    EXPECT_TRUE(AllDialogsCame());
}

TEST_F(UnsavedChangesTest, ARecoveryFileCanBeDiscardedAndBelongsToItsOwnVault)
{
    OpenVaultWith(TwoEntries);
    BreakTheDisk();
    DeleteBankUnsaved();
    // A lock on minimising writes the recovery file just as the idle one does.
    form->AutoLock().Request(TLockTrigger::ltMinimised);
    ASSERT_TRUE(QFileInfo(RecoveryFile()).isFile());
    MendTheDisk();

    // Each vault has its own recovery file.
    EXPECT_NE(TUnsavedChanges::RecoveryFileFor(SettingsDir(), (Home() + "/other.khw").toStdString()), RecoveryFile());

    Expect("Recover unsaved changes?", [](TThemedDialog& dialog) { PressButton(dialog, "Discard"); });
    Submit(TestPassword);
    ASSERT_TRUE(AllDialogsCame());
    EXPECT_FALSE(QFileInfo::exists(RecoveryFile()));
    // The deletion existed only in the recovery file, so discarding that brings Bank back.
    EXPECT_EQ(TitlesOnDisk(), QStringList({"Bank", "Mail"}));
    EXPECT_EQ(ListedTitles(), QStringList({"Bank", "Mail"}));
}

}  // namespace
