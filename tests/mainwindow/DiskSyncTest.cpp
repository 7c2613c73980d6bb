// The window and another writer of its vault file (the same vault on another device, through a
// sync tool): the list follows the file, a save merges first, a re-keyed file asks for its
// password, and a sync tool's conflict copy is offered and merged.
#include "MainWindowHarness.h"

#include "controls/InputFrame.h"
#include "controls/ToastBar.h"
#include "mainwindow/VaultSession.h"
#include "platform/FileWatcher.h"

#include <QFile>
#include <QTest>

namespace {

// Several tests compare the complete list of titles, and the re-key test counts exactly two
// entries, so another entry here changes their expected results.
const std::vector<TEntrySpec> TwoEntries = {
    {"GitHub", "octo", "gh-secret", "github.com", "Work"},
    {"Mail", "me@example.org", "mail-secret", "", ""},
};

// Another device's write: opens the file, changes it and saves, as a second program would.
void OtherWriter(const QString& file, const std::function<void(TVault&)>& change, const char* password = TestPassword)
{
    // A vault object separate from the window's, so the window can learn of the change only
    // through the file. The callback edits memory; the Save after it puts the result on disk.
    TVault other;
    other.SetNewKeyIterations(MinIterations);
    other.Open(file.toStdString(), password);
    change(other);
    other.Save();
}

void AddTitled(TVault& vault, const char* title)
{
    auto entry = std::make_unique<TVaultEntry>();
    entry->Title = title;
    vault.AddEntry(std::move(entry));
}

}  // namespace

class DiskSyncTest : public MainWindowHarness {};

TEST_F(DiskSyncTest, AnotherWritersEntryShowsWithinASecondAndTheNextEditKeepsBothChanges)
{
    OpenVaultWith(TwoEntries);
    SelectTitle("Mail");

    OtherWriter(VaultFile(), [](TVault& other) { AddTitled(other, "Wiki"); });
    // qWaitFor keeps the event loop running while it waits and returns as soon as the title is
    // listed; 1000 ms is only the upper bound.
    EXPECT_TRUE(QTest::qWaitFor([this] { return ListedTitles().contains("Wiki"); }, 1000));
    EXPECT_EQ(SelectedTitle(), "Mail") << "the selection stays on the same entry";
    EXPECT_EQ(Message(), "Updated from disk");

    // Another change lands, and an edit here saves before the watch has merged it.
    OtherWriter(VaultFile(), [](TVault& other) { AddTitled(other, "Shop"); });
    Expect("Edit entry", [](TThemedDialog& dialog) {
        Input(dialog, "title")->SetText("Post");
        Press(dialog);
    });
    form->EditEntry();
    ASSERT_TRUE(AllDialogsCame());
    // Mail became Post here, Shop came from the write just before the edit, Wiki from the earlier
    // one, and GitHub was left alone.
    EXPECT_EQ(TitlesOnDisk(), QStringList({"GitHub", "Post", "Shop", "Wiki"}));
    EXPECT_TRUE(ListedTitles().contains("Shop"));
    EXPECT_EQ(SelectedTitle(), "Post");
}

TEST_F(DiskSyncTest, MergeWaitsWhileADialogIsOpen)
{
    OpenVaultWith(TwoEntries);
    SelectTitle("GitHub");
    // Starts as true so that the check below fails if the dialog's action never runs.
    bool listedDuringDialog = true;
    Expect("Edit entry", [this, &listedDuringDialog](TThemedDialog& dialog) {
        OtherWriter(VaultFile(), [](TVault& other) { AddTitled(other, "Wiki"); });
        // Events are still handled during these 800 ms, so a merge that ignored the open dialog
        // would have time to show up in the list.
        QTest::qWait(800);
        listedDuringDialog = ListedTitles().contains("Wiki");
        Cancel(dialog);
    });
    form->EditEntry();
    ASSERT_TRUE(AllDialogsCame());
    EXPECT_FALSE(listedDuringDialog);
    // Nothing is written again after the dialog closes: the change that was held back has to
    // arrive by itself.
    EXPECT_TRUE(QTest::qWaitFor([this] { return ListedTitles().contains("Wiki"); }, 1500));
}

TEST_F(DiskSyncTest, FileRekeyedElsewhereAsksForItsPasswordAndCancelKeepsTheChange)
{
    OpenVaultWith(TwoEntries);
    form->DiskSync().Stop();  // the save below meets the re-keyed file first
    {
        TVault other;
        other.Open(VaultFile().toStdString(), TestPassword);
        // Set before ChangePassword so that the new key is made with the low count. No Save
        // follows, because the bytes read next must already be those of the re-keyed file.
        other.SetNewKeyIterations(MinIterations);
        other.ChangePassword("changed elsewhere");
    }
    const QByteArray rekeyed = ReadBytes(VaultFile());
    SelectTitle("Mail");

    Expect("Edit entry", [](TThemedDialog& dialog) {
        Input(dialog, "title")->SetText("Post");
        Press(dialog);
    });
    // Accepting the edit saves, and that save meets the changed password, so one EditEntry call
    // brings two dialogs. Their answers are queued in the order they appear.
    Expect("Master password changed", [](TThemedDialog& dialog) { Cancel(dialog); });
    form->EditEntry();
    ASSERT_TRUE(AllDialogsCame());
    EXPECT_EQ(ReadBytes(VaultFile()), rekeyed) << "Cancel writes nothing";
    EXPECT_EQ(Message(), TVaultSession::CancelledMessage());
    EXPECT_TRUE(ListedTitles().contains("Post")) << "the change stays in memory";

    Expect("Master password changed", [](TThemedDialog& dialog) {
        Input(dialog, "input")->SetText("wrong");
        Press(dialog);
    });
    // The wrong password brings the question back with an error text, so the single SaveVault call
    // below needs two answers.
    Expect("Master password changed", [](TThemedDialog& dialog) {
        EXPECT_TRUE(Texts(dialog).join(" ").contains("Wrong password"));
        Input(dialog, "input")->SetText("changed elsewhere");
        Press(dialog);
    });
    EXPECT_TRUE(form->SaveVault());
    ASSERT_TRUE(AllDialogsCame());
    std::vector<QString> titles;
    for (const TVaultEntry& entry : EntriesOnDisk(VaultFile(), "changed elsewhere")) {
        titles.push_back(FromSecret(entry.Title));
    }
    // Two entries and not three: Post replaced Mail instead of joining it. That the file opens
    // with the new password shows that the save kept the other writer's password.
    EXPECT_EQ(titles.size(), 2u);
    EXPECT_NE(std::find(titles.begin(), titles.end(), "Post"), titles.end());
}

TEST_F(DiskSyncTest, ConflictCopyIsOfferedMergedAndRenamed)
{
    WriteVault(VaultFile(), TwoEntries);
    const QString copy = SettingsDir() + "vault.sync-conflict-20251209-101010-ABCDEFG.khw";
    {
        TVault other;
        other.Open(VaultFile().toStdString(), TestPassword);
        AddTitled(other, "Wiki");
        // Wiki goes to the copy's path without a Save on this object, so the window has to get it
        // by merging.
        other.BackupTo(copy.toStdString());
    }
    QFile::copy(copy, SettingsDir() + "vault (conflicted copy 2025-12-09).khw");
    EXPECT_EQ(ConflictCopiesOf(VaultFile()).size(), 2);
    MakeForm();
    ShowForm();
    Submit(TestPassword);
    ASSERT_TRUE(form->Vault().IsOpen());
    form->UpdateStatus();
    EXPECT_TRUE(Message().contains("conflict copy found (Vault settings > Merge conflict copy)"));

    ASSERT_EQ(form->DiskSync().ConflictCopies().size(), 2);
    // After the common "vault", a space (0x20) sorts before a dot (0x2E). The name is kept in a
    // variable because the merge renames the file and the list changes with it.
    const QString first = form->DiskSync().ConflictCopies().first();  // "vault (conflicted copy …)" sorts first
    form->DiskSync().MergeConflictCopy();
    EXPECT_TRUE(ListedTitles().contains("Wiki"));
    EXPECT_EQ(TitlesOnDisk(), QStringList({"GitHub", "Mail", "Wiki"}));
    EXPECT_FALSE(QFile::exists(first));
    EXPECT_TRUE(QFile::exists(first + ".merged"));
    EXPECT_TRUE(Message().startsWith("Merged the conflict copy"));
    // The second copy holds the same entries: merged without a duplicate.
    form->DiskSync().MergeConflictCopy();
    EXPECT_EQ(TitlesOnDisk(), QStringList({"GitHub", "Mail", "Wiki"}));
    EXPECT_TRUE(QFile::exists(copy + ".merged"));
    EXPECT_TRUE(form->DiskSync().ConflictCopies().isEmpty());
    form->UpdateStatus();
    EXPECT_FALSE(Message().contains("conflict copy"));
}

TEST_F(DiskSyncTest, FileThatCannotBeReadYetIsReportedInTheStripWithoutADialog)
{
    OpenVaultWith(TwoEntries);
    QByteArray bytes = ReadBytes(VaultFile());
    bytes.truncate(bytes.size() / 2);  // a sync tool half-way through its write
    {
        // The inner block ends the life of this QFile, which flushes and closes it before the wait
        // below begins.
        QFile file(VaultFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    EXPECT_TRUE(QTest::qWaitFor(
        [this] { return Message().startsWith("The vault file changed on disk but could not be read"); }, 1500));
    EXPECT_TRUE(AllDialogsCame());
    // The failed read leaves the entries already in memory listed.
    EXPECT_EQ(ListedTitles(), QStringList({"GitHub", "Mail"}));
}
