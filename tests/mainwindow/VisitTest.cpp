// One whole visit of a user, through the window only, and what the vault file holds afterwards.
#include "MainWindowHarness.h"

#include "controls/EntryList.h"
#include "controls/IconPicker.h"
#include "controls/InputFrame.h"
#include "controls/ModernButton.h"
#include "controls/NavList.h"
#include "controls/SwatchPicker.h"
#include "controls/ToastBar.h"
#include "lockscreen/LockScreen.h"
#include "platform/FileChoice.h"

#include <QAction>
#include <QClipboard>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

namespace {

// What the user types for one entry. The same rows are the expected values when the vault file is
// read at the end. Typed fills them by position, so a member added anywhere but last shifts each
// row.
struct TTyped {
    QString Title;
    QString Username;
    QString Password;
    QString Website;
    QString Category;
    QString Notes;
    QString IconId;     // empty: the letter avatar
    int ColorCell = 0;  // 0: the automatic colour
};

// The order matters: row 0 has to be GitHub and row 1 Mail, as the test picks both by index. Two
// rows in Work and one in Home give the category counts, and the umlaut in Mail's password takes
// bytes beyond ASCII through the clipboard and the file.
const std::vector<TTyped> Typed = {
    {"GitHub", "octo", "gh-pass-1", "github.com", "Work", "2FA on the phone", "code", 3},
    {"Mail", "me@example.org", QString::fromUtf8("m\xC3\xA4il-pass-2"), "https://mail.example.org", "Work", "", "", 0},
    {"Bank", "12345", "bank-pass-3", "", "Home", "PIN card in the drawer", "bank", 0},
};

const char* const NewMasterPassword = "a much longer passphrase";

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

class VisitTest : public MainWindowHarness {
protected:
    // Adds an entry with the "+" button, typing every field; returns the colour the picker chose.
    QString AddEntry(const TTyped& typed)
    {
        QString colour;
        // Registered before the click, so that the handler is waiting when the dialog opens. It
        // captures the locals by reference and must have run before AddEntry returns.
        Expect("New entry", [&](TThemedDialog& dialog) {
            Input(dialog, "title")->SetText(typed.Title);
            Input(dialog, "username")->SetText(typed.Username);
            Input(dialog, "password")->SetText(typed.Password);
            Input(dialog, "website")->SetText(typed.Website);
            Input(dialog, "category")->SetText(typed.Category);
            Input(dialog, "notes")->SetText(typed.Notes);
            dialog.findChild<TIconPicker*>("icon")->SetIconId(typed.IconId);
            auto* swatches = dialog.findChild<TSwatchPicker*>("color");
            swatches->SetSelected(typed.ColorCell);
            // Read before the dialog is pressed away. Cell 0 yields an empty string and cell 3 a
            // colour, which the last checks of the test rely on.
            colour = swatches->ColorHex();
            Press(dialog);
        });
        form->View()->AddButton()->Click();
        EXPECT_TRUE(AllDialogsCame()) << typed.Title.toStdString();
        return colour;
    }

    // Looks the title up among the rows now listed, so search and category decide whether it can
    // be found. A missing title gives index -1; the ASSERT then leaves only this helper, and the
    // test goes on.
    void SelectTitle(const QString& title)
    {
        const int index = int(ListedTitles().indexOf(title));
        ASSERT_GE(index, 0) << title.toStdString();
        form->View()->EntryList()->SetItemIndex(index);
    }
};

TEST_F(VisitTest, CreateFillBackUpRekeyLockImportRenameDeleteQuit)
{
    // Entry times count days from 30 December 1899, so 1 January 1900 is day 2. Today's whole
    // number, taken before the first entry is made, is the lowest time an entry of this visit can
    // have.
    const double visitStart = QDate(1899, 12, 30).daysTo(QDate::currentDate());
    MakeForm();
    ShowForm();

    // A new vault.
    ASSERT_TRUE(form->LockScreen()->CreateMode());
    Submit(TestPassword);
    ASSERT_TRUE(form->Vault().IsOpen());
    EXPECT_EQ(Message(), QString::fromUtf8("Vault created — add your first entry with +"));

    // Three entries in two categories.
    std::vector<QString> colours;
    for (const TTyped& typed : Typed) {
        colours.push_back(AddEntry(typed));
    }
    EXPECT_EQ(NavCaptions(), QStringList({"All items 3", "[Categories]", "Home 1", "Work 2", "Password health"}));

    // Search, then copy a password.
    form->View()->SearchBox()->SetText("MAIL.example");
    // Only Mail's website contains this text, and it does so in small letters: the search looks
    // beyond titles and ignores case.
    EXPECT_EQ(ListedTitles(), QStringList({"Mail"}));
    QTest::keyClick(form->View()->SearchBox()->Edit(), Qt::Key_Escape);
    EXPECT_EQ(ListedTitles(), QStringList({"Bank", "GitHub", "Mail"}));
    SelectTitle("Mail");
    QTest::keyClick(form->View()->EntryList(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(QGuiApplication::clipboard()->text() == Typed[1].Password);

    // A backup on a stick.
    const QString stick = Home() + "/stick";
    ASSERT_TRUE(QDir().mkpath(stick));
    Expect("Backup saved", [](TThemedDialog& dialog) { Press(dialog); });
    // Answers the next file request without a real file dialog. One answer serves one request, so
    // the import further down sets it again.
    SetNextFileChoiceForTesting(stick + "/Keyhollow-backup.khw");
    MenuAction(form->VaultCommands().SettingsMenu(), "Back up vault...")->trigger();
    ASSERT_TRUE(AllDialogsCame());
    EXPECT_GT(form->LastBackupOf(VaultFile()), 0.0);

    // A new master password.
    Expect("Change master password", [](TThemedDialog& dialog) {
        Input(dialog, "current")->SetText(TestPassword);
        Input(dialog, "new")->SetText(NewMasterPassword);
        Input(dialog, "confirm")->SetText(NewMasterPassword);
        Press(dialog);
    });
    MenuAction(form->VaultCommands().SettingsMenu(), "Change master password...")->trigger();
    ASSERT_TRUE(AllDialogsCame());

    // Lock: the copied password leaves the clipboard. The old password no longer opens the vault.
    QTest::keyClick(form->View()->EntryList(), Qt::Key_L, Qt::ControlModifier);
    ASSERT_FALSE(form->Vault().IsOpen());
    EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());
    Submit(TestPassword);
    EXPECT_FALSE(form->Vault().IsOpen());
    Submit(NewMasterPassword);
    ASSERT_TRUE(form->Vault().IsOpen());

    // The backup (still under the old password) merged back: everything is there already.
    Expect("Import from backup", [](TThemedDialog& dialog) {
        Input(dialog, "password")->SetText(TestPassword);
        Press(dialog);
    });
    SetNextFileChoiceForTesting(stick + "/Keyhollow-backup.khw");
    MenuAction(form->VaultCommands().SettingsMenu(), "Import from backup...")->trigger();
    ASSERT_TRUE(AllDialogsCame());
    EXPECT_EQ(Message(), QString::fromUtf8("0 entries imported · 3 duplicates skipped"));
    EXPECT_EQ(form->Vault().Count(), 3);

    // Work becomes Office.
    form->View()->NavList()->OnItemMenu("Work", form->View()->NavList()->mapToGlobal(QPoint(10, 10)));
    // The action is triggered directly, so the popup is closed by hand. The menu keeps the
    // category it was opened for: the rename still reaches Work.
    form->VaultCommands().CategoryMenu()->hide();
    Expect("Rename category", [](TThemedDialog& dialog) {
        Input(dialog, "input")->SetText("Office");
        Press(dialog);
    });
    MenuAction(form->VaultCommands().CategoryMenu(), "Rename category...")->trigger();
    ASSERT_TRUE(AllDialogsCame());
    EXPECT_EQ(Message(), "Category renamed to \"Office\" (2 entries)");
    EXPECT_EQ(form->View()->NavList()->SelectedKey(), "Office");

    // The bank entry goes.
    SelectNavKey(QString());
    // Bank is filed under Home and is not listed while Office is selected, hence the change of
    // selection first.
    SelectTitle("Bank");
    Expect("Delete entry?", [](TThemedDialog& dialog) { Press(dialog); });
    form->View()->Details()->DeleteButton()->Click();
    ASSERT_TRUE(AllDialogsCame());
    EXPECT_EQ(ListedTitles(), QStringList({"GitHub", "Mail"}));

    // Quit.
    QTest::keyClick(form->View()->EntryList(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(form->Vault().IsOpen());
    form.reset();

    // What is left, read by the store alone.
    EXPECT_TRUE(EntriesOnDisk(VaultFile(), TestPassword).empty());
    // Read only after the form is gone, so these entries come from the file and not from a vault
    // still in memory.
    const std::vector<TVaultEntry> left = EntriesOnDisk(VaultFile(), NewMasterPassword);
    ASSERT_EQ(left.size(), 2u);
    // Midnight after today, taken at the end so that a visit running past midnight still fits.
    // Started and ended on day 46000, the allowed range is 46000 up to but not including 46001.
    const double visitEnd = double(QDate(1899, 12, 30).daysTo(QDate::currentDate())) + 1.0;
    for (std::size_t i = 0; i < 2; ++i) {
        const TVaultEntry& entry = left[i];
        // The order in the file is not assumed: the title picks the row, and a title that is
        // neither falls to Mail and fails the comparison below.
        const TTyped& typed = Typed[FromSecret(entry.Title) == "GitHub" ? 0 : 1];
        SCOPED_TRACE(typed.Title.toStdString());
        EXPECT_EQ(FromSecret(entry.Title), typed.Title);
        EXPECT_EQ(FromSecret(entry.Username), typed.Username);
        EXPECT_TRUE(FromSecret(entry.Password) == typed.Password);  // no secret in the output
        EXPECT_EQ(FromSecret(entry.Url), typed.Website);
        EXPECT_EQ(FromSecret(entry.Category), "Office");
        EXPECT_EQ(FromSecret(entry.Notes), typed.Notes);
        EXPECT_EQ(FromSecret(entry.Icon), typed.IconId);
        // typed is a reference into Typed, so the pointer difference is its index: 0 for GitHub, 1
        // for Mail. A copy would break this.
        EXPECT_EQ(FromSecret(entry.Color), colours[&typed - Typed.data()]);
        EXPECT_GE(entry.Modified, visitStart);
        EXPECT_LT(entry.Modified, visitEnd);
    }
    EXPECT_FALSE(colours[0].isEmpty());  // GitHub got a chosen colour, Mail the automatic one
    EXPECT_TRUE(colours[1].isEmpty());
}

}  // namespace
