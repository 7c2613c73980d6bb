#include "mainwindow/MainForm.h"

#include "controls/Brand.h"
#include "controls/EmptyState.h"
#include "controls/EntryHeader.h"
#include "controls/EntryList.h"
#include "controls/FieldCard.h"
#include "controls/ModernControls.h"
#include "controls/NavList.h"
#include "controls/ToastBar.h"
#include "lockscreen/FileChoice.h"
#include "lockscreen/LockScreen.h"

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

const char* const TestPassword = "correct horse battery";
const QString Summary0 =
    QString::fromUtf8("0 items  ·  not backed up yet (Vault settings > Back up vault)  ·  auto-lock after 5 min");
const QString Summary1 =
    QString::fromUtf8("1 item  ·  not backed up yet (Vault settings > Back up vault)  ·  auto-lock after 5 min");

struct TEntrySpec {
    const char* Title;
    const char* Category;
    const char* Url;
    const char* Notes;
    const char* Password;
    double Modified;
};

// A fresh per-user data folder for every test, a fake clock, and vaults with the lowest
// iteration count so that their key derivations stay quick.
class MainFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dataHome.isValid());
        qputenv("XDG_DATA_HOME", dataHome.path().toUtf8());
        SetScaleDpiForTesting(96);
        LoadPalette(true);
    }

    void TearDown() override
    {
        form.reset();
        SetScaleDpiForTesting(0);
        LoadPalette(true);
    }

    QString SettingsDir() const { return dataHome.path() + "/Keyhollow/"; }

    void MakeForm()
    {
        form = std::make_unique<TMainForm>();
        form->Vault().SetNewKeyIterations(MinIterations);
        form->SetTickSourceForTesting([this] { return now; });
    }

    void ShowForm()
    {
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }

    static void WriteVault(const QString& fileName, const std::vector<TEntrySpec>& specs)
    {
        QDir().mkpath(QFileInfo(fileName).absolutePath());
        TVault vault;
        vault.SetNewKeyIterations(MinIterations);
        vault.CreateNew(fileName.toStdString(), TestPassword);
        for (const TEntrySpec& spec : specs) {
            auto entry = std::make_unique<TVaultEntry>();
            entry->Title = spec.Title;
            entry->Category = spec.Category;
            entry->Url = spec.Url;
            entry->Notes = spec.Notes;
            entry->Password = spec.Password;
            entry->Modified = spec.Modified;
            vault.AddEntry(std::move(entry));
        }
        vault.Save();
        vault.Close();
    }

    void Submit(const char* password)
    {
        TLockScreen* screen = form->LockScreen();
        screen->PasswordBox()->SetText(password);
        if (screen->CreateMode()) {
            screen->ConfirmBox()->SetText(password);
        }
        QTest::keyClick(screen->PasswordBox()->Edit(), Qt::Key_Return);
    }

    // Opens a vault with the given entries through the lock screen.
    void OpenVaultWith(const std::vector<TEntrySpec>& specs)
    {
        WriteVault(SettingsDir() + "vault.khw", specs);
        MakeForm();
        Submit(TestPassword);
        ASSERT_TRUE(form->Vault().IsOpen());
    }

    void Search(const QString& text) { form->SearchBox()->SetText(text); }

    QStringList ListedTitles() const
    {
        QStringList titles;
        for (const TVaultEntry* entry : form->EntryList()->Entries()) {
            titles << QString::fromUtf8(entry->Title.data(), qsizetype(entry->Title.size()));
        }
        return titles;
    }

    QString SelectedTitle() const
    {
        const TVaultEntry* entry = form->SelectedEntry();
        return entry == nullptr ? QString() : QString::fromUtf8(entry->Title.data(), qsizetype(entry->Title.size()));
    }

    void SelectNavKey(const QString& key)
    {
        const auto& items = form->NavList()->Items();
        for (int i = 0; i < int(items.size()); ++i) {
            if (!items[std::size_t(i)].IsHeader && items[std::size_t(i)].Key == key) {
                form->NavList()->SetItemIndex(i);
                return;
            }
        }
        FAIL() << "no navigation item " << key.toStdString();
    }

    static QString ReadText(const QString& fileName)
    {
        QFile file(fileName);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QTemporaryDir dataHome;
    std::uint64_t now = 1000000;
    std::unique_ptr<TMainForm> form;
};

TEST_F(MainFormTest, FirstStartOffersToCreateTheDefaultVaultAndWritesNothing)
{
    MakeForm();
    EXPECT_TRUE(DarkTheme);
    EXPECT_EQ(form->windowTitle(), "Keyhollow");
    EXPECT_EQ(form->size(), QSize(1120, 700));
    EXPECT_EQ(form->minimumSize(), QSize(900, 560));
    EXPECT_TRUE(form->LockScreen()->isVisibleTo(form.get()));
    EXPECT_FALSE(form->VaultView()->isVisibleTo(form.get()));
    EXPECT_TRUE(form->LockScreen()->CreateMode());
    EXPECT_EQ(form->LockScreen()->VaultFile(), SettingsDir() + "vault.khw");
    EXPECT_TRUE(form->StatusTimer()->isActive());
    EXPECT_EQ(form->StatusTimer()->interval(), 200);
    EXPECT_FALSE(form->AutoLockTimer()->isActive());
    EXPECT_EQ(form->AutoLockTimer()->interval(), 300000);
    EXPECT_EQ(form->SelectedEntry(), nullptr);
    EXPECT_FALSE(QFileInfo::exists(SettingsDir()));
}

TEST_F(MainFormTest, CreatingAVaultShowsTheEmptyVaultAndSavesTheSettings)
{
    MakeForm();
    ShowForm();
    Submit(TestPassword);

    ASSERT_TRUE(form->Vault().IsOpen());
    EXPECT_TRUE(QFileInfo::exists(SettingsDir() + "vault.khw"));
    EXPECT_FALSE(form->LockScreen()->isVisible());
    EXPECT_TRUE(form->VaultView()->isVisible());
    EXPECT_TRUE(form->LockScreen()->PasswordBox()->Text().isEmpty());
    EXPECT_TRUE(form->LockScreen()->ConfirmBox()->Text().isEmpty());
    EXPECT_EQ(form->windowTitle(), QString::fromUtf8("Keyhollow — vault.khw"));
    EXPECT_EQ(form->Brand()->Subtitle(), "vault.khw");
    EXPECT_TRUE(form->AutoLockTimer()->isActive());
    EXPECT_TRUE(form->SearchBox()->Edit()->hasFocus());

    EXPECT_EQ(form->StatusStrip()->Message(), QString::fromUtf8("Vault created — add your first entry with +"));
    EXPECT_EQ(form->StatusStrip()->Kind(), tkSuccess);
    EXPECT_EQ(form->StatusRestoreAt(), now + 3000);

    // An empty vault: only "All items", the empty texts and the welcome state.
    ASSERT_EQ(form->NavList()->Items().size(), 1u);
    EXPECT_EQ(form->NavList()->Items()[0].Caption, "All items");
    EXPECT_EQ(form->NavList()->ItemIndex(), 0);
    EXPECT_EQ(form->EntryList()->EmptyTitle(), "Your vault is empty");
    EXPECT_EQ(form->EntryList()->EmptyHint(), "Click + to add your first password or key.");
    EXPECT_TRUE(form->EmptyState()->isVisible());
    EXPECT_FALSE(form->DetailsContent()->isVisible());
    EXPECT_EQ(form->EmptyState()->Title(), "Your secrets, encrypted");

    const QString ini = ReadText(SettingsDir() + "settings.ini");
    EXPECT_TRUE(ini.contains("LastFile=" + SettingsDir() + "vault.khw")) << ini.toStdString();
    EXPECT_TRUE(ini.contains("Dark=1"));
}

TEST_F(MainFormTest, WrongPasswordThenRightOneThenLock)
{
    WriteVault(SettingsDir() + "vault.khw", {{"Mail", "", "", "", "pw", 0}});
    MakeForm();
    ShowForm();
    TLockScreen* screen = form->LockScreen();
    ASSERT_FALSE(screen->CreateMode());

    Submit("not the password");
    EXPECT_FALSE(form->Vault().IsOpen());
    EXPECT_EQ(screen->ErrorLine()->Caption(), QString::fromUtf8("Wrong password — or the file was modified."));
    EXPECT_EQ(screen->PasswordBox()->Edit()->selectedText(), "not the password");
    EXPECT_TRUE(screen->PasswordBox()->Edit()->hasFocus());
    EXPECT_TRUE(screen->MainButton()->isEnabled());
    EXPECT_EQ(screen->MainButton()->Caption(), "Unlock");
    EXPECT_EQ(form->windowTitle(), "Keyhollow");

    Submit(TestPassword);
    ASSERT_TRUE(form->Vault().IsOpen());
    EXPECT_EQ(form->StatusStrip()->Message(), Summary1);
    EXPECT_EQ(form->StatusRestoreAt(), 0u);
    EXPECT_EQ(SelectedTitle(), "Mail");

    QTest::keyClick(form->SearchBox()->Edit(), Qt::Key_L, Qt::ControlModifier);
    EXPECT_FALSE(form->Vault().IsOpen());
    EXPECT_TRUE(form->Vault().EncKey().empty());
    EXPECT_TRUE(screen->isVisible());
    EXPECT_FALSE(form->VaultView()->isVisible());
    EXPECT_EQ(form->EntryList()->Count(), 0);
    EXPECT_TRUE(form->NavList()->Items().empty());
    EXPECT_TRUE(form->PasswordCard()->Value().empty());
    EXPECT_TRUE(form->EntryHeader()->Title().isEmpty());
    EXPECT_FALSE(form->AutoLockTimer()->isActive());
    EXPECT_EQ(form->windowTitle(), "Keyhollow");
    EXPECT_EQ(screen->VaultFile(), SettingsDir() + "vault.khw");
    EXPECT_FALSE(screen->CreateMode());
}

TEST_F(MainFormTest, OtherOpenErrorsShowTheirOwnMessage)
{
    QDir().mkpath(SettingsDir());
    QFile file(SettingsDir() + "vault.khw");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("too short");
    file.close();
    MakeForm();
    Submit(TestPassword);
    EXPECT_FALSE(form->Vault().IsOpen());
    EXPECT_FALSE(form->LockScreen()->ErrorLine()->Caption().isEmpty());
    EXPECT_NE(form->LockScreen()->ErrorLine()->Caption(),
              QString::fromUtf8("Wrong password — or the file was modified."));
    EXPECT_FALSE(form->LockScreen()->Busy());
}

TEST_F(MainFormTest, ThemeSwitchRepaintsSavesAndIsReadBack)
{
    OpenVaultWith({{"Mail", "", "", "", "pw", 0}});
    ShowForm();
    EXPECT_EQ(form->ThemeButton()->Caption(), "Light mode");
    const TColor darkSidebar = Palette.Sidebar;

    form->ThemeButton()->Click();
    EXPECT_FALSE(DarkTheme);
    EXPECT_EQ(form->ThemeButton()->Caption(), "Dark mode");
    EXPECT_NE(Palette.Sidebar, darkSidebar);
    const QImage navPixels = form->NavList()->grab().toImage();
    EXPECT_EQ(FromQColor(navPixels.pixelColor(navPixels.width() / 2, navPixels.height() - 2)), Palette.Sidebar);
    EXPECT_TRUE(ReadText(SettingsDir() + "settings.ini").contains("Dark=0"));

    // A new window starts in the saved theme on the saved vault.
    form.reset();
    LoadPalette(true);
    MakeForm();
    EXPECT_FALSE(DarkTheme);
    EXPECT_EQ(form->LockScreen()->VaultFile(), SettingsDir() + "vault.khw");
}

TEST_F(MainFormTest, OlderDataFolderIsMovedAndItsLastVaultOffered)
{
    const QString older = dataHome.path() + "/KeyhollowData/";
    WriteVault(older + "work.khw", {});
    QFile ini(older + "settings.ini");
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(("[Vault]\nLastFile=" + older + "work.khw\n[UI]\nDark=1\n").toUtf8());
    ini.close();

    MakeForm();
    EXPECT_FALSE(QFileInfo::exists(older));
    EXPECT_EQ(form->LockScreen()->VaultFile(), SettingsDir() + "work.khw");
    EXPECT_FALSE(form->LockScreen()->CreateMode());
}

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
    const QString elsewhere = dataHome.path() + "/vaults/mine.khw";
    WriteVault(elsewhere, {});
    MakeForm();
    // A file where the settings folder should go makes the write fail.
    QFile blocker(dataHome.path() + "/Keyhollow");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    SetNextFileChoiceForTesting(elsewhere);
    form->LockScreen()->OpenAnother();
    Submit(TestPassword);
    ASSERT_TRUE(form->Vault().IsOpen());
    EXPECT_TRUE(form->VaultView()->isVisibleTo(form.get()));
    EXPECT_TRUE(form->StatusStrip()->Message().startsWith("Settings could not be saved: "));
    EXPECT_EQ(form->StatusStrip()->Kind(), tkError);
}

TEST_F(MainFormTest, TransientMessagesGiveWayToTheSummaryAfterThreeSeconds)
{
    OpenVaultWith({});
    EXPECT_EQ(form->StatusStrip()->Message(), Summary0);

    form->ShowStatus("First", tkNeutral);
    now += 2000;
    form->StatusTick();
    form->ShowStatus("Second", tkSuccess);  // restarts the three seconds
    now += 2000;
    form->StatusTick();
    EXPECT_EQ(form->StatusStrip()->Message(), "Second");
    now += 1000;
    form->StatusTick();
    EXPECT_EQ(form->StatusStrip()->Message(), "Second");
    now += 1;
    form->StatusTick();
    EXPECT_EQ(form->StatusStrip()->Message(), Summary0);
    EXPECT_EQ(form->StatusStrip()->Kind(), tkSuccess);
    EXPECT_EQ(form->StatusRestoreAt(), 0u);
}

const std::vector<TEntrySpec> BrowsingVault = {
    {"GitHub", "Work", "https://github.com/me", "", "hunter2", 45356.0 + (14 * 60 + 7) / 1440.0},
    {"Mail", "work ", "", "uses git daily", "mail-pw", 0},
    {"Bank", " WORK", "", "", "gitpass", 0},
    {"R\xC3\xA9sum\xC3\xA9 site", "", "", "", "x", 0},
    {"CAF\xC3\x89", "", "", "", "y", 0},
};

TEST_F(MainFormTest, NavigationJoinsCategoriesThatDifferInCaseAndSpaces)
{
    OpenVaultWith(BrowsingVault);
    const auto& items = form->NavList()->Items();
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].Caption, "All items");
    EXPECT_EQ(items[0].Count, 5);
    EXPECT_TRUE(items[1].IsHeader);
    EXPECT_EQ(items[1].Caption, "Categories");
    EXPECT_EQ(items[2].Caption, "Work");
    EXPECT_EQ(items[2].Count, 3);
    EXPECT_EQ(items[2].Glyph, glTag);
    EXPECT_TRUE(items[2].HasMenu);
    EXPECT_EQ(items[3].Key, "#none");
    EXPECT_EQ(items[3].Caption, "Uncategorized");
    EXPECT_EQ(items[3].Count, 2);
    EXPECT_EQ(form->CountInCategory("wORk"), 3);

    SelectNavKey("Work");
    EXPECT_EQ(ListedTitles(), QStringList({"Bank", "GitHub", "Mail"}));
    SelectNavKey("#none");
    EXPECT_EQ(ListedTitles(), QStringList({"CAF\u00C9", "R\u00E9sum\u00E9 site"}));
}

TEST_F(MainFormTest, WithoutCategoriesOnlyTheHeaderFollowsAllItems)
{
    OpenVaultWith({{"One", "", "", "", "", 0}, {"Two", "  ", "", "", "", 0}});
    const auto& items = form->NavList()->Items();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_TRUE(items[1].IsHeader);
}

TEST_F(MainFormTest, SearchFoldsAsciiOnlyAndNeverLooksAtPasswords)
{
    OpenVaultWith(BrowsingVault);
    Search("GIT");
    EXPECT_EQ(ListedTitles(), QStringList({"GitHub", "Mail"}));

    Search(QString::fromUtf8("\xC3\xA9"));  // é finds only the lower-case letter
    EXPECT_EQ(ListedTitles(), QStringList({"R\u00E9sum\u00E9 site"}));

    Search("  nowhere  ");
    EXPECT_EQ(form->EntryList()->Count(), 0);
    EXPECT_EQ(form->EntryList()->EmptyTitle(), "No matches");
    EXPECT_EQ(form->EntryList()->EmptyHint(), "Nothing matches \"nowhere\".");
    EXPECT_EQ(form->EmptyState()->Title(), "Select an entry");
    EXPECT_FALSE(form->DetailsContent()->isVisibleTo(form.get()));

    // Escape empties the search; the search text survives a change of category.
    QTest::keyClick(form->SearchBox()->Edit(), Qt::Key_Escape);
    EXPECT_TRUE(form->SearchBox()->Text().isEmpty());
    EXPECT_EQ(form->EntryList()->Count(), 5);
    Search("mail");
    SelectNavKey("#none");
    EXPECT_EQ(form->EntryList()->EmptyTitle(), "No matches");
    Search("");
    EXPECT_EQ(ListedTitles().size(), 2);
    form->Vault().ClearEntries();
    form->RefreshList(nullptr);
    EXPECT_EQ(form->EntryList()->EmptyTitle(), "Your vault is empty");
}

TEST_F(MainFormTest, EmptyCategoryGivesNothingHere)
{
    OpenVaultWith(BrowsingVault);
    SelectNavKey("Work");
    for (std::int32_t i = 0; i < form->Vault().Count(); ++i) {
        form->Vault().Entries(i).Category.clear();
    }
    form->RefreshList(nullptr);
    EXPECT_EQ(form->EntryList()->EmptyTitle(), "Nothing here");
    EXPECT_EQ(form->EntryList()->EmptyHint(), "This category has no entries.");
}

TEST_F(MainFormTest, SelectionFallsToTheFirstListedEntryAndDetailsFollow)
{
    OpenVaultWith(BrowsingVault);
    EXPECT_EQ(SelectedTitle(), "Bank");  // the first by title
    form->EntryList()->SetItemIndex(int(ListedTitles().indexOf("Mail")));
    EXPECT_EQ(form->EntryHeader()->Title(), "Mail");
    EXPECT_EQ(form->EntryHeader()->Subtitle(), "");
    EXPECT_EQ(form->EntryHeader()->Category(), "work ");

    Search("git");
    EXPECT_EQ(SelectedTitle(), "Mail");  // still listed, still selected
    Search("hub");
    EXPECT_EQ(SelectedTitle(), "GitHub");
    EXPECT_EQ(form->EntryHeader()->Title(), "GitHub");
    EXPECT_EQ(form->EntryHeader()->Subtitle(), "Updated 5 Mar 2024, 14:07");
    EXPECT_EQ(std::string_view(form->PasswordCard()->Value()), "hunter2");
    EXPECT_EQ(std::string_view(form->WebsiteCard()->Value()), "https://github.com/me");
    EXPECT_TRUE(form->DetailsContent()->isVisibleTo(form.get()));
}

TEST_F(MainFormTest, AnotherEntryIsShownMasked)
{
    OpenVaultWith(BrowsingVault);
    form->TogglePasswordReveal();
    EXPECT_TRUE(form->PasswordCard()->Revealed);
    EXPECT_EQ(form->ShowHideButton()->Glyph(), glEyeOff);
    form->EntryList()->SetItemIndex(1);
    EXPECT_FALSE(form->PasswordCard()->Revealed);
    EXPECT_EQ(form->ShowHideButton()->Glyph(), glEye);
}

TEST_F(MainFormTest, SearchBoxKeysAndCtrlF)
{
    OpenVaultWith(BrowsingVault);
    ShowForm();
    Search("git");
    form->EntryList()->SetItemIndex(-1);
    QTest::keyClick(form->SearchBox()->Edit(), Qt::Key_Down);
    EXPECT_EQ(form->EntryList()->ItemIndex(), 0);
    EXPECT_TRUE(form->EntryList()->hasFocus());

    QTest::keyClick(form->EntryList(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(form->SearchBox()->Edit()->hasFocus());
    EXPECT_EQ(form->SearchBox()->Edit()->selectedText(), "git");

    // Enter with nothing listed keeps the focus where it is and reaches nobody else.
    Search("nowhere");
    bool returnPressed = false;
    QObject::connect(form->SearchBox()->Edit(), &QLineEdit::returnPressed, [&] { returnPressed = true; });
    QTest::keyClick(form->SearchBox()->Edit(), Qt::Key_Return);
    EXPECT_FALSE(returnPressed);
    EXPECT_TRUE(form->SearchBox()->Edit()->hasFocus());
}

TEST_F(MainFormTest, LockingAndUnlockingAgainShowsAllItemsWithAnEmptySearch)
{
    OpenVaultWith(BrowsingVault);
    SelectNavKey("Work");
    Search("git");
    form->Lock();
    Submit(TestPassword);
    ASSERT_TRUE(form->Vault().IsOpen());
    EXPECT_EQ(form->NavList()->ItemIndex(), 0);
    EXPECT_TRUE(form->SearchBox()->Text().isEmpty());
    EXPECT_EQ(form->EntryList()->Count(), 5);
}

TEST_F(MainFormTest, LayoutPlacesThePanes)
{
    OpenVaultWith(BrowsingVault);
    ShowForm();
    EXPECT_EQ(form->StatusStrip()->geometry(), QRect(0, 700 - 34, 1120, 34));
    EXPECT_EQ(form->NavList()->geometry(), QRect(0, 76, 239, 700 - 34 - 76 - 142));
    EXPECT_EQ(form->ThemeButton()->geometry(), QRect(10, 8, 220, 38));
    EXPECT_EQ(form->SearchBox()->geometry(), QRect(16, 17, 339 - 16 - 16 - 8 - 42, 42));
    EXPECT_EQ(form->EntryList()->geometry(), QRect(0, 76, 339, 700 - 34 - 76));
    const QRect content = form->DetailsContent()->geometry();
    EXPECT_EQ(content, QRect(32, 20, 1120 - 240 - 340 - 64, 700 - 34 - 20 - 24));
    EXPECT_EQ(form->UsernameCard()->geometry(), QRect(0, 112, content.width(), 70));
    EXPECT_EQ(form->NotesCard()->y(), 112 + 3 * 82);
    EXPECT_EQ(form->EntryHeader()->geometry(), QRect(0, 0, content.width() - 144, 100));

    QStringList items;
    for (const QAction* action : form->SettingsMenu()->actions()) {
        items << (action->isSeparator() ? "-" : action->text());
    }
    EXPECT_EQ(items, QStringList({"Back up vault...", "Import from backup...", "-", "Change master password...",
                                  "Open or create another vault...", "-", "About Keyhollow"}));
}

}  // namespace
