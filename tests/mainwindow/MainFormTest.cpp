/*
 * Runs the main window through its own controls and compares what the widgets, the settings file
 * and the global palette hold afterwards. Whatever a start should find, such as a vault, a
 * settings.ini or an older data folder, has to be on disk before MakeForm(), because the new
 * window already offers a vault and a theme from it. From there Submit() takes the lock screen's
 * password, the opened vault fills the navigation, the list and the details pane, and Search() and
 * SelectNavKey() narrow what is listed. Time for the status strip is the fixture's `now` in
 * milliseconds, which moves only when a test adds to it.
 */
#include "MainWindowHarness.h"

#include "mainwindow/DetailsPane.h"
#include "mainwindow/VaultView.h"

#include "controls/Brand.h"
#include "controls/EmptyState.h"
#include "controls/EntryHeader.h"
#include "controls/EntryList.h"
#include "controls/FieldCard.h"
#include "controls/ModernControls.h"
#include "controls/NavList.h"
#include "controls/ToastBar.h"
#include "lockscreen/LockScreen.h"
#include "platform/FileChoice.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

// What the strip says when no passing message is due. Its "5 min" is the 300000 ms interval of the
// auto-lock timer that the first test checks.
const QString Summary0 =
    QString::fromUtf8("0 items  ·  not backed up yet (Vault settings > Back up vault)  ·  auto-lock after 5 min");
// One entry takes the singular "item", so the count cannot simply be put in front of a fixed word.
const QString Summary1 =
    QString::fromUtf8("1 item  ·  not backed up yet (Vault settings > Back up vault)  ·  auto-lock after 5 min");

}  // namespace

class MainFormTest : public MainWindowHarness {
protected:
    // Decodes the bytes as UTF-8, so that paths in settings.ini can be compared with QString
    // paths.
    static QString ReadText(const QString& fileName) { return QString::fromUtf8(ReadBytes(fileName)); }
};

// With no settings on disk the window falls back to the dark theme and to vault.khw in the
// settings folder, and only offers to create it.
TEST_F(MainFormTest, FirstStartOffersToCreateTheDefaultVaultAndWritesNothing)
{
    MakeForm();
    EXPECT_TRUE(DarkTheme);
    EXPECT_EQ(form->windowTitle(), "Keyhollow");
    EXPECT_EQ(form->size(), QSize(1120, 700));
    EXPECT_EQ(form->minimumSize(), QSize(900, 560));
    // The form is not shown in this test, and isVisible() is false for every child of a hidden
    // window. isVisibleTo() asks whether the child would appear if the form did.
    EXPECT_TRUE(form->LockScreen()->isVisibleTo(form.get()));
    EXPECT_FALSE(form->View()->isVisibleTo(form.get()));
    EXPECT_TRUE(form->LockScreen()->CreateMode());
    EXPECT_EQ(form->LockScreen()->VaultFile(), SettingsDir() + "vault.khw");
    // The status timer runs from the start, while the auto-lock timer has its interval set but
    // stands still as long as no vault is open.
    EXPECT_TRUE(form->StatusTimer()->isActive());
    EXPECT_EQ(form->StatusTimer()->interval(), 200);
    EXPECT_FALSE(form->AutoLock().Timer()->isActive());
    EXPECT_EQ(form->AutoLock().Timer()->interval(), 300000);
    EXPECT_EQ(form->SelectedEntry(), nullptr);
    // Building the window must not even create the folder; it comes into being with the first
    // vault.
    EXPECT_FALSE(QFileInfo::exists(SettingsDir()));
}

TEST_F(MainFormTest, CreatingAVaultShowsTheEmptyVaultAndSavesTheSettings)
{
    MakeForm();
    // The isVisible() and hasFocus() checks below hold only in a window that is really on screen.
    ShowForm();
    Submit(TestPassword);

    ASSERT_TRUE(form->Vault().IsOpen());
    EXPECT_TRUE(QFileInfo::exists(SettingsDir() + "vault.khw"));
    EXPECT_FALSE(form->LockScreen()->isVisible());
    EXPECT_TRUE(form->View()->isVisible());
    // Both boxes must be emptied once the vault is open, or the master password would stay
    // readable in hidden widgets.
    EXPECT_TRUE(form->LockScreen()->PasswordBox()->Text().isEmpty());
    EXPECT_TRUE(form->LockScreen()->ConfirmBox()->Text().isEmpty());
    EXPECT_EQ(form->windowTitle(), QString::fromUtf8("Keyhollow — vault.khw"));
    EXPECT_EQ(form->View()->Brand()->Subtitle(), "vault.khw");
    EXPECT_TRUE(form->AutoLock().Timer()->isActive());
    EXPECT_TRUE(form->View()->SearchBox()->Edit()->hasFocus());

    EXPECT_EQ(form->View()->StatusStrip()->Message(), QString::fromUtf8("Vault created — add your first entry with +"));
    EXPECT_EQ(form->View()->StatusStrip()->Kind(), tkSuccess);
    // Creation leaves a passing message, due to give way 3000 ms after the clock's present value.
    EXPECT_EQ(form->StatusRestoreAt(), now + 3000);

    // An empty vault: only "All items", the empty texts and the welcome state.
    ASSERT_EQ(form->View()->NavList()->Items().size(), 1u);
    EXPECT_EQ(form->View()->NavList()->Items()[0].Caption, "All items");
    EXPECT_EQ(form->View()->NavList()->ItemIndex(), 0);
    EXPECT_EQ(form->View()->EntryList()->EmptyTitle(), "Your vault is empty");
    EXPECT_EQ(form->View()->EntryList()->EmptyHint(), "Click + to add your first password or key.");
    EXPECT_TRUE(form->View()->Details()->EmptyState()->isVisible());
    EXPECT_FALSE(form->View()->Details()->Content()->isVisible());
    EXPECT_EQ(form->View()->Details()->EmptyState()->Title(), "Your secrets, encrypted");

    // Creating the vault also writes the settings: LastFile makes the next start offer this vault,
    // and Dark=1 records the theme even though nobody switched it.
    const QString ini = ReadText(SettingsDir() + "settings.ini");
    EXPECT_TRUE(ini.contains("LastFile=" + SettingsDir() + "vault.khw")) << ini.toStdString();
    EXPECT_TRUE(ini.contains("Dark=1"));
}

TEST_F(MainFormTest, WrongPasswordThenRightOneThenLock)
{
    // The file must exist before the form is made, since that decides between unlocking and
    // creating.
    WriteVault(SettingsDir() + "vault.khw", {{"Mail", "", "pw", "", "", "", 0}});
    MakeForm();
    ShowForm();
    TLockScreen* screen = form->LockScreen();
    ASSERT_FALSE(screen->CreateMode());

    Submit("not the password");
    EXPECT_FALSE(form->Vault().IsOpen());
    EXPECT_EQ(screen->ErrorLine()->Caption(), QString::fromUtf8("Wrong password — or the file was modified."));
    // After a failure the wrong text stays, but selected and focused, so the next key typed
    // replaces it.
    EXPECT_EQ(screen->PasswordBox()->Edit()->selectedText(), "not the password");
    EXPECT_TRUE(screen->PasswordBox()->Edit()->hasFocus());
    EXPECT_TRUE(screen->MainButton()->isEnabled());
    EXPECT_EQ(screen->MainButton()->Caption(), "Unlock");
    EXPECT_EQ(form->windowTitle(), "Keyhollow");

    Submit(TestPassword);
    ASSERT_TRUE(form->Vault().IsOpen());
    // Unlocking, unlike creating, shows the summary at once; a restore time of 0 means that no
    // passing message is waiting to be replaced.
    EXPECT_EQ(form->View()->StatusStrip()->Message(), Summary1);
    EXPECT_EQ(form->StatusRestoreAt(), 0u);
    EXPECT_EQ(SelectedTitle(), "Mail");

    // The key goes to the search box's inner edit, so the shortcut has to work while a child
    // control has the focus.
    QTest::keyClick(form->View()->SearchBox()->Edit(), Qt::Key_L, Qt::ControlModifier);
    EXPECT_FALSE(form->Vault().IsOpen());
    // Hiding the view is not enough when locking: the key, the list, the navigation and the values
    // in the cards must all be let go, as the widgets live on behind the lock screen.
    EXPECT_TRUE(form->Vault().EncKey().empty());
    EXPECT_TRUE(screen->isVisible());
    EXPECT_FALSE(form->View()->isVisible());
    EXPECT_EQ(form->View()->EntryList()->Count(), 0);
    EXPECT_TRUE(form->View()->NavList()->Items().empty());
    EXPECT_TRUE(form->View()->Details()->PasswordCard()->Value().empty());
    EXPECT_TRUE(form->View()->Details()->Header()->Title().isEmpty());
    EXPECT_FALSE(form->AutoLock().Timer()->isActive());
    EXPECT_EQ(form->windowTitle(), "Keyhollow");
    // The lock screen goes on offering the same file, now to be unlocked and not created.
    EXPECT_EQ(screen->VaultFile(), SettingsDir() + "vault.khw");
    EXPECT_FALSE(screen->CreateMode());
}

TEST_F(MainFormTest, OtherOpenErrorsShowTheirOwnMessage)
{
    QDir().mkpath(SettingsDir());
    QFile file(SettingsDir() + "vault.khw");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Nine bytes that are no vault. The test leaves the wording of the message open and asks only
    // that there is one and that it does not blame the password.
    file.write("too short");
    file.close();
    MakeForm();
    Submit(TestPassword);
    EXPECT_FALSE(form->Vault().IsOpen());
    EXPECT_FALSE(form->LockScreen()->ErrorLine()->Caption().isEmpty());
    EXPECT_NE(form->LockScreen()->ErrorLine()->Caption(),
              QString::fromUtf8("Wrong password — or the file was modified."));
    // A failed attempt has to end the busy state too, not just a successful one.
    EXPECT_FALSE(form->LockScreen()->Busy());
}

TEST_F(MainFormTest, ThemeSwitchRepaintsSavesAndIsReadBack)
{
    OpenVaultWith({{"Mail", "", "pw", "", "", "", 0}});
    ShowForm();
    // The caption names the theme a click leads to, not the one in use.
    EXPECT_EQ(form->View()->ThemeButton()->Caption(), "Light mode");
    // Copied now, because the click changes the global Palette.
    const TColor darkSidebar = Palette.Sidebar;

    form->View()->ThemeButton()->Click();
    EXPECT_FALSE(DarkTheme);
    EXPECT_EQ(form->View()->ThemeButton()->Caption(), "Dark mode");
    EXPECT_NE(Palette.Sidebar, darkSidebar);
    // Samples a pixel in the middle just above the bottom edge, below the few rows, where only the
    // background is painted. It shows that the control really draws with the new palette.
    const QImage navPixels = form->View()->NavList()->grab().toImage();
    EXPECT_EQ(FromQColor(navPixels.pixelColor(navPixels.width() / 2, navPixels.height() - 2)), Palette.Sidebar);
    EXPECT_TRUE(ReadText(SettingsDir() + "settings.ini").contains("Dark=0"));

    // A new window starts in the saved theme on the saved vault.
    form.reset();
    // The theme is global and outlives the form. Setting it back to dark first means that a light
    // window can only come from Dark=0 in the file.
    LoadPalette(true);
    MakeForm();
    EXPECT_FALSE(DarkTheme);
    EXPECT_EQ(form->LockScreen()->VaultFile(), SettingsDir() + "vault.khw");
}

// A data folder under the older name is taken over whole when the window is made.
TEST_F(MainFormTest, OlderDataFolderIsMovedAndItsLastVaultOffered)
{
    const QString older = dataHome.path() + "/KeyhollowData/";
    WriteVault(older + "work.khw", {});
    QFile ini(older + "settings.ini");
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // LastFile is an absolute path into the older folder, so it would point nowhere after the move
    // unless it is carried over to the new folder as well.
    ini.write(("[Vault]\nLastFile=" + older + "work.khw\n[UI]\nDark=1\n").toUtf8());
    ini.close();

    MakeForm();
    EXPECT_FALSE(QFileInfo::exists(older));
    EXPECT_EQ(form->LockScreen()->VaultFile(), SettingsDir() + "work.khw");
    // Unlock mode shows that the vault file itself arrived, not just the settings.
    EXPECT_FALSE(form->LockScreen()->CreateMode());
}

// A remembered vault that is gone keeps its path: the window offers to create it there and does
// not fall back to the default vault.
TEST_F(MainFormTest, MissingLastFileIsOfferedForCreation)
{
    QDir().mkpath(SettingsDir());
    QFile ini(SettingsDir() + "settings.ini");
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(("[Vault]\nLastFile=" + dataHome.path() + "/gone/away.khw\n").toUtf8());
    ini.close();
    MakeForm();
    EXPECT_EQ(form->LockScreen()->VaultFile(), dataHome.path() + "/gone/away.khw");
    EXPECT_TRUE(form->LockScreen()->CreateMode());
}

TEST_F(MainFormTest, SettingsWriteFailureIsAnErrorToastAndTheUnlockCompletes)
{
    // The vault lies outside the settings folder, so it can be opened although that folder cannot
    // be made.
    const QString elsewhere = dataHome.path() + "/vaults/mine.khw";
    WriteVault(elsewhere, {});
    MakeForm();
    // A file where the settings folder should go makes the write fail.
    QFile blocker(dataHome.path() + "/Keyhollow");
    // Done after MakeForm(), so the start itself runs undisturbed and only the later write meets
    // the obstacle.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    // The choice has to be set before OpenAnother(), which takes it in place of asking the user.
    SetNextFileChoiceForTesting(elsewhere);
    form->LockScreen()->OpenAnother();
    Submit(TestPassword);
    ASSERT_TRUE(form->Vault().IsOpen());
    EXPECT_TRUE(form->View()->isVisibleTo(form.get()));
    // Only the start of the message is fixed; the reason that follows it is left open.
    EXPECT_TRUE(form->View()->StatusStrip()->Message().startsWith("Settings could not be saved: "));
    EXPECT_EQ(form->View()->StatusStrip()->Kind(), tkError);
}

// Counting from 0, "First" would end at 3000, but "Second" comes at 2000 and moves the end to
// 5000. The tick at 4000 keeps it, the one at exactly 5000 still does, and the one at 5001 brings
// the summary back: the limit must be passed, not just reached.
TEST_F(MainFormTest, TransientMessagesGiveWayToTheSummaryAfterThreeSeconds)
{
    OpenVaultWith({});
    EXPECT_EQ(form->View()->StatusStrip()->Message(), Summary0);

    form->ShowStatus("First", tkNeutral);
    now += 2000;
    form->StatusTick();
    form->ShowStatus("Second", tkSuccess);  // restarts the three seconds
    now += 2000;
    form->StatusTick();
    EXPECT_EQ(form->View()->StatusStrip()->Message(), "Second");
    now += 1000;
    form->StatusTick();
    EXPECT_EQ(form->View()->StatusStrip()->Message(), "Second");
    now += 1;
    form->StatusTick();
    EXPECT_EQ(form->View()->StatusStrip()->Message(), Summary0);
    EXPECT_EQ(form->View()->StatusStrip()->Kind(), tkSuccess);
    EXPECT_EQ(form->StatusRestoreAt(), 0u);
}

// Each entry is there for a case. "Work", "work " and " WORK" are one category, and the last two
// entries have none. "git" is in GitHub's title and address and in Mail's notes, but in Bank only
// in the password. The accented titles differ in the case of the letter. The time is a day count:
// 45356 is 5 March 2024 and 847/1440 of a day is 14:07.
const std::vector<TEntrySpec> BrowsingVault = {
    {"GitHub", "", "hunter2", "https://github.com/me", "Work", "", 45356.0 + (14 * 60 + 7) / 1440.0},
    {"Mail", "", "mail-pw", "", "work ", "uses git daily", 0},
    {"Bank", "", "gitpass", "", " WORK", "", 0},
    {"R\xC3\xA9sum\xC3\xA9 site", "", "x", "", "", "", 0},
    {"CAF\xC3\x89", "", "y", "", "", "", 0},
};

TEST_F(MainFormTest, NavigationJoinsCategoriesThatDifferInCaseAndSpaces)
{
    OpenVaultWith(BrowsingVault);
    const auto& items = form->View()->NavList()->Items();
    // The five rows are "All items", the header, the joined category, the row for entries without
    // one, and password health.
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[0].Caption, "All items");
    EXPECT_EQ(items[0].Count, 5);
    EXPECT_TRUE(items[1].IsHeader);
    EXPECT_EQ(items[1].Caption, "Categories");
    EXPECT_EQ(items[2].Caption, "Work");
    EXPECT_EQ(items[2].Count, 3);
    EXPECT_EQ(items[2].Glyph, glTag);
    EXPECT_TRUE(items[2].HasMenu);
    // Entries without a category have a row with a key of its own, so selecting it is not a search
    // for an empty name.
    EXPECT_EQ(items[3].Key, "#none");
    EXPECT_EQ(items[3].Caption, "Uncategorized");
    EXPECT_EQ(items[3].Count, 2);
    // Below the categories, the password health row (no menu).
    EXPECT_EQ(items.back().Caption, "Password health");
    EXPECT_FALSE(items.back().HasMenu);
    // Counting by name folds case just as the navigation does when it joins the spellings.
    EXPECT_EQ(form->CountInCategory("wORk"), 3);

    SelectNavKey("Work");
    // The list is sorted by title, whatever the order in the vault.
    EXPECT_EQ(ListedTitles(), QStringList({"Bank", "GitHub", "Mail"}));
    SelectNavKey("#none");
    EXPECT_EQ(ListedTitles(), QStringList({"CAF\u00C9", "R\u00E9sum\u00E9 site"}));
}

TEST_F(MainFormTest, WithoutCategoriesOnlyTheHeaderFollowsAllItems)
{
    // A category of nothing but spaces counts as none. With no real category there is no
    // "Uncategorized" row either, as it would only repeat "All items".
    OpenVaultWith({{"One", "", "", "", "", "", 0}, {"Two", "", "", "", "  ", "", 0}});
    const auto& items = form->View()->NavList()->Items();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_TRUE(items[1].IsHeader);
    EXPECT_EQ(items.back().Caption, "Password health");
}

TEST_F(MainFormTest, SearchFoldsAsciiOnlyAndNeverLooksAtPasswords)
{
    OpenVaultWith(BrowsingVault);
    // Upper case finds GitHub and Mail. Bank must stay out, since its only "git" is in the
    // password "gitpass".
    Search("GIT");
    EXPECT_EQ(ListedTitles(), QStringList({"GitHub", "Mail"}));

    Search(QString::fromUtf8("\xC3\xA9"));  // é finds only the lower-case letter
    EXPECT_EQ(ListedTitles(), QStringList({"R\u00E9sum\u00E9 site"}));

    // The spaces around the text are dropped before matching, and the hint quotes the trimmed
    // text.
    Search("  nowhere  ");
    EXPECT_EQ(form->View()->EntryList()->Count(), 0);
    EXPECT_EQ(form->View()->EntryList()->EmptyTitle(), "No matches");
    EXPECT_EQ(form->View()->EntryList()->EmptyHint(), "Nothing matches \"nowhere\".");
    EXPECT_EQ(form->View()->Details()->EmptyState()->Title(), "Select an entry");
    EXPECT_FALSE(form->View()->Details()->Content()->isVisibleTo(form.get()));

    // Escape empties the search; the search text survives a change of category.
    QTest::keyClick(form->View()->SearchBox()->Edit(), Qt::Key_Escape);
    EXPECT_TRUE(form->View()->SearchBox()->Text().isEmpty());
    EXPECT_EQ(form->View()->EntryList()->Count(), 5);
    // Mail is the only match and lies in the work category, so "No matches" under "#none" shows
    // that the search still applies there.
    Search("mail");
    SelectNavKey("#none");
    EXPECT_EQ(form->View()->EntryList()->EmptyTitle(), "No matches");
    Search("");
    EXPECT_EQ(ListedTitles().size(), 2);
    // Changes the vault behind the window's back, so the list has to be refreshed by hand. An
    // empty vault then wins over an empty category, although "#none" was the last one picked.
    form->Vault().ClearEntries();
    form->RefreshList(nullptr);
    EXPECT_EQ(form->View()->EntryList()->EmptyTitle(), "Your vault is empty");
}

// A search typed further only narrows the entries listed before it, and the window narrows that
// list instead of walking the vault again; each list must still be the one a fresh search gives,
// also when an entry changed in between (the window is told by the navigation's refresh).
TEST_F(MainFormTest, TypingFurtherListsWhatAFreshSearchLists)
{
    OpenVaultWith(BrowsingVault);
    // The yardstick: refreshes the list directly, with no change of the search text.
    const auto freshList = [this] {
        form->RefreshList(nullptr);
        return ListedTitles();
    };
    // The steps mix texts that extend the last one with texts that do not. "i" after "git d" needs
    // a wider list again ("site" has an i but was not listed), "xit" grows at the front, and "SI"
    // extends "s" only once case is folded.
    for (const char* text : {"g", "gi", "git", "git ", "git d", "i", "it", "xit", "", "a", "ai", "s", "SI"}) {
        Search(text);
        // Has to be read before freshList() runs, which rebuilds the very list being checked.
        const QStringList typed = ListedTitles();
        EXPECT_EQ(typed, freshList()) << text;
    }

    Search("git");
    EXPECT_EQ(ListedTitles(), QStringList({"GitHub", "Mail"}));
    for (std::int32_t i = 0; i < form->Vault().Count(); ++i) {
        if (form->Vault().Entries(i).Title == "Bank") {
            // Bank was not in the list for "git", so narrowing that list to "gith" would miss it.
            // FillNavigation() below is what makes the window look at the whole vault again.
            form->Vault().Entries(i).Notes = "a github account";
        }
    }
    form->FillNavigation();
    Search("gith");
    EXPECT_EQ(ListedTitles(), QStringList({"Bank", "GitHub"}));

    SelectNavKey(form->View()->NavList()->Items()[2].Key);  // the joined "work" category
    Search("gi");
    EXPECT_EQ(ListedTitles(), QStringList({"Bank", "GitHub", "Mail"}));
    SelectNavKey("#none");
    // The longer text follows a change of category, so entries listed for "gi" in the work
    // category must not be carried over.
    Search("gis");
    EXPECT_EQ(ListedTitles(), freshList());
}

TEST_F(MainFormTest, EmptyCategoryGivesNothingHere)
{
    OpenVaultWith(BrowsingVault);
    SelectNavKey("Work");
    // The categories are cleared without refilling the navigation, so "Work" stays selected with
    // nothing left in it.
    for (std::int32_t i = 0; i < form->Vault().Count(); ++i) {
        form->Vault().Entries(i).Category.clear();
    }
    form->RefreshList(nullptr);
    EXPECT_EQ(form->View()->EntryList()->EmptyTitle(), "Nothing here");
    EXPECT_EQ(form->View()->EntryList()->EmptyHint(), "This category has no entries.");
}

TEST_F(MainFormTest, SelectionFallsToTheFirstListedEntryAndDetailsFollow)
{
    OpenVaultWith(BrowsingVault);
    EXPECT_EQ(SelectedTitle(), "Bank");  // the first by title
    // The row is looked up by title because rows follow the sorted list, not the vault: Mail is
    // the second entry stored but the fourth listed.
    form->View()->EntryList()->SetItemIndex(int(ListedTitles().indexOf("Mail")));
    EXPECT_EQ(form->View()->Details()->Header()->Title(), "Mail");
    // With no user name and a time of 0 there is nothing to put in the subtitle.
    EXPECT_EQ(form->View()->Details()->Header()->Subtitle(), "");
    // The header shows the category as it is stored, trailing space included; only the navigation
    // joins spellings.
    EXPECT_EQ(form->View()->Details()->Header()->Category(), "work ");

    // GitHub is listed first now, yet the selection stays on Mail because it is still listed.
    // "hub" then drops Mail, and only that moves the selection to the first row.
    Search("git");
    EXPECT_EQ(SelectedTitle(), "Mail");  // still listed, still selected
    Search("hub");
    EXPECT_EQ(SelectedTitle(), "GitHub");
    EXPECT_EQ(form->View()->Details()->Header()->Title(), "GitHub");
    EXPECT_EQ(form->View()->Details()->Header()->Subtitle(), "Updated 5 Mar 2024, 14:07");
    EXPECT_EQ(std::string_view(form->View()->Details()->PasswordCard()->Value()), "hunter2");
    EXPECT_EQ(std::string_view(form->View()->Details()->WebsiteCard()->Value()), "https://github.com/me");
    EXPECT_TRUE(form->View()->Details()->Content()->isVisibleTo(form.get()));
}

TEST_F(MainFormTest, AnotherEntryIsShownMasked)
{
    OpenVaultWith(BrowsingVault);
    form->View()->Details()->ToggleReveal();
    EXPECT_TRUE(form->View()->Details()->PasswordCard()->Revealed);
    EXPECT_EQ(form->View()->Details()->ShowHideButton()->Glyph(), glEyeOff);
    // Revealing holds for one entry only. Moving on must mask again, or the next password would
    // appear without being asked for.
    form->View()->EntryList()->SetItemIndex(1);
    EXPECT_FALSE(form->View()->Details()->PasswordCard()->Revealed);
    EXPECT_EQ(form->View()->Details()->ShowHideButton()->Glyph(), glEye);
}

TEST_F(MainFormTest, SearchBoxKeysAndCtrlF)
{
    OpenVaultWith(BrowsingVault);
    ShowForm();
    Search("git");
    // With no row selected, Down has to pick the first one and also hand the focus to the list.
    form->View()->EntryList()->SetItemIndex(-1);
    QTest::keyClick(form->View()->SearchBox()->Edit(), Qt::Key_Down);
    EXPECT_EQ(form->View()->EntryList()->ItemIndex(), 0);
    EXPECT_TRUE(form->View()->EntryList()->hasFocus());

    QTest::keyClick(form->View()->EntryList(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(form->View()->SearchBox()->Edit()->hasFocus());
    // The old search text comes back selected, so typing starts a new search.
    EXPECT_EQ(form->View()->SearchBox()->Edit()->selectedText(), "git");

    // Enter with nothing listed keeps the focus where it is and reaches nobody else.
    Search("nowhere");
    bool returnPressed = false;
    // QLineEdit emits this signal when it handles Enter itself, so a flag that stays false shows
    // that the key was taken before it got there.
    QObject::connect(form->View()->SearchBox()->Edit(), &QLineEdit::returnPressed, [&] { returnPressed = true; });
    QTest::keyClick(form->View()->SearchBox()->Edit(), Qt::Key_Return);
    EXPECT_FALSE(returnPressed);
    EXPECT_TRUE(form->View()->SearchBox()->Edit()->hasFocus());
}

TEST_F(MainFormTest, LockingAndUnlockingAgainShowsAllItemsWithAnEmptySearch)
{
    OpenVaultWith(BrowsingVault);
    SelectNavKey("Work");
    Search("git");
    form->Lock();
    Submit(TestPassword);
    ASSERT_TRUE(form->Vault().IsOpen());
    // The category and the search from before the lock must not come back, or the reopened vault
    // would seem to have lost entries.
    EXPECT_EQ(form->View()->NavList()->ItemIndex(), 0);
    EXPECT_TRUE(form->View()->SearchBox()->Text().isEmpty());
    EXPECT_EQ(form->View()->EntryList()->Count(), 5);
}

TEST_F(MainFormTest, LayoutPlacesThePanes)
{
    OpenVaultWith(BrowsingVault);
    ShowForm();
    // Geometry is relative to each control's parent. The strip takes the bottom 34 of 700 pixels,
    // so the navigation is 700 - 34 - 76 - 142 = 448 high, and the 240 and 340 wide columns each
    // leave one pixel beside their contents.
    EXPECT_EQ(form->View()->StatusStrip()->geometry(), QRect(0, 700 - 34, 1120, 34));
    EXPECT_EQ(form->View()->NavList()->geometry(), QRect(0, 76, 239, 700 - 34 - 76 - 142));
    EXPECT_EQ(form->View()->ThemeButton()->geometry(), QRect(10, 8, 220, 38));
    EXPECT_EQ(form->View()->SearchBox()->geometry(), QRect(16, 17, 339 - 16 - 16 - 8 - 42, 42));
    EXPECT_EQ(form->View()->EntryList()->geometry(), QRect(0, 76, 339, 700 - 34 - 76));
    const QRect content = form->View()->Details()->Content()->geometry();
    // The pane gets 1120 - 240 - 340 = 560 - 20 = 540 pixels, less 32 on either side: 476. Cards
    // are 70 high and start every 82 pixels from 112, so the notes, in fourth place, begin at 358.
    EXPECT_EQ(content, QRect(32, 20, 1120 - 240 - 340 - 64, 700 - 34 - 20 - 24));
    EXPECT_EQ(form->View()->Details()->UsernameCard()->geometry(), QRect(0, 112, content.width(), 70));
    EXPECT_EQ(form->View()->Details()->NotesCard()->y(), 112 + 3 * 82);
    EXPECT_EQ(form->View()->Details()->Header()->geometry(), QRect(0, 0, content.width() - 144, 100));

    QStringList items;
    for (const QAction* action : form->VaultCommands().SettingsMenu()->actions()) {
        if (action->isVisible()) {  // "Merge conflict copy..." shows only while a copy lies beside the vault
            items << (action->isSeparator() ? "-" : action->text());
        }
    }
    // Captions are compared character by character: three full stops and the single ellipsis sign
    // are not the same here.
    EXPECT_EQ(
        items,
        QStringList({"Back up vault...", "Import from backup...", QString::fromUtf8("Import from another app…"),
                     QString::fromUtf8("Export to CSV…"), QString::fromUtf8("Check against a breached-password list…"),
                     "-", "Change master password...", "Open or create another vault...", "-",
                     "Lock when the screen locks", QString::fromUtf8("Preferences\u2026"), "-", "About Keyhollow"}));
}

TEST_F(MainFormTest, AtTheMinimumWidthTheEditButtonGivesItsCaptionToTheTitle)
{
    OpenVaultWith(BrowsingVault);
    TDetailsPane* details = form->View()->Details();
    EXPECT_EQ(details->EditButton()->Caption(), "Edit");
    form->resize(form->minimumSize());
    // Lets Qt deliver layout work that was posted and not done inside resize().
    QCoreApplication::processEvents();
    EXPECT_TRUE(details->EditButton()->Caption().isEmpty());
    EXPECT_EQ(details->EditButton()->width(), 40);
    // Beside the header remain two 40 pixel buttons and a gap of 8, together 88. At full width it
    // was 144, so dropping the caption gives the title 56 pixels more.
    EXPECT_EQ(details->Header()->width(), details->Content()->width() - 40 - 8 - 40);
    // The caption has to return with the width, so it cannot be thrown away when the window gets
    // narrow.
    form->resize(1120, 700);
    QCoreApplication::processEvents();
    EXPECT_EQ(details->EditButton()->Caption(), "Edit");
}
