// New, edit and delete through the real main window: where each is reached from, what is saved,
// what is selected and announced, and a save that fails.
#include "EntryCommandsFixture.h"

#include "controls/EntryList.h"
#include "controls/FieldCard.h"
#include "controls/InputFrame.h"
#include "controls/ModernControls.h"
#include "controls/NavList.h"
#include "controls/ToastBar.h"

#include <QDir>
#include <QLineEdit>
#include <QTest>

namespace {

const std::vector<TEntrySpec> ThreeEntries = {
    {"GitHub", "octo", "gh-secret", "github.com", "Work"},
    {"Mail", "me@example.org", "mail-secret", "", ""},
    {"Bank", "", "bank-secret", "https://bank.example", "Finance"},
};

}  // namespace

TEST_F(EntryCommandsTest, NewEntryLandsInTheChosenCategoryIsSavedSelectedAndAnnounced)
{
    OpenVaultWith(ThreeEntries);
    SelectNavKey("Work");
    form->SearchBox()->SetText("git");

    Expect("New entry", [](TThemedDialog& dialog) {
        EXPECT_EQ(Input(dialog, "category")->Text(), "Work");
        EXPECT_FALSE(Input(dialog, "password")->Text().isEmpty());  // generated at once
        Input(dialog, "title")->SetText("Wiki");
        Input(dialog, "username")->SetText("editor");
        Save(dialog);
    });
    form->AddButton()->Click();
    ASSERT_TRUE(DialogsAsExpected());

    EXPECT_EQ(TitlesOnDisk(), QStringList({"Bank", "GitHub", "Mail", "Wiki"}));
    EXPECT_TRUE(form->SearchBox()->Text().isEmpty());
    EXPECT_EQ(form->NavList()->SelectedKey(), "Work");
    EXPECT_EQ(ListedTitles(), QStringList({"GitHub", "Wiki"}));
    EXPECT_EQ(SelectedTitle(), "Wiki");
    EXPECT_EQ(FromSecret(form->UsernameCard()->Value()), "editor");
    EXPECT_EQ(form->StatusStrip()->Message(), "\"Wiki\" added");
    EXPECT_EQ(form->StatusStrip()->Kind(), tkSuccess);
    EXPECT_EQ(form->NavList()->Items()[std::size_t(form->NavList()->ItemIndex())].Count, 2);
}

TEST_F(EntryCommandsTest, NewEntryOutsideTheChosenCategoryIsShownUnderAllItems)
{
    OpenVaultWith(ThreeEntries);
    SelectNavKey("#none");

    // Ctrl+N while "Uncategorized" is chosen: no category is pre-filled.
    Expect("New entry", [](TThemedDialog& dialog) {
        EXPECT_TRUE(Input(dialog, "category")->Text().isEmpty());
        Input(dialog, "title")->SetText("Router");
        Input(dialog, "category")->SetText("Home");
        Save(dialog);
    });
    PressKey(Qt::Key_N, Qt::ControlModifier);
    ASSERT_TRUE(DialogsAsExpected());

    EXPECT_EQ(form->NavList()->SelectedKey(), "");
    EXPECT_EQ(SelectedTitle(), "Router");
    EXPECT_EQ(form->StatusStrip()->Message(), "\"Router\" added");
}

TEST_F(EntryCommandsTest, CancelledNewEntryAddsAndWritesNothing)
{
    OpenVaultWith(ThreeEntries);
    const QByteArray written = FileBytes(VaultFile());
    const QString status = form->StatusStrip()->Message();

    Expect("New entry", [](TThemedDialog& dialog) {
        Input(dialog, "title")->SetText("Never");
        Cancel(dialog);
    });
    form->AddButton()->Click();
    ASSERT_TRUE(DialogsAsExpected());

    EXPECT_EQ(form->Vault().Count(), 3);
    EXPECT_EQ(FileBytes(VaultFile()), written);  // every save writes a new IV
    EXPECT_EQ(form->StatusStrip()->Message(), status);
}

TEST_F(EntryCommandsTest, EditIsReachedFromTheButtonCtrlEEnterAndDoubleClick)
{
    OpenVaultWith(ThreeEntries);
    SelectTitle("Mail");
    const QByteArray written = FileBytes(VaultFile());
    const std::vector<std::pair<const char*, std::function<void()>>> ways = {
        {"Edit button", [this] { form->EditButton()->Click(); }},
        {"Ctrl+E", [this] { PressKey(Qt::Key_E, Qt::ControlModifier); }},
        {"Enter in the list",
         [this] {
             form->EntryList()->setFocus();
             QTest::keyClick(form->EntryList(), Qt::Key_Return);
         }},
        {"double click",
         [this] {
             const int y = form->EntryList()->RowTop(form->EntryList()->ItemIndex()) + 20;
             QTest::mouseDClick(form->EntryList(), Qt::LeftButton, {}, QPoint(120, y));
         }},
    };
    for (const auto& [name, open] : ways) {
        SCOPED_TRACE(name);
        Expect("Edit entry", [](TThemedDialog& dialog) {
            EXPECT_EQ(Input(dialog, "title")->Text(), "Mail");
            Cancel(dialog);
        });
        open();
        EXPECT_TRUE(DialogsAsExpected());
    }
    EXPECT_EQ(FileBytes(VaultFile()), written);
}

TEST_F(EntryCommandsTest, EditSavesRefillsTheNavigationAndKeepsTheEntrySelected)
{
    OpenVaultWith(ThreeEntries);
    SelectTitle("Mail");

    Expect("Edit entry", [](TThemedDialog& dialog) {
        EXPECT_EQ(Input(dialog, "username")->Text(), "me@example.org");
        Input(dialog, "title")->SetText("Post");
        Input(dialog, "category")->SetText("Home");
        Save(dialog);
    });
    form->EditButton()->Click();
    ASSERT_TRUE(DialogsAsExpected());

    EXPECT_EQ(TitlesOnDisk(), QStringList({"Bank", "GitHub", "Post"}));
    EXPECT_EQ(SelectedTitle(), "Post");
    EXPECT_GT(form->SelectedEntry()->Modified, 0);
    EXPECT_EQ(form->StatusStrip()->Message(), "Changes saved");
    EXPECT_EQ(form->StatusStrip()->Kind(), tkSuccess);
    QStringList keys;
    for (const TNavItem& item : form->NavList()->Items()) {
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
        Save(dialog);
    });
    QString failure;
    Expect("Saving failed", [&failure](TThemedDialog& dialog) {
        failure = Texts(dialog).join("\n");
        Save(dialog);
    });
    form->EditButton()->Click();
    ASSERT_TRUE(DialogsAsExpected());

    EXPECT_TRUE(failure.startsWith("Saving failed\n")) << failure.toStdString();
    EXPECT_TRUE(failure.contains(VaultFile() + ".tmp")) << failure.toStdString();
    EXPECT_EQ(ListedTitles(), QStringList({"Bank", "GitLab", "Mail"}));
    EXPECT_EQ(SelectedTitle(), "GitLab");
    EXPECT_EQ(FromSecret(form->WebsiteCard()->Value()), "gitlab.com");
    // The failure is not announced as a success.
    EXPECT_EQ(form->StatusStrip()->Message(), "Saving failed");
    EXPECT_EQ(form->StatusStrip()->Kind(), tkError);
    EXPECT_EQ(TitlesOnDisk(), QStringList({"Bank", "GitHub", "Mail"}));

    // The change stays in memory and goes out with the next successful save.
    ASSERT_TRUE(QDir().rmdir(VaultFile() + ".tmp"));
    SelectTitle("Mail");
    Expect("Delete entry?", [](TThemedDialog& dialog) { Save(dialog); });
    form->DeleteButton()->Click();
    ASSERT_TRUE(DialogsAsExpected());
    EXPECT_EQ(TitlesOnDisk(), QStringList({"Bank", "GitLab"}));
}

TEST_F(EntryCommandsTest, DeleteAsksFirstAndTheLastEntryOfACategoryTakesTheCategoryAlong)
{
    OpenVaultWith(ThreeEntries);
    SelectNavKey("Finance");
    ASSERT_EQ(SelectedTitle(), "Bank");

    Expect("Delete entry?", [](TThemedDialog& dialog) {
        EXPECT_EQ(Texts(dialog),
                  QStringList({"Delete entry?", "\"Bank\" will be permanently removed from the vault."}));
        EXPECT_EQ(dialog.PrimaryButton()->Caption(), "Delete");
        EXPECT_EQ(dialog.PrimaryButton()->Kind(), bkDanger);
        Cancel(dialog);
    });
    form->DeleteButton()->Click();
    ASSERT_TRUE(DialogsAsExpected());
    EXPECT_EQ(form->Vault().Count(), 3);

    // The Delete key in the entry list reaches the same command.
    Expect("Delete entry?", [](TThemedDialog& dialog) { Save(dialog); });
    form->EntryList()->setFocus();
    QTest::keyClick(form->EntryList(), Qt::Key_Delete);
    ASSERT_TRUE(DialogsAsExpected());

    EXPECT_EQ(TitlesOnDisk(), QStringList({"GitHub", "Mail"}));
    EXPECT_EQ(form->NavList()->SelectedKey(), "");
    for (const TNavItem& item : form->NavList()->Items()) {
        EXPECT_NE(item.Key, "Finance");
    }
    EXPECT_EQ(ListedTitles(), QStringList({"GitHub", "Mail"}));
    EXPECT_EQ(SelectedTitle(), "GitHub");
    EXPECT_EQ(form->StatusStrip()->Message(), "\"Bank\" deleted");
    EXPECT_EQ(form->StatusStrip()->Kind(), tkNeutral);
}

TEST_F(EntryCommandsTest, CommandsThatNeedAnEntryDoNothingWithoutOne)
{
    OpenVaultWith(ThreeEntries);
    form->SearchBox()->SetText("nothing matches this");
    ASSERT_EQ(form->SelectedEntry(), nullptr);
    const QString status = form->StatusStrip()->Message();

    form->EditButton()->Click();
    form->DeleteButton()->Click();
    PressKey(Qt::Key_E, Qt::ControlModifier);
    PressKey(Qt::Key_B, Qt::ControlModifier);
    PressKey(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    PressKey(Qt::Key_U, Qt::ControlModifier);
    form->EntryList()->setFocus();
    QTest::keyClick(form->EntryList(), Qt::Key_Delete);
    QTest::keyClick(form->EntryList(), Qt::Key_Return);

    EXPECT_TRUE(DialogsAsExpected());
    EXPECT_EQ(form->Vault().Count(), 3);
    EXPECT_FALSE(form->ClipboardPending());
    EXPECT_TRUE(openedUrls.empty());
    EXPECT_EQ(form->StatusStrip()->Message(), status);
}

TEST_F(EntryCommandsTest, ShowHideSwapsTheGlyphAndAnotherEntryStartsMasked)
{
    OpenVaultWith(ThreeEntries);
    SelectTitle("GitHub");
    TFieldCard* card = form->PasswordCard();
    TModernButton* showHide = card->Actions().at(1);
    ASSERT_EQ(showHide, form->ShowHideButton());

    showHide->Click();
    EXPECT_TRUE(card->Revealed);
    EXPECT_EQ(showHide->Glyph(), glEyeOff);
    showHide->Click();
    EXPECT_FALSE(card->Revealed);
    EXPECT_EQ(showHide->Glyph(), glEye);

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
    TModernButton* open = form->WebsiteCard()->Actions().at(1);

    SelectTitle("Bare");
    open->Click();
    SelectTitle("Ftp");
    PressKey(Qt::Key_U, Qt::ControlModifier);
    SelectTitle("Secure");
    open->Click();
    SelectTitle("None");
    open->Click();
    PressKey(Qt::Key_U, Qt::ControlModifier);

    ASSERT_EQ(openedUrls.size(), 3u);
    EXPECT_EQ(openedUrls[0].toString(), "https://github.com/login");
    EXPECT_EQ(openedUrls[1].toString(), "ftp://files.example/pub");
    EXPECT_EQ(openedUrls[2].toString(), "https://bank.example");
    EXPECT_EQ(
        form->StatusStrip()->Message(),
        QString::fromUtf8("4 items  ·  not backed up yet (Vault settings > Back up vault)  ·  auto-lock after 5 min"));
}
