// Backup, import, the master password change, renaming and removing a category, and the About
// box, each through the real window and its dialogs.
#include "MainWindowHarness.h"

#include "controls/EntryList.h"
#include "controls/InputFrame.h"
#include "controls/ModernButton.h"
#include "controls/NavList.h"
#include "controls/ToastBar.h"
#include "mainwindow/Browsing.h"
#include "platform/FileChoice.h"

#include <QAction>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

namespace {

const QString Dot = QString::fromUtf8("·");

// Work holds two entries and Home one. The titles are not in alphabetical order here, so a list
// that reads Bank, GitHub, Mail was sorted on the way.
const std::vector<TEntrySpec> ThreeEntries = {
    {"Mail", "me@example.org", "mail-secret", "mail.example.org", "Work"},
    {"GitHub", "octo", "gh-secret", "https://github.com", "Work"},
    {"Bank", "12345", "bank-secret", "", "Home"},
};

// The text must match the menu item exactly, including the trailing dots. A miss is recorded as a
// test failure and gives null.
QAction* MenuAction(QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions()) {
        if (action->text() == text) {
            return action;
        }
    }
    ADD_FAILURE() << "no menu item " << text.toStdString();
    return nullptr;
}

// Sorted, so that comparisons do not depend on the order of the entries in the file. Duplicates
// stay: two entries "Shop" give the title twice.
QStringList TitlesOf(const std::vector<TVaultEntry>& entries)
{
    QStringList titles;
    for (const TVaultEntry& entry : entries) {
        titles << FromSecret(entry.Title);
    }
    titles.sort();
    return titles;
}

// Pairs each title with its stored category, untrimmed and in its own letter case. An entry
// without a category ends in the equals sign, as in "Loose=".
QStringList CategoriesOf(const std::vector<TVaultEntry>& entries)
{
    QStringList categories;
    for (const TVaultEntry& entry : entries) {
        categories << FromSecret(entry.Title) + "=" + FromSecret(entry.Category);
    }
    categories.sort();
    return categories;
}

QString Today()
{
    return QDate::currentDate().toString("yyyy-MM-dd");
}

// Gives the suites below a common base; the import, password and category fixtures each add their
// own helpers to it.
class VaultCommandsTest : public MainWindowHarness {};

// Backup
// ------

TEST_F(VaultCommandsTest, BackupProposesTodaysNameWritesAVerifiedCopyAndRecordsIt)
{
    OpenVaultWith(ThreeEntries);
    const QString usb = Home() + "/usb";
    ASSERT_TRUE(QDir().mkpath(usb));

    QStringList texts;
    // The texts are copied inside the action, while the dialog still exists; Press then ends it.
    // Expect has to come before the trigger, which does not return until the dialog is closed.
    Expect("Backup saved", [&](TThemedDialog& dialog) {
        texts = Texts(dialog);
        Press(dialog);
    });
    // The answer of the file dialog is set in advance, so the command gets its path without a
    // user.
    SetNextFileChoiceForTesting(usb + "/copy.khw");
    MenuAction(form->VaultCommands().SettingsMenu(), "Back up vault...")->trigger();
    ASSERT_TRUE(AllDialogsCame());

    // Checked before the further backups below, each of which makes a file request of its own.
    const TFileRequest& request = LastFileRequestForTesting();
    EXPECT_EQ(request.Title, "Back up vault (choose a USB stick or external disk)");
    EXPECT_EQ(request.Filter, "Keyhollow vault (*.khw)");
    EXPECT_EQ(request.DefaultSuffix, "khw");
    EXPECT_EQ(request.ProposedName, "Keyhollow-backup-" + Today() + ".khw");
    EXPECT_TRUE(request.StartFolder.isEmpty());  // the very first backup: the dialog's own folder
    EXPECT_TRUE(request.Save);
    EXPECT_TRUE(request.AskOverwrite);

    // Fatal, because the lines below index into the list.
    ASSERT_EQ(texts.size(), 2);
    EXPECT_EQ(texts[0], "Backup saved");
    EXPECT_EQ(texts[1], "Your vault was copied and checked:\r\n" + usb +
                            "/copy.khw\r\n\r\nThe backup is encrypted with your current master password. To "
                            "restore it, use \"Import from backup\", or open the file with \"Open another\" on the "
                            "lock screen.");

    EXPECT_EQ(TitlesOf(EntriesOnDisk(usb + "/copy.khw")), QStringList({"Bank", "GitHub", "Mail"}));
    // The line break in the expected text pins the end of the value: the folder is stored, without
    // the file name.
    EXPECT_TRUE(ReadSettings().contains("LastDir=" + usb + "\n")) << ReadSettings().toStdString();
    const double recorded = form->LastBackupOf(VaultFile());
    // The date is recorded as a day number counted from 30 December 1899, so 1 January 1900 would
    // be 2. The cast drops any fraction of a day before the comparison.
    EXPECT_EQ(qint64(recorded), QDate(1899, 12, 30).daysTo(QDate::currentDate()));
    EXPECT_EQ(form->LastBackupOf(Home() + "/another.khw"), 0.0);  // every vault keeps its own date
    EXPECT_EQ(Message(), "3 items  " + Dot + "  last backup " + FormatDayCount(recorded, false) + "  " + Dot +
                             "  auto-lock after 5 min");

    // The next backup starts in that folder, as long as it exists.
    SetNextFileChoiceForTesting(std::nullopt);
    // The empty answer stands for a cancelled file dialog. The request is still recorded, so its
    // start folder can be checked without making another backup or expecting a message.
    form->VaultCommands().BackUp();
    EXPECT_EQ(LastFileRequestForTesting().StartFolder, usb);
    // With the remembered folder gone, the request must fall back to an empty start folder, as at
    // the very first backup.
    ASSERT_TRUE(QDir(usb).removeRecursively());
    SetNextFileChoiceForTesting(std::nullopt);
    form->VaultCommands().BackUp();
    EXPECT_TRUE(LastFileRequestForTesting().StartFolder.isEmpty());
}

TEST_F(VaultCommandsTest, FailedBackupIsReportedAndRecordsNothing)
{
    OpenVaultWith(ThreeEntries);
    // Taken before the failures, so that the last check can show that the status line still tells
    // the same.
    const QString summary = Message();
    struct TCase {
        QString Target;
        QString Error;
    };
    // The second path names the open vault by a detour through its parent folder, so comparing the
    // plain strings would miss it. The third points into a folder that the test never creates.
    const std::vector<TCase> cases = {
        {VaultFile(), "Choose a different file than the vault that is open."},
        {SettingsDir() + "../Keyhollow/./vault.khw", "Choose a different file than the vault that is open."},
        {Home() + "/unplugged/copy.khw", "The folder does not exist: " + Home() + "/unplugged"},
    };
    for (const TCase& c : cases) {
        QStringList texts;
        // The action writes into a local of this loop pass, so the dialog has to be over before
        // the pass ends; AllDialogsCame below waits for that.
        Expect("Backup failed", [&](TThemedDialog& dialog) {
            texts = Texts(dialog);
            Press(dialog);
        });
        SetNextFileChoiceForTesting(c.Target);
        form->VaultCommands().BackUp();
        ASSERT_TRUE(AllDialogsCame()) << c.Target.toStdString();
        EXPECT_EQ(texts, QStringList({"Backup failed", c.Error}));
    }
    EXPECT_EQ(form->LastBackupOf(VaultFile()), 0.0);
    // Searches for the bare key name, so a record for whichever vault would be found.
    EXPECT_FALSE(ReadSettings().contains("LastBackup"));
    EXPECT_TRUE(form->Settings().BackupDir.isEmpty());
    EXPECT_EQ(Message(), summary);
}

// Import
// ------

class ImportTest : public VaultCommandsTest {
protected:
    // Unlocks the backup in the import dialog, choosing replace all when asked.
    void ImportFile(const QString& fileName, bool replaceAll = false)
    {
        // With replaceAll two dialogs are expected, one inside the other. The confirmation is
        // registered from within the first action and before Press, because Press opens it and
        // returns only when it has been answered.
        Expect("Import from backup", [this, replaceAll](TThemedDialog& dialog) {
            Input(dialog, "password")->SetText(TestPassword);
            if (replaceAll) {
                dialog.findChild<TModernButton*>("replace")->Click();
                Expect("Replace all entries?", [](TThemedDialog& confirm) { Press(confirm); });
            }
            Press(dialog);
        });
        SetNextFileChoiceForTesting(fileName);
        MenuAction(form->VaultCommands().SettingsMenu(), "Import from backup...")->trigger();
        ASSERT_TRUE(AllDialogsCame());
    }

    QString Backup() const { return Home() + "/usb/backup.khw"; }
};

TEST_F(ImportTest, MergeCountsAddedAndSkippedAndSavesAtOnce)
{
    OpenVaultWith(ThreeEntries);
    // The first entry differs from the stored Mail in the case of its title and in its category,
    // the second from Bank in its category only. Both still count as duplicates, so of three
    // entries one is added and two are skipped.
    WriteVault(Backup(), {
                             {"MAIL", "me@example.org", "mail-secret", "mail.example.org", "Other"},  // same
                             {"Bank", "12345", "bank-secret", "", ""},                                // same
                             {"Shop", "buyer", "shop-secret", "", "Home"},                            // new
                         });
    ImportFile(Backup());
    const TFileRequest& request = LastFileRequestForTesting();
    EXPECT_EQ(request.Title, "Import from backup");
    EXPECT_EQ(request.Filter, "Keyhollow vault (*.khw);;All files (*)");
    EXPECT_TRUE(request.MustExist);
    EXPECT_FALSE(request.Save);

    EXPECT_EQ(Message(), "1 entry imported " + Dot + " 2 duplicates skipped");
    EXPECT_EQ(form->View()->StatusStrip()->Kind(), tkSuccess);
    // The stored entries win over their duplicates: the title stays Mail, not MAIL.
    EXPECT_EQ(ListedTitles(), QStringList({"Bank", "GitHub", "Mail", "Shop"}));
    // Shop joins Bank in Home, which makes 2, and no category Other appears, since the skipped
    // entry does not pass its category on.
    EXPECT_EQ(NavCaptions(), QStringList({"All items 4", "[Categories]", "Home 2", "Work 2", "Password health"}));
    // The test itself never saves, so finding Shop in the file shows that the import did.
    EXPECT_EQ(TitlesOf(EntriesOnDisk(VaultFile())), QStringList({"Bank", "GitHub", "Mail", "Shop"}));

    // An empty backup: nothing added, nothing skipped.
    WriteVault(Home() + "/usb/empty.khw", {});
    ImportFile(Home() + "/usb/empty.khw");
    // The part about duplicates is left out when none was skipped.
    EXPECT_EQ(Message(), "0 entries imported");
}

TEST_F(ImportTest, ReplaceAllPutsTheBackupsEntriesInPlace)
{
    OpenVaultWith(ThreeEntries);
    // Two equal entries on purpose: replacing does not filter duplicates, so both arrive and the
    // message counts 2.
    WriteVault(Backup(), {{"Shop", "buyer", "shop-secret", "", ""}, {"Shop", "buyer", "shop-secret", "", ""}});
    ImportFile(Backup(), true);
    EXPECT_EQ(Message(), "2 entries imported");
    EXPECT_EQ(ListedTitles(), QStringList({"Shop", "Shop"}));
    // Neither entry has a category, and with no category in the vault there is no Uncategorized
    // item either.
    EXPECT_EQ(NavCaptions(), QStringList({"All items 2", "[Categories]", "Password health 2"}));
    EXPECT_EQ(TitlesOf(EntriesOnDisk(VaultFile())), QStringList({"Shop", "Shop"}));
}

TEST_F(ImportTest, TheOpenVaultItselfIsRefused)
{
    OpenVaultWith(ThreeEntries);
    // The same file under two spellings; the second goes up a folder and back down.
    for (const QString& path : {VaultFile(), SettingsDir() + "../Keyhollow/vault.khw"}) {
        QStringList texts;
        // No password dialog is expected here: the refusal comes as soon as the file is chosen.
        Expect("Same vault", [&](TThemedDialog& dialog) {
            texts = Texts(dialog);
            Press(dialog);
        });
        SetNextFileChoiceForTesting(path);
        form->VaultCommands().ImportBackup();
        ASSERT_TRUE(AllDialogsCame());
        EXPECT_EQ(texts, QStringList({"Same vault", "This is the vault that is already open."}));
    }

#ifndef Q_OS_WIN
    // Here file names differ in letter case: such a file is another file, and its import is
    // asked for as usual.
    ASSERT_TRUE(QFile::copy(VaultFile(), SettingsDir() + "VAULT.khw"));
    // The arrival of this dialog is the proof that the file was not refused. Cancelling it keeps
    // the vault as it was for the counts below.
    Expect("Import from backup", [](TThemedDialog& dialog) { Cancel(dialog); });
    SetNextFileChoiceForTesting(SettingsDir() + "VAULT.khw");
    form->VaultCommands().ImportBackup();
    ASSERT_TRUE(AllDialogsCame());
#endif
    EXPECT_EQ(form->Vault().Count(), 3);
    EXPECT_EQ(ListedTitles(), QStringList({"Bank", "GitHub", "Mail"}));
}

TEST_F(ImportTest, CancellingChangesNothing)
{
    OpenVaultWith(ThreeEntries);
    WriteVault(Backup(), {{"Shop", "buyer", "shop-secret", "", ""}});
    // Raw bytes are compared instead of entries, so a change anywhere in the file would show.
    const QByteArray before = ReadBytes(VaultFile());
    const QString summary = Message();

    // Cancels at both stages: first in the file dialog, where no further dialog may follow, then
    // in the import dialog with the right password already typed.
    SetNextFileChoiceForTesting(std::nullopt);
    form->VaultCommands().ImportBackup();
    Expect("Import from backup", [](TThemedDialog& dialog) {
        Input(dialog, "password")->SetText(TestPassword);
        Cancel(dialog);
    });
    SetNextFileChoiceForTesting(Backup());
    form->VaultCommands().ImportBackup();
    ASSERT_TRUE(AllDialogsCame());

    EXPECT_EQ(ReadBytes(VaultFile()), before);
    EXPECT_EQ(form->Vault().Count(), 3);
    EXPECT_EQ(form->View()->EntryList()->Count(), 3);
    EXPECT_EQ(Message(), summary);
}

// Master password
// ---------------

class ChangePasswordTest : public VaultCommandsTest {
protected:
    static constexpr const char* NewPassword = "a new and longer one";

    // The replacement goes into both the new and the confirm box, so the two always agree. The
    // action keeps just the pointers, so the strings must live until the dialog has been answered;
    // literals and the class constants do.
    void ExpectChangeDialog(const char* current, const char* replacement)
    {
        Expect("Change master password", [current, replacement](TThemedDialog& dialog) {
            Input(dialog, "current")->SetText(current);
            Input(dialog, "new")->SetText(replacement);
            Input(dialog, "confirm")->SetText(replacement);
            Press(dialog);
        });
    }
};

TEST_F(ChangePasswordTest, RightCurrentPasswordReKeysAndSaves)
{
    OpenVaultWith(ThreeEntries);
    ExpectChangeDialog(TestPassword, NewPassword);
    MenuAction(form->VaultCommands().SettingsMenu(), "Change master password...")->trigger();
    ASSERT_TRUE(AllDialogsCame());
    EXPECT_EQ(Message(), "Master password changed. Backups made earlier still open with the old password.");
    EXPECT_EQ(form->View()->StatusStrip()->Kind(), tkSuccess);
    // Checked both ways: the new password has to work and the old one has to stop working.
    EXPECT_TRUE(Opens(VaultFile(), NewPassword));
    EXPECT_FALSE(Opens(VaultFile(), TestPassword));
    // The previous version is re-linked to the new file: nothing beside the vault keeps the old password.
    EXPECT_FALSE(Opens(VaultFile() + ".bak", TestPassword));
    // The check above would also pass if the .bak could not be opened at all; this one shows that
    // it is a usable vault under the new password.
    EXPECT_TRUE(Opens(VaultFile() + ".bak", NewPassword));
    EXPECT_EQ(TitlesOf(EntriesOnDisk(VaultFile(), NewPassword)), QStringList({"Bank", "GitHub", "Mail"}));
}

TEST_F(ChangePasswordTest, WrongCurrentPasswordChangesNothing)
{
    OpenVaultWith(ThreeEntries);
    const QByteArray before = ReadBytes(VaultFile());
    const QString summary = Message();
    QStringList texts;
    // Both answers are registered up front, since the single call below brings up both dialogs
    // before it returns.
    ExpectChangeDialog("not the password", NewPassword);
    Expect("Wrong password", [&](TThemedDialog& dialog) {
        texts = Texts(dialog);
        Press(dialog);
    });
    form->VaultCommands().ChangeMasterPassword();
    ASSERT_TRUE(AllDialogsCame());
    EXPECT_EQ(texts, QStringList({"Wrong password", "The current password is not correct."}));
    EXPECT_EQ(ReadBytes(VaultFile()), before);
    // Asks the open vault as well as the file, because the key in memory could have changed
    // without a save.
    EXPECT_TRUE(form->Vault().CheckPassword(TestPassword));
    EXPECT_EQ(Message(), summary);
}

TEST_F(ChangePasswordTest, FailedSaveKeepsTheOldPasswordInMemoryAndOnDisk)
{
    OpenVaultWith(ThreeEntries);
    // Fails the save at one step only, after the temporary file was written; the other steps pass.
    // The text of the exception is what the error dialog has to show.
    form->Vault().SetWriteStepHook([](TWriteStep step) {
        if (step == TWriteStep::ssTempWritten) {
            throw EVaultError("The disk is full.");
        }
    });
    QStringList texts;
    ExpectChangeDialog(TestPassword, NewPassword);
    Expect("Could not change the password", [&](TThemedDialog& dialog) {
        texts = Texts(dialog);
        Press(dialog);
    });
    form->VaultCommands().ChangeMasterPassword();
    ASSERT_TRUE(AllDialogsCame());
    EXPECT_EQ(texts, QStringList({"Could not change the password", "The disk is full."}));

    // As the message says, the password was not changed: the next save that succeeds writes the
    // file under the old one.
    EXPECT_TRUE(form->Vault().IsOpen());
    EXPECT_TRUE(form->Vault().CheckPassword(TestPassword));
    EXPECT_FALSE(form->Vault().CheckPassword(NewPassword));
    // An empty hook lifts the simulated failure, so that the save below can go through.
    form->Vault().SetWriteStepHook({});
    form->Vault().Save();
    EXPECT_TRUE(Opens(VaultFile(), TestPassword));
    EXPECT_FALSE(Opens(VaultFile(), NewPassword));
}

// Categories
// ----------

class CategoryTest : public VaultCommandsTest {
protected:
    void OpenMenuOf(const QString& key)
    {
        ASSERT_TRUE(form->View()->NavList()->OnItemMenu);
        // Calls the list's handler directly in place of a mouse click, with a point inside the
        // list turned into screen coordinates.
        form->View()->NavList()->OnItemMenu(key, form->View()->NavList()->mapToGlobal(QPoint(20, 20)));
        EXPECT_EQ(form->MenuCategory(), key);
        EXPECT_TRUE(QTest::qWaitFor([&] { return form->VaultCommands().CategoryMenu()->isVisible(); }));
        // The menu is hidden again so that it does not stay open over the dialog that follows. The
        // chosen category outlives this: the rename and remove commands called afterwards still
        // act on it.
        form->VaultCommands().CategoryMenu()->hide();
    }

    // Renames through the category menu; returns the texts of the rename dialog.
    QStringList Rename(const QString& key, const QString& typed)
    {
        // Has to come first, because the menu action works on the category that the menu was last
        // opened for.
        OpenMenuOf(key);
        QStringList texts;
        QString offered;
        Expect("Rename category", [&](TThemedDialog& dialog) {
            texts = Texts(dialog);
            offered = Input(dialog, "input")->Text();
            Input(dialog, "input")->SetText(typed);
            Press(dialog);
        });
        MenuAction(form->VaultCommands().CategoryMenu(), "Rename category...")->trigger();
        EXPECT_TRUE(AllDialogsCame());
        // The input box starts with the present name of the category.
        EXPECT_EQ(offered, key);
        return texts;
    }
};

// "Work", " work" and "WORK  " differ only in letter case and outer spaces and count as one
// category. The six entries thus split into Work 3, Home 1, Job 1 and one without a category.
const std::vector<TEntrySpec> CategoryVault = {
    {"Alpha", "", "a", "", "Home"},  {"Mail", "", "m", "", "Work"}, {"GitHub", "", "g", "", " work"},
    {"Bank", "", "b", "", "WORK  "}, {"Loose", "", "l", "", ""},    {"Zulu", "", "z", "", "Job"},
};

TEST_F(CategoryTest, OnlyCategoriesOfferTheMenu)
{
    OpenVaultWith(CategoryVault);
    // Opened for a real category first, so that "Work" is still there to be found if the keys
    // below are ignored as they should be.
    OpenMenuOf("Work");
    for (const QString& key : {QString(), QString("#none")}) {
        form->View()->NavList()->OnItemMenu(key, QPoint(10, 10));
        EXPECT_EQ(form->MenuCategory(), "Work");
        EXPECT_FALSE(form->VaultCommands().CategoryMenu()->isVisible());
    }
    QStringList items;
    for (const QAction* action : form->VaultCommands().CategoryMenu()->actions()) {
        // The enabled state goes into the text, so one comparison covers wording, order and state.
        items << action->text() + (action->isEnabled() ? "" : " (disabled)");
    }
    EXPECT_EQ(items, QStringList({"Rename category...", "Remove category (keep entries)"}));
}

TEST_F(CategoryTest, RenameAppliesToEveryEntryOfTheCategoryAndSelectsIt)
{
    OpenVaultWith(CategoryVault);
    // Once the outer spaces are trimmed, the name differs from the old one only in letter case.
    // That still counts as a rename and is written to the three entries, whatever their spelling
    // was.
    const QStringList texts = Rename("Work", "  work ");
    ASSERT_EQ(texts.size(), 3);
    EXPECT_EQ(texts[0], "Rename category");
    EXPECT_EQ(texts[1], "The new name is applied to all 3 entries in \"Work\". If another category already has "
                        "this name, the two are combined.");
    EXPECT_EQ(Message(), "Category renamed to \"work\" (3 entries)");
    EXPECT_EQ(NavCaptions(), QStringList({"All items 6", "[Categories]", "Home 1", "Job 1", "work 3", "Uncategorized 1",
                                          "Password health 6"}));
    EXPECT_EQ(form->View()->NavList()->SelectedKey(), "work");
    EXPECT_EQ(ListedTitles(), QStringList({"Bank", "GitHub", "Mail"}));
    EXPECT_EQ(CategoriesOf(EntriesOnDisk(VaultFile())),
              QStringList({"Alpha=Home", "Bank=work", "GitHub=work", "Loose=", "Mail=work", "Zulu=Job"}));

    // Into another existing category: the two are joined, also when it is written in other case.
    Rename("work", "Home");
    // The message counts the 3 renamed entries; the joined category holds 4, since Alpha was
    // already in Home.
    EXPECT_EQ(Message(), "Category renamed to \"Home\" (3 entries)");
    EXPECT_EQ(NavCaptions(),
              QStringList({"All items 6", "[Categories]", "Home 4", "Job 1", "Uncategorized 1", "Password health 6"}));
    // One entry joins the four in Home. The message quotes the name as typed, "home", while the
    // navigation keeps the spelling "Home" and now counts 5.
    Rename("Job", "home");
    EXPECT_EQ(Message(), "Category renamed to \"home\" (1 entry)");
    EXPECT_EQ(NavCaptions(),
              QStringList({"All items 6", "[Categories]", "Home 5", "Uncategorized 1", "Password health 6"}));
    EXPECT_EQ(form->View()->NavList()->SelectedKey(), "Home");
    EXPECT_EQ(ListedTitles().size(), 5);
}

TEST_F(CategoryTest, SameNameOrCancelChangesNothing)
{
    OpenVaultWith(CategoryVault);
    const QByteArray before = ReadBytes(VaultFile());
    const QString summary = Message();
    // Confirms the dialog without changing the name; the byte comparison below shows that this
    // does not save.
    Rename("Work", "Work");
    // Here a different name is typed but the dialog is cancelled, so the typed text must have no
    // effect.
    OpenMenuOf("Work");
    Expect("Rename category", [](TThemedDialog& dialog) {
        Input(dialog, "input")->SetText("Other");
        Cancel(dialog);
    });
    form->VaultCommands().RenameCategory();
    ASSERT_TRUE(AllDialogsCame());
    EXPECT_EQ(ReadBytes(VaultFile()), before);
    EXPECT_EQ(Message(), summary);
    EXPECT_EQ(form->CountInCategory("Work"), 3);
}

TEST_F(CategoryTest, RemoveKeepsTheEntriesAndSelectsAllItems)
{
    OpenVaultWith(CategoryVault);
    // Selects the category that is about to vanish, so the selection has to move; it must end up
    // on the first item, All items.
    SelectNavKey("Work");
    OpenMenuOf("Work");
    QStringList texts;
    // Starts with a kind other than the expected one, so the check below cannot pass if the action
    // never ran.
    TButtonKind confirmKind = bkDanger;
    QString confirmCaption;
    Expect("Remove category?", [&](TThemedDialog& dialog) {
        texts = Texts(dialog);
        confirmKind = dialog.PrimaryButton()->Kind();
        confirmCaption = dialog.PrimaryButton()->Caption();
        Press(dialog);
    });
    MenuAction(form->VaultCommands().CategoryMenu(), "Remove category (keep entries)")->trigger();
    ASSERT_TRUE(AllDialogsCame());

    EXPECT_EQ(texts, QStringList({"Remove category?",
                                  "\"Work\" will be removed. Its 3 entries are kept and moved to Uncategorized."}));
    EXPECT_EQ(confirmKind, bkPrimary);
    EXPECT_EQ(confirmCaption, "Remove category");
    EXPECT_EQ(Message(), "Category \"Work\" removed");
    // The three entries from Work join Loose, which makes 4, and the total stays at 6.
    EXPECT_EQ(NavCaptions(),
              QStringList({"All items 6", "[Categories]", "Home 1", "Job 1", "Uncategorized 4", "Password health 6"}));
    EXPECT_EQ(form->View()->NavList()->ItemIndex(), 0);
    EXPECT_EQ(ListedTitles().size(), 6);
    // On disk the category is emptied, including the entries that had spelled it " work" and "WORK
    // ".
    EXPECT_EQ(CategoriesOf(EntriesOnDisk(VaultFile())),
              QStringList({"Alpha=Home", "Bank=", "GitHub=", "Loose=", "Mail=", "Zulu=Job"}));

    // Declined: nothing happens.
    OpenMenuOf("Home");
    Expect("Remove category?", [](TThemedDialog& dialog) { Cancel(dialog); });
    form->VaultCommands().RemoveCategory();
    ASSERT_TRUE(AllDialogsCame());
    EXPECT_EQ(form->CountInCategory("Home"), 1);
}

TEST_F(CategoryTest, FailedSaveKeepsTheRenameInMemory)
{
    OpenVaultWith(CategoryVault);
    // Throws at whatever step comes first, so no save can succeed until the hook is taken away.
    form->Vault().SetWriteStepHook([](TWriteStep) { throw EVaultError("The disk is full."); });
    OpenMenuOf("Job");
    Expect("Rename category", [](TThemedDialog& dialog) {
        Input(dialog, "input")->SetText("Career");
        Press(dialog);
    });
    QStringList texts;
    // Follows the rename dialog within the same command, so it too is registered before the call.
    Expect("Saving failed", [&](TThemedDialog& dialog) {
        texts = Texts(dialog);
        Press(dialog);
    });
    form->VaultCommands().RenameCategory();
    ASSERT_TRUE(AllDialogsCame());
    EXPECT_EQ(texts, QStringList({"Saving failed", "The disk is full."}));
    // Unlike a failed password change, the rename is not rolled back: the list already shows and
    // selects the new name.
    EXPECT_EQ(form->View()->NavList()->SelectedKey(), "Career");
    EXPECT_EQ(form->CountInCategory("Career"), 1);
    // Removed before the window is torn down, so that the simulated failure ends with this test.
    form->Vault().SetWriteStepHook({});
}

// About
// -----

TEST_F(VaultCommandsTest, AboutShowsTheVersionTheIterationsAndTheVaultPath)
{
    OpenVaultWith(ThreeEntries);
    QStringList texts;
    Expect("About Keyhollow", [&](TThemedDialog& dialog) {
        texts = Texts(dialog);
        Press(dialog);
    });
    MenuAction(form->VaultCommands().SettingsMenu(), "About Keyhollow")->trigger();
    ASSERT_TRUE(AllDialogsCame());
    // On a list of strings, contains compares whole elements, so each text must match exactly, but
    // its place in the dialog does not matter.
    EXPECT_TRUE(texts.contains("Keyhollow"));
    EXPECT_TRUE(texts.contains("Version 2.1.0"));
    EXPECT_TRUE(texts.contains(QString::fromUtf8("AES-256 encryption · PBKDF2-SHA256, 600000 iterations")));
    EXPECT_TRUE(texts.contains("Vault: " + VaultFile()));
}

}  // namespace
