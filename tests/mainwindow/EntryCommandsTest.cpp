// New, edit and delete through the real main window: where each is reached from, what is saved,
// what is selected and announced, and a save that fails.
#include "MainWindowHarness.h"

#include "controls/EntryList.h"
#include "controls/FieldCard.h"
#include "controls/InputFrame.h"
#include "controls/ModernControls.h"
#include "controls/NavList.h"
#include "controls/ToastBar.h"

#include <QDir>
#include <QLineEdit>
#include <QTest>
#include <cerrno>

namespace {

// The tests count on how these three differ. GitHub is the only entry in Work, Bank is the only
// one in Finance and has no user name, and Mail is the only one without a category or an address.
// Giving a second entry one of those categories would break the tests that watch a category row
// vanish or count its entries.
const std::vector<TEntrySpec> ThreeEntries = {
    {"GitHub", "octo", "gh-secret", "github.com", "Work"},
    {"Mail", "me@example.org", "mail-secret", "", ""},
    {"Bank", "", "bank-secret", "https://bank.example", "Finance"},
};

}  // namespace

class EntryCommandsTest : public MainWindowHarness {};

TEST_F(EntryCommandsTest, NewEntryLandsInTheChosenCategoryIsSavedSelectedAndAnnounced)
{
    OpenVaultWith(ThreeEntries);
    SelectNavKey("Work");
    // "git" matches GitHub but not the title Wiki, so the new entry can be listed only if adding
    // it clears the search. Without this text the check for an empty search box would prove
    // nothing.
    form->View()->SearchBox()->SetText("git");

    // The answer has to be registered before the click: the dialog is already answered and gone
    // when the next statement checks for it.
    Expect("New entry", [](TThemedDialog& dialog) {
        // The dialog takes its category from the row chosen in the navigation, which is Work here.
        EXPECT_EQ(Input(dialog, "category")->Text(), "Work");
        EXPECT_FALSE(Input(dialog, "password")->Text().isEmpty());  // generated at once
        Input(dialog, "title")->SetText("Wiki");
        Input(dialog, "username")->SetText("editor");
        Press(dialog);
    });
    form->View()->AddButton()->Click();
    ASSERT_TRUE(AllDialogsCame());

    // Read back from the vault file, so this shows that the entry was saved and not merely added
    // in memory.
    EXPECT_EQ(TitlesOnDisk(), QStringList({"Bank", "GitHub", "Mail", "Wiki"}));
    EXPECT_TRUE(form->View()->SearchBox()->Text().isEmpty());
    EXPECT_EQ(form->View()->NavList()->SelectedKey(), "Work");
    // The navigation stays on Work because Wiki was saved in that category, so the list shows only
    // the entries of Work.
    EXPECT_EQ(ListedTitles(), QStringList({"GitHub", "Wiki"}));
    EXPECT_EQ(SelectedTitle(), "Wiki");
    EXPECT_EQ(FromSecret(form->View()->Details()->UsernameCard()->Value()), "editor");
    EXPECT_EQ(form->View()->StatusStrip()->Message(), "\"Wiki\" added");
    EXPECT_EQ(form->View()->StatusStrip()->Kind(), tkSuccess);
    // The count of the selected navigation row must be refreshed too: GitHub was in Work already
    // and Wiki joins it, which makes 2.
    EXPECT_EQ(form->View()->NavList()->Items()[std::size_t(form->View()->NavList()->ItemIndex())].Count, 2);
}

TEST_F(EntryCommandsTest, NewEntryOutsideTheChosenCategoryIsShownUnderAllItems)
{
    OpenVaultWith(ThreeEntries);
    // The key "#none" stands for the row of entries without a category. That row exists here
    // because Mail has none.
    SelectNavKey("#none");

    // Ctrl+N while "Uncategorized" is chosen: no category is pre-filled.
    Expect("New entry", [](TThemedDialog& dialog) {
        EXPECT_TRUE(Input(dialog, "category")->Text().isEmpty());
        Input(dialog, "title")->SetText("Router");
        Input(dialog, "category")->SetText("Home");
        Press(dialog);
    });
    PressKey(Qt::Key_N, Qt::ControlModifier);
    ASSERT_TRUE(AllDialogsCame());

    // The empty key is the "All items" row. Router went into Home, so staying on "Uncategorized"
    // would have hidden the entry just added; the view moves to where it can be shown and
    // selected.
    EXPECT_EQ(form->View()->NavList()->SelectedKey(), "");
    EXPECT_EQ(SelectedTitle(), "Router");
    EXPECT_EQ(form->View()->StatusStrip()->Message(), "\"Router\" added");
}

TEST_F(EntryCommandsTest, CancelledNewEntryAddsAndWritesNothing)
{
    OpenVaultWith(ThreeEntries);
    const QByteArray written = ReadBytes(VaultFile());
    const QString status = form->View()->StatusStrip()->Message();

    Expect("New entry", [](TThemedDialog& dialog) {
        Input(dialog, "title")->SetText("Never");
        Cancel(dialog);
    });
    form->View()->AddButton()->Click();
    ASSERT_TRUE(AllDialogsCame());

    EXPECT_EQ(form->Vault().Count(), 3);
    EXPECT_EQ(ReadBytes(VaultFile()), written);  // every save writes a new IV
    // Cancelling must also leave the status text alone, so it is compared with the text read
    // before the dialog came up.
    EXPECT_EQ(form->View()->StatusStrip()->Message(), status);
}

TEST_F(EntryCommandsTest, EditIsReachedFromTheButtonCtrlEEnterAndDoubleClick)
{
    OpenVaultWith(ThreeEntries);
    SelectTitle("Mail");
    const QByteArray written = ReadBytes(VaultFile());
    // Four routes to the same command. They run one after another in one window, which works
    // because each dialog is cancelled and Mail therefore stays selected and unchanged for the
    // next route.
    const std::vector<std::pair<const char*, std::function<void()>>> ways = {
        {"Edit button", [this] { form->View()->Details()->EditButton()->Click(); }},
        {"Ctrl+E", [this] { PressKey(Qt::Key_E, Qt::ControlModifier); }},
        {"Enter in the list",
         [this] {
             // The Enter key is sent to the list itself, so the list gets the focus first, as it
             // would have when a user works in it.
             form->View()->EntryList()->setFocus();
             QTest::keyClick(form->View()->EntryList(), Qt::Key_Return);
         }},
        {"double click",
         [this] {
             // The click must land inside the row of the selected entry, so its height is worked
             // out from that row's top edge plus 20 pixels. A fixed position would hit another
             // entry as soon as the order of the list changed.
             const int y = form->View()->EntryList()->RowTop(form->View()->EntryList()->ItemIndex()) + 20;
             QTest::mouseDClick(form->View()->EntryList(), Qt::LeftButton, {}, QPoint(120, y));
         }},
    };
    for (const auto& [name, open] : ways) {
        SCOPED_TRACE(name);
        Expect("Edit entry", [](TThemedDialog& dialog) {
            EXPECT_EQ(Input(dialog, "title")->Text(), "Mail");
            Cancel(dialog);
        });
        open();
        // A failed expectation here does not end the loop, so the remaining routes still run and
        // the trace tells which one failed.
        EXPECT_TRUE(AllDialogsCame());
    }
    // Four cancelled edits must leave the file byte for byte as it was. Even a save of unchanged
    // entries would show, since it would write a new IV.
    EXPECT_EQ(ReadBytes(VaultFile()), written);
}

TEST_F(EntryCommandsTest, EditSavesRefillsTheNavigationAndKeepsTheEntrySelected)
{
    OpenVaultWith(ThreeEntries);
    SelectTitle("Mail");

    Expect("Edit entry", [](TThemedDialog& dialog) {
        EXPECT_EQ(Input(dialog, "username")->Text(), "me@example.org");
        Input(dialog, "title")->SetText("Post");
        // Mail was the only entry without a category. Moving it to Home therefore has to do two
        // things to the navigation: add a Home row and remove the "#none" row.
        Input(dialog, "category")->SetText("Home");
        Press(dialog);
    });
    form->View()->Details()->EditButton()->Click();
    ASSERT_TRUE(AllDialogsCame());

    EXPECT_EQ(TitlesOnDisk(), QStringList({"Bank", "GitHub", "Post"}));
    // The selection has to follow the entry through the refill of the lists, although its title,
    // its category and possibly its position have changed.
    EXPECT_EQ(SelectedTitle(), "Post");
    EXPECT_GT(form->SelectedEntry()->Modified, 0);
    EXPECT_EQ(form->View()->StatusStrip()->Message(), "Changes saved");
    EXPECT_EQ(form->View()->StatusStrip()->Kind(), tkSuccess);
    QStringList keys;
    for (const TNavItem& item : form->View()->NavList()->Items()) {
        keys << item.Key;
    }
    EXPECT_TRUE(keys.contains("Home"));
    EXPECT_FALSE(keys.contains("#none"));  // every entry has a category now
}

TEST_F(EntryCommandsTest, FailedSaveAfterAnEditKeepsTheEditedValuesOnScreen)
{
    OpenVaultWith(ThreeEntries);
    SelectTitle("GitHub");
    // A folder where the temporary file must be created makes the save fail, also for root.
    ASSERT_TRUE(QDir().mkdir(VaultFile() + ".tmp"));

    Expect("Edit entry", [](TThemedDialog& dialog) {
        Input(dialog, "title")->SetText("GitLab");
        Input(dialog, "website")->SetText("gitlab.com");
        Press(dialog);
    });
    // Filled by the second dialog's answer. Capturing it by reference is sound because both
    // dialogs are over before the click below returns, while this variable lives to the end of the
    // test.
    QString failure;
    // The second dialog follows from the first: accepting the edit starts the save, the save
    // fails, and the failure is reported before the command ends. The two answers are registered
    // in that order.
    Expect("Saving failed", [&failure](TThemedDialog& dialog) {
        failure = Texts(dialog).join("\n");
        Press(dialog);
    });
    form->View()->Details()->EditButton()->Click();
    ASSERT_TRUE(AllDialogsCame());

    EXPECT_TRUE(failure.startsWith("Saving failed\n")) << failure.toStdString();
    // The message has to name the path that could not be written, here the temporary file and not
    // the vault file.
    EXPECT_TRUE(failure.contains(VaultFile() + ".tmp")) << failure.toStdString();
    // The list shows the edited title although nothing was written, so the edit is not rolled back
    // when the save fails.
    EXPECT_EQ(ListedTitles(), QStringList({"Bank", "GitLab", "Mail"}));
    EXPECT_EQ(SelectedTitle(), "GitLab");
    EXPECT_EQ(FromSecret(form->View()->Details()->WebsiteCard()->Value()), "gitlab.com");
    // The failure is not announced as a success.
    EXPECT_EQ(form->View()->StatusStrip()->Message(), "Saving failed");
    EXPECT_EQ(form->View()->StatusStrip()->Kind(), tkError);
    // The save failed at the temporary file, before the vault file was touched, so the disk still
    // holds the old title GitHub.
    EXPECT_EQ(TitlesOnDisk(), QStringList({"Bank", "GitHub", "Mail"}));

    // The change stays in memory and goes out with the next successful save.
    ASSERT_TRUE(QDir().rmdir(VaultFile() + ".tmp"));
    SelectTitle("Mail");
    // Deleting another entry is used as the next save, now that the obstacle is gone. A save
    // writes the whole vault, so it carries the pending edit along.
    Expect("Delete entry?", [](TThemedDialog& dialog) { Press(dialog); });
    form->View()->Details()->DeleteButton()->Click();
    ASSERT_TRUE(AllDialogsCame());
    // Of Bank, GitHub and Mail on disk, Mail is gone by the deletion and GitHub has become GitLab
    // by the edit that failed to save earlier.
    EXPECT_EQ(TitlesOnDisk(), QStringList({"Bank", "GitLab"}));
}

TEST_F(EntryCommandsTest, DeleteAsksFirstAndTheLastEntryOfACategoryTakesTheCategoryAlong)
{
    OpenVaultWith(ThreeEntries);
    SelectNavKey("Finance");
    // Choosing a category selects an entry in it, so the delete command below has Bank as its
    // target without a further selection.
    ASSERT_EQ(SelectedTitle(), "Bank");

    Expect("Delete entry?", [](TThemedDialog& dialog) {
        EXPECT_EQ(Texts(dialog),
                  QStringList({"Delete entry?", "\"Bank\" will be permanently removed from the vault."}));
        EXPECT_EQ(dialog.PrimaryButton()->Caption(), "Delete");
        EXPECT_EQ(dialog.PrimaryButton()->Kind(), bkDanger);
        Cancel(dialog);
    });
    form->View()->Details()->DeleteButton()->Click();
    ASSERT_TRUE(AllDialogsCame());
    // Cancelling the question keeps the entry, which the second half of the test needs in order to
    // delete it by key.
    EXPECT_EQ(form->Vault().Count(), 3);

    // The Delete key in the entry list reaches the same command.
    Expect("Delete entry?", [](TThemedDialog& dialog) { Press(dialog); });
    form->View()->EntryList()->setFocus();
    QTest::keyClick(form->View()->EntryList(), Qt::Key_Delete);
    ASSERT_TRUE(AllDialogsCame());

    EXPECT_EQ(TitlesOnDisk(), QStringList({"GitHub", "Mail"}));
    // Bank was the last entry in Finance, so that row disappears while it is selected. The
    // selection falls back to "All items", the row with the empty key.
    EXPECT_EQ(form->View()->NavList()->SelectedKey(), "");
    for (const TNavItem& item : form->View()->NavList()->Items()) {
        EXPECT_NE(item.Key, "Finance");
    }
    EXPECT_EQ(ListedTitles(), QStringList({"GitHub", "Mail"}));
    // With Bank gone the first entry left in the list is selected, so the details pane is not left
    // without an entry.
    EXPECT_EQ(SelectedTitle(), "GitHub");
    EXPECT_EQ(form->View()->StatusStrip()->Message(), "\"Bank\" deleted");
    EXPECT_EQ(form->View()->StatusStrip()->Kind(), tkNeutral);
}

TEST_F(EntryCommandsTest, CommandsThatNeedAnEntryDoNothingWithoutOne)
{
    OpenVaultWith(ThreeEntries);
    // A search without a match empties the list and with it the selection. That gives commands
    // without a target while the vault still holds three entries.
    form->View()->SearchBox()->SetText("nothing matches this");
    ASSERT_EQ(form->SelectedEntry(), nullptr);
    const QString status = form->View()->StatusStrip()->Message();

    form->View()->Details()->EditButton()->Click();
    form->View()->Details()->DeleteButton()->Click();
    PressKey(Qt::Key_E, Qt::ControlModifier);
    PressKey(Qt::Key_B, Qt::ControlModifier);
    PressKey(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    PressKey(Qt::Key_U, Qt::ControlModifier);
    form->View()->EntryList()->setFocus();
    QTest::keyClick(form->View()->EntryList(), Qt::Key_Delete);
    QTest::keyClick(form->View()->EntryList(), Qt::Key_Return);

    EXPECT_TRUE(AllDialogsCame());
    // Together with the two checks below, this covers the different effects the commands could
    // have had: an entry deleted, a secret copied to the clipboard, an address opened.
    EXPECT_EQ(form->Vault().Count(), 3);
    EXPECT_FALSE(form->Clipboard().Pending());
    EXPECT_TRUE(openedUrls.empty());
    EXPECT_EQ(form->View()->StatusStrip()->Message(), status);
}

TEST_F(EntryCommandsTest, ShowHideSwapsTheGlyphAndAnotherEntryStartsMasked)
{
    OpenVaultWith(ThreeEntries);
    SelectTitle("GitHub");
    TFieldCard* card = form->View()->Details()->PasswordCard();
    TModernButton* showHide = card->Actions().at(1);
    // Pins the order of the card's buttons: the second one is the show/hide button. Reordering
    // them would otherwise make the clicks below hit something else.
    ASSERT_EQ(showHide, form->View()->Details()->ShowHideButton());

    showHide->Click();
    EXPECT_TRUE(card->Revealed);
    EXPECT_EQ(showHide->Glyph(), glEyeOff);
    showHide->Click();
    EXPECT_FALSE(card->Revealed);
    EXPECT_EQ(showHide->Glyph(), glEye);

    // Reveals the password of GitHub and leaves it so. The same card then shows Mail, so it must
    // be masked again on the change of entry, or the next password would appear in plain text.
    showHide->Click();
    SelectTitle("Mail");
    EXPECT_FALSE(card->Revealed);
    EXPECT_EQ(showHide->Glyph(), glEye);
}

TEST_F(EntryCommandsTest, OpenInBrowserAddsHttpsOnlyToAnAddressWithoutScheme)
{
    OpenVaultWith({
        {"Bare", "", "", "github.com/login", ""},
        {"Ftp", "", "", "ftp://files.example/pub", ""},
        {"Secure", "", "", "https://bank.example", ""},
        {"None", "", "", "", ""},
    });
    // The second button of the website card opens the address; Ctrl+U below has to reach the same
    // command.
    TModernButton* open = form->View()->Details()->WebsiteCard()->Actions().at(1);

    SelectTitle("Bare");
    open->Click();
    SelectTitle("Ftp");
    PressKey(Qt::Key_U, Qt::ControlModifier);
    SelectTitle("Secure");
    open->Click();
    SelectTitle("None");
    // This entry has no address, so neither the button nor the key may open anything. That is why
    // three addresses are recorded after five attempts.
    open->Click();
    PressKey(Qt::Key_U, Qt::ControlModifier);

    ASSERT_EQ(openedUrls.size(), 3u);
    EXPECT_EQ(openedUrls[0].toString(), "https://github.com/login");
    EXPECT_EQ(openedUrls[1].toString(), "ftp://files.example/pub");
    EXPECT_EQ(openedUrls[2].toString(), "https://bank.example");
    // The strip still shows the plain summary, so neither opening an address nor trying to without
    // one leaves a message behind.
    EXPECT_EQ(
        form->View()->StatusStrip()->Message(),
        QString::fromUtf8("4 items  ·  not backed up yet (Vault settings > Back up vault)  ·  auto-lock after 5 min"));
}

TEST_F(EntryCommandsTest, SaveWhoseFolderFlushFailsIsReportedAsSavedWithAWarning)
{
    OpenVaultWith({{"GitHub", "octo", "gh-secret", "", "Work"}});
    // Replaces the step that flushes the folder with one that fails with an I/O error. The entry
    // data is written by then, so this must be told apart from a save that fails outright.
    form->Vault().SetFolderSync([](const std::string& folder) { throw EFileError("flush", folder, EIO); });
    Expect("Edit entry", [](TThemedDialog& dialog) {
        Input(dialog, "username")->SetText("octocat");
        Press(dialog);
    });
    // Calls the command directly; it works on the only entry, which is selected once the vault is
    // open.
    form->EditEntry();
    ASSERT_TRUE(AllDialogsCame());
    EXPECT_EQ(Message(), QString::fromUtf8("Changes saved — but the disk did not confirm the write"));
    // The entry is saved, yet the strip uses the error style so that the missing confirmation is
    // noticed.
    EXPECT_EQ(View().StatusStrip()->Kind(), tkError);
    // The new file is in place.
    const std::vector<TVaultEntry> onDisk = EntriesOnDisk(VaultFile());
    ASSERT_EQ(onDisk.size(), 1u);
    EXPECT_EQ(FromSecret(onDisk[0].Username), "octocat");
}
