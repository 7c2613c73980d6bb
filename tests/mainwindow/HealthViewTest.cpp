/*
 * Drives the password health view through the real main window: which entries are listed as weak,
 * reused, old, breached or without a password, and what number the sidebar row shows. Tests open a
 * vault built relative to today's date, choose the health row and compare the rows, rendered as
 * text with their labels, with the expected list. Edits go through the entry dialog, so the view
 * has to follow changes made the way a user makes them. Breach lookups run in the background, so a
 * test must wait for them before it reads their results. The list files are generated from the
 * passwords used in the vault.
 */
#include "MainWindowHarness.h"

#include "controls/EntryList.h"
#include "controls/NavList.h"
#include "controls/ToastBar.h"
#include "crypto/VaultCrypto.h"
#include "health/PasswordHealth.h"
#include "mainwindow/HealthView.h"
#include "platform/FileChoice.h"
#include "theme/SecretText.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Used by three entries of the vault. It is strong, so these entries show the reuse finding alone
// and not "Weak" as well.
const char* const Shared = "Vq7#mPz!2xLr9$Tw";

// Weak, reused thrice, old by date, strong and fresh, and one without a password.
std::vector<TEntrySpec> HealthVault()
{
    // Ages are counted back from today, so the labels do not change as time passes: 10 days is
    // fresh, and 800 days, a little over two years, reads "Changed 2 years ago". Five entries have
    // a finding; Door code has no password and is listed but not counted.
    const double today = LocalDayCountNow();
    return {
        {"Bank", "12345", "abc", "", "Home", "", today - 10},
        {"Mail", "me", Shared, "", "Work", "", today - 10},
        {"Shop", "buyer", Shared, "", "Home", "", today - 10},
        {"Forum", "me", Shared, "", "", "", today - 10},
        {"Old site", "me", "K3#vnR8@wq!Zp2Ls", "", "", "", today - 800},
        {"Solid", "me", "hW9&tY2$bN6*cQ4!", "", "Work", "", today - 10},
        {"Door code", "", "", "", "Home", "", today - 10},
    };
}

QString HexOf(const TSHA1Digest& digest)
{
    // A SHA-1 digest of 20 bytes becomes 40 upper-case hex digits. Lines of equal length and case
    // make sorting them as text the same as sorting by hash.
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest.data()), int(digest.size())).toHex())
        .toUpper();
}

TSHA1Digest HashOf(const std::string& password)
{
    // Hashes exactly the bytes of the password, without a terminating zero.
    return SHA1OfBytes(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(password.data()), password.size()));
}

// A breached-password list holding the passwords among filler hashes, ordered by hash (or not).
void WriteBreachList(const QString& fileName, const std::vector<std::string>& passwords, bool sorted = true)
{
    QStringList lines;
    for (const std::string& password : passwords) {
        // One line is the hash, a colon and a count. The number after the colon is arbitrary here;
        // no test checks it.
        lines << HexOf(HashOf(password)) + ":42";
    }
    // Two thousand other hashes surround the wanted ones, so a lookup has to find its place in the
    // file instead of meeting the hash in the first lines.
    for (int i = 0; i < 2000; ++i) {
        lines << HexOf(HashOf("filler " + std::to_string(i))) + ":" + QString::number(i + 1);
    }
    std::sort(lines.begin(), lines.end());
    if (!sorted) {
        // Descending order keeps every line valid by itself, so the order is the only thing wrong
        // with the file.
        std::reverse(lines.begin(), lines.end());
    }
    QFile file(fileName);
    // An ASSERT in a helper ends the helper, not the test that called it.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write((lines.join("\r\n") + "\r\n").toLatin1());
}

}  // namespace

class HealthViewTest : public MainWindowHarness {
protected:
    // Renders each listed row as "Title: label, label", so that order, titles and labels can be
    // compared in one step. A row without labels ends after the colon and the space.
    QStringList Labels() const
    {
        QStringList rows;
        const TEntryList& list = *View().EntryList();
        for (int i = 0; i < list.Count(); ++i) {
            QStringList texts;
            // Outside the health view the list has entries but no labels, so the index is checked
            // before it is used.
            if (i < int(list.Labels().size())) {
                for (const TEntryLabel& label : list.Labels()[std::size_t(i)]) {
                    texts << label.Text;
                }
            }
            rows << FromSecret(list.Entries()[std::size_t(i)]->Title) + ": " + texts.join(", ");
        }
        return rows;
    }

    // Edits the listed entry of that title through the entry dialog: a new password, and a new
    // title when one is given.
    void EditEntry(const QString& title, const QString& password, const QString& newTitle = QString())
    {
        SelectTitle(title);
        Expect("Edit entry", [newTitle, password](TThemedDialog& dialog) {
            // An empty new title means the title stays as it is. An empty password, in contrast,
            // is entered as such, and that is how a test takes an entry's password away.
            if (!newTitle.isEmpty()) {
                Input(dialog, "title")->SetText(newTitle);
            }
            Input(dialog, "password")->SetText(password);
            Press(dialog);
        });
        form->View()->Details()->EditButton()->Click();
        ASSERT_TRUE(AllDialogsCame());
    }

    void ChooseList(const QString& fileName)
    {
        // The choice is set before the menu item is triggered, because the command asks for the
        // file while the trigger is still running.
        SetNextFileChoiceForTesting(fileName);
        for (QAction* action : form->VaultCommands().SettingsMenu()->actions()) {
            if (action->text() == QString::fromUtf8("Check against a breached-password list\u2026")) {
                action->trigger();
                return;
            }
        }
        // Reached only when no item has that exact text, for instance after the menu was reworded.
        // Without it the test would go on with no list chosen.
        FAIL() << "no menu item for the breached-password list";
    }
};

TEST_F(HealthViewTest, SidebarCountsTheEntriesWithFindingsAndTheViewListsThemWithTheirLabels)
{
    OpenVaultWith(HealthVault());
    // Seven entries: Bank, Shop and Door code in Home, Mail and Solid in Work, Forum and Old site
    // without a category. The health row counts 5, as Solid is healthy and a missing password is
    // not counted as a finding.
    EXPECT_EQ(NavCaptions(),
              QStringList({"All items 7", "[Categories]", "Home 3", "Work 2", "Uncategorized 2", "Password health 5"}));
    EXPECT_EQ(View().NavList()->Items().back().Glyph, glShield);

    SelectNavKey(FromUtf8(HealthKey));
    // The entries with findings in title order, then apart the one without a password.
    EXPECT_EQ(Labels(), QStringList({"Bank: Weak", "Forum: Reused in 3", "Mail: Reused in 3",
                                     "Old site: Changed 2 years ago", "Shop: Reused in 3", "Door code: No password"}));
    // The details pane shows the selected entry as anywhere else.
    EXPECT_EQ(SelectedTitle(), "Bank");
    SelectTitle("Old site");
    EXPECT_EQ(FromSecret(form->SelectedEntry()->Title), "Old site");

    // The search narrows the health view like any other.
    Search("shop");
    EXPECT_EQ(Labels(), QStringList({"Shop: Reused in 3"}));
    Search("");

    // Back in a category, no labels.
    SelectNavKey("Home");
    EXPECT_EQ(ListedTitles(), QStringList({"Bank", "Door code", "Shop"}));
    // The labels belong to the health view and must not remain on the rows of the category shown
    // next.
    EXPECT_TRUE(View().EntryList()->Labels().empty());
}

TEST_F(HealthViewTest, AnEditThatRemovesAFindingUpdatesTheViewAtOnce)
{
    OpenVaultWith(HealthVault());
    SelectNavKey(FromUtf8(HealthKey));
    // The new password is strong and used nowhere else, so Mail loses its only finding. The count
    // drops from 5 to 4, and Forum and Shop go from "Reused in 3" to "Reused in 2" although
    // neither was edited.
    EditEntry("Mail", "pL5^zX8!rT2&mB7@");

    // Mail is healthy now, and the two left with the shared password share it with one other.
    EXPECT_EQ(Labels(), QStringList({"Bank: Weak", "Forum: Reused in 2", "Old site: Changed 2 years ago",
                                     "Shop: Reused in 2", "Door code: No password"}));
    EXPECT_EQ(NavCaptions().last(), "Password health 4");
    EXPECT_EQ(View().NavList()->SelectedKey(), FromUtf8(HealthKey));
}

// After an edit, an addition or a deletion only the entry changed is analysed again. Changes that
// move entries in the title order and carry passwords between groups must leave what a whole
// analysis at the next unlock shows.
TEST_F(HealthViewTest, ChangesOneAfterAnotherShowWhatTheNextUnlockShows)
{
    OpenVaultWith(HealthVault());
    SelectNavKey(FromUtf8(HealthKey));
    // The group sharing one password goes through these sizes: four with Zeta bank, three without
    // Mail, four with Cinema, and three again when Forum is deleted.
    EditEntry("Bank", Shared, "Zeta bank");      // moves to the end, joins the three
    EditEntry("Mail", "");                       // leaves them, listed apart
    // Bank has given up this password two steps earlier, so Aardvark is weak but not reused. In
    // the same way Door code then takes the password that Old site has just dropped and ends up
    // without a finding.
    EditEntry("Old site", "abc", "Aardvark");    // moves to the front, weak now
    EditEntry("Door code", "K3#vnR8@wq!Zp2Ls");  // given a password, fresh
    Expect("New entry", [](TThemedDialog& dialog) {
        Input(dialog, "title")->SetText("Cinema");
        Input(dialog, "password")->SetText(Shared);
        Press(dialog);
    });
    form->View()->AddButton()->Click();
    ASSERT_TRUE(AllDialogsCame());
    // Labels exist only in the health view, and adding or deleting an entry may move the
    // navigation to another row, so the view is chosen again before it is read.
    SelectNavKey(FromUtf8(HealthKey));
    SelectTitle("Forum");
    Expect("Delete entry?", [](TThemedDialog& dialog) { Press(dialog); });
    form->View()->Details()->DeleteButton()->Click();
    ASSERT_TRUE(AllDialogsCame());
    SelectNavKey(FromUtf8(HealthKey));
    const QStringList labels = Labels();
    const QString count = NavCaptions().last();
    EXPECT_EQ(labels, QStringList({"Aardvark: Weak", "Cinema: Reused in 3", "Shop: Reused in 3",
                                   "Zeta bank: Reused in 3", "Mail: No password"}));

    // Locking drops the analysis, and the unlock makes a new one of the whole vault. Its rows and
    // count must equal those reached by the single changes above.
    form->Lock();
    Submit(TestPassword);
    ASSERT_TRUE(form->Vault().IsOpen());
    SelectNavKey(FromUtf8(HealthKey));
    EXPECT_EQ(Labels(), labels);
    EXPECT_EQ(NavCaptions().last(), count);
}

TEST_F(HealthViewTest, WithoutFindingsTheRowHasNoNumberAndTheViewSaysSo)
{
    OpenVaultWith({{"Solid", "me", "hW9&tY2$bN6*cQ4!", "", "", "", LocalDayCountNow() - 1}});
    // A count of zero is left out of the caption, yet the row itself stays, because the vault has
    // an entry that can be checked.
    EXPECT_EQ(NavCaptions(), QStringList({"All items 1", "[Categories]", "Password health"}));
    SelectNavKey(FromUtf8(HealthKey));
    EXPECT_TRUE(ListedTitles().isEmpty());
    EXPECT_EQ(View().EntryList()->EmptyTitle(), "All passwords look healthy");
    EXPECT_EQ(View().EntryList()->EmptyGlyph(), glShield);
    EXPECT_EQ(form->SelectedEntry(), nullptr);
}

TEST_F(HealthViewTest, AnEmptyVaultHasNoHealthRow)
{
    OpenVaultWith({});
    EXPECT_EQ(NavCaptions(), QStringList({"All items 0"}));
}

TEST_F(HealthViewTest, ABreachedPasswordListIsRememberedAndCheckedInTheBackground)
{
    const QString listFile = Home() + "/breached.txt";
    // The list holds the password of Solid and the one shared by Forum, Mail and Shop, so four of
    // the entries are breached.
    WriteBreachList(listFile, {"hW9&tY2$bN6*cQ4!", Shared});
    OpenVaultWith(HealthVault());
    SelectNavKey(FromUtf8(HealthKey));

    ChooseList(listFile);
    EXPECT_EQ(LastFileRequestForTesting().Title, "Choose a breached-password list");
    EXPECT_TRUE(LastFileRequestForTesting().MustExist);
    EXPECT_TRUE(ReadSettings().contains("[Health]\nBreachList=" + listFile + "\n")) << ReadSettings().toStdString();
    // Results arrive from the background; reading the rows without this wait would depend on
    // timing.
    form->View()->Health().WaitForLookupsForTesting();

    EXPECT_TRUE(form->View()->Health().BreachesChecked());
    // Only Solid is new among the entries with findings. The three with the shared password were
    // counted already, and an entry counts once however many labels it has, so 5 becomes 6.
    EXPECT_EQ(NavCaptions().last(), "Password health 6");
    EXPECT_EQ(Labels(), QStringList({"Bank: Weak", "Forum: Reused in 3, Breached", "Mail: Reused in 3, Breached",
                                     "Old site: Changed 2 years ago", "Shop: Reused in 3, Breached", "Solid: Breached",
                                     "Door code: No password"}));

    // The next start reads the path and checks the vault as it opens; the results were not stored.
    form.reset();
    // The comparison is case-sensitive, so neither the key "BreachList" nor the file name
    // "breached.txt" matches. Only a stored result in this spelling would.
    EXPECT_FALSE(ReadSettings().contains("Breached"));
    MakeForm();
    ShowForm();
    Submit(TestPassword);
    ASSERT_TRUE(form->Vault().IsOpen());
    EXPECT_EQ(form->Settings().BreachListPath, listFile);
    form->View()->Health().WaitForLookupsForTesting();
    EXPECT_EQ(NavCaptions().last(), "Password health 6");

    // An edited password is looked up again; the others keep what they were found to be.
    SelectNavKey(FromUtf8(HealthKey));
    // Old site takes over the password of Solid. Both become reused in 2, Old site is found
    // breached by its own lookup, and its age label goes because the password is new.
    EditEntry("Old site", "hW9&tY2$bN6*cQ4!");
    form->View()->Health().WaitForLookupsForTesting();
    EXPECT_EQ(Labels(), QStringList({"Bank: Weak", "Forum: Reused in 3, Breached", "Mail: Reused in 3, Breached",
                                     "Old site: Reused in 2, Breached", "Shop: Reused in 3, Breached",
                                     "Solid: Reused in 2, Breached", "Door code: No password"}));
}

TEST_F(HealthViewTest, LookupsStillRunningWhenTheVaultIsLockedAreDiscarded)
{
    const QString listFile = Home() + "/breached.txt";
    WriteBreachList(listFile, {"hW9&tY2$bN6*cQ4!"});
    OpenVaultWith(HealthVault());
    ChooseList(listFile);
    // Locks without waiting for the lookups just started. The wait comes afterwards, so that any
    // late results have had their chance to show up in the locked window.
    form->Lock();
    form->View()->Health().WaitForLookupsForTesting();
    EXPECT_FALSE(form->View()->Health().BreachesChecked());
    EXPECT_EQ(form->View()->Health().WithFindings(), 0);
    EXPECT_TRUE(form->View()->NavList()->Items().empty());
}

TEST_F(HealthViewTest, AListThatCannotBeUsedIsRefusedWithItsReason)
{
    const QString unsorted = Home() + "/unsorted.txt";
    WriteBreachList(unsorted, {"abc"}, false);
    const QString malformed = Home() + "/malformed.txt";
    {
        // The inner block closes the file at its end, so the text is on disk before the list is
        // opened. Its lines are no hashes, while the third file below is never created at all.
        QFile file(malformed);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("password123\nletmein\n");
    }
    const QString missing = Home() + "/missing.txt";

    OpenVaultWith(HealthVault());
    for (const QString& fileName : {unsorted, malformed, missing}) {
        SCOPED_TRACE(fileName.toStdString());
        QString expected;
        // Opening the list directly gives the reason the dialog is expected to show, so the test
        // does not repeat the wording. If no error were thrown, the text would stay empty and the
        // check below would stop the test.
        try {
            TBreachList list(fileName.toStdString());
        } catch (const EBreachListError& error) {
            expected = QString::fromUtf8(error.what());
        }
        ASSERT_FALSE(expected.isEmpty());
        EXPECT_TRUE(expected.contains(QFileInfo(fileName).fileName()));

        QStringList texts;
        Expect("Cannot use this list", [&](TThemedDialog& dialog) {
            texts = Texts(dialog);
            Press(dialog);
        });
        ChooseList(fileName);
        ASSERT_TRUE(AllDialogsCame());
        EXPECT_EQ(texts, QStringList({"Cannot use this list", expected}));
    }
    // A refused file must leave no trace: neither the settings nor the view may keep its path, or
    // the next start would try it again.
    EXPECT_FALSE(ReadSettings().contains("BreachList"));
    EXPECT_TRUE(form->View()->Health().BreachListPath().isEmpty());
}
