/*
 * Drives a real main window the way a user would and reads back what it shows or saves. A test
 * writes a vault file, makes and shows the window, submits the lock screen, and then browses,
 * types or ticks the clock through the shared form member. Helpers that read the window go through
 * the form, so MakeForm has to run before them. The on-disk helpers open the file with a TVault of
 * their own, which lets a test compare the screen with what was really stored.
 */
#include "MainWindowHarness.h"

#include "controls/EntryList.h"
#include "controls/InputFrame.h"
#include "controls/NavList.h"
#include "controls/ToastBar.h"
#include "lockscreen/LockScreen.h"
#include "mainwindow/VaultView.h"
#include "platform/UrlOpener.h"
#include "theme/Theme.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>

QString FromSecret(const TSecretString& text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

void MainWindowHarness::SetUp()
{
    ASSERT_TRUE(dataHome.isValid());
    // Set ahead of MakeForm, so that a per-user data path looked up by the window falls in the
    // temporary folder that SettingsDir() builds on.
    qputenv("XDG_DATA_HOME", dataHome.path().toUtf8());
    SetScaleDpiForTesting(96);
    LoadPalette(true);
    QGuiApplication::clipboard()->clear();
    SetUrlOpenerForTesting([this](const QUrl& url) { openedUrls.push_back(url); });
}

void MainWindowHarness::TearDown()
{
    // The window goes first: whatever its destruction does still meets the URL recorder, and
    // clipboard text it leaves behind is cleared below.
    form.reset();
    // The recorder captures this, so it must not stay installed after the fixture is gone.
    SetUrlOpenerForTesting({});
    QGuiApplication::clipboard()->clear();
    SetScaleDpiForTesting(0);
    LoadPalette(true);
}

void MainWindowHarness::WriteVault(const QString& fileName, const std::vector<TEntrySpec>& specs, const char* password)
{
    WriteTestVault(fileName, specs, password);
}

void MainWindowHarness::MakeForm()
{
    form = std::make_unique<TMainForm>();
    form->Vault().SetNewKeyIterations(MinIterations);
    // The lambda reads now at each call, so a later Tick takes effect without installing the clock
    // again.
    form->Status().SetClockForTesting([this] { return now; });
}

// A failed ASSERT leaves only this method, and the calling helper carries on with its next step.
void MainWindowHarness::ShowForm()
{
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
}

void MainWindowHarness::Submit(const char* password)
{
    TLockScreen* screen = form->LockScreen();
    screen->PasswordBox()->SetText(password);
    if (screen->CreateMode()) {
        screen->ConfirmBox()->SetText(password);
    }
    QTest::keyClick(screen->PasswordBox()->Edit(), Qt::Key_Return);
}

void MainWindowHarness::OpenVaultWith(const std::vector<TEntrySpec>& specs)
{
    WriteVault(VaultFile(), specs);
    MakeForm();
    ShowForm();
    Submit(TestPassword);
    ASSERT_TRUE(form->Vault().IsOpen());
}

TVaultView& MainWindowHarness::View() const
{
    return *form->View();
}

// The index in Entries() is also the row to select. With duplicate titles the first wins: for "A",
// "B", "B", asking for "B" selects row 1.
void MainWindowHarness::SelectTitle(const QString& title)
{
    const auto& entries = View().EntryList()->Entries();
    for (int i = 0; i < int(entries.size()); ++i) {
        if (FromSecret(entries[std::size_t(i)]->Title) == title) {
            View().EntryList()->SetItemIndex(i);
            return;
        }
    }
    FAIL() << "no listed entry " << title.toStdString();
}

void MainWindowHarness::SelectNavKey(const QString& key)
{
    const auto& items = View().NavList()->Items();
    for (int i = 0; i < int(items.size()); ++i) {
        if (!items[std::size_t(i)].IsHeader && items[std::size_t(i)].Key == key) {
            View().NavList()->SetItemIndex(i);
            return;
        }
    }
    FAIL() << "no navigation item " << key.toStdString();
}

// A header "Types" becomes "[Types]"; a row "All" becomes "All 3" with a count of 3, "All 0" with
// 0, and plain "All" with -1.
QStringList MainWindowHarness::NavCaptions() const
{
    QStringList captions;
    for (const TNavItem& item : View().NavList()->Items()) {
        if (item.IsHeader) {
            captions << "[" + item.Caption + "]";
        } else {
            // A row without a number (a negative count) shows its caption alone.
            captions << (item.Count >= 0 ? item.Caption + " " + QString::number(item.Count) : item.Caption);
        }
    }
    return captions;
}

QStringList MainWindowHarness::ListedTitles() const
{
    QStringList titles;
    for (const TVaultEntry* entry : View().EntryList()->Entries()) {
        titles << FromSecret(entry->Title);
    }
    return titles;
}

QString MainWindowHarness::SelectedTitle() const
{
    const TVaultEntry* entry = form->SelectedEntry();
    // No selection gives an empty string, which compares equal to the title of an untitled entry.
    return entry == nullptr ? QString() : FromSecret(entry->Title);
}

void MainWindowHarness::Search(const QString& text)
{
    View().SearchBox()->SetText(text);
}

QString MainWindowHarness::Message() const
{
    return View().StatusStrip()->Message();
}

void MainWindowHarness::PressKey(int key, Qt::KeyboardModifiers modifiers)
{
    QWidget* target = QApplication::focusWidget();
    // Without a focused widget, or with the focus in another window, the key goes to the form
    // itself.
    if (target == nullptr || target->window() != form.get()) {
        target = form.get();
    }
    QTest::keyClick(target, Qt::Key(key), modifiers);
}

void MainWindowHarness::Tick(std::uint64_t milliseconds)
{
    // The clock moves before the tick runs, so the tick sees the new time: from 5000000,
    // Tick(1000) runs it at 5001000.
    now += milliseconds;
    form->StatusTick();
}

QString MainWindowHarness::ReadSettings() const
{
    return QString::fromUtf8(ReadBytes(SettingsDir() + "settings.ini"));
}

QByteArray MainWindowHarness::ReadBytes(const QString& fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A vault without entries also gives an empty list; Opens tells the two cases apart. Exceptions
// other than EVaultError reach the caller.
std::vector<TVaultEntry> MainWindowHarness::EntriesOnDisk(const QString& fileName, const char* password)
{
    std::vector<TVaultEntry> entries;
    TVault vault;
    try {
        vault.Open(fileName.toStdString(), password);
    } catch (const EVaultError&) {
        return entries;
    }
    for (std::int32_t i = 0; i < vault.Count(); ++i) {
        entries.push_back(vault.Entries(i));
    }
    return entries;
}

bool MainWindowHarness::Opens(const QString& fileName, const char* password)
{
    TVault vault;
    try {
        vault.Open(fileName.toStdString(), password);
        return true;
    } catch (const EVaultError&) {
        return false;
    }
}

// Opens with TestPassword, so a vault saved under another password yields an empty list. The sort
// is case-sensitive, which puts "Zoo" before "apple".
QStringList MainWindowHarness::TitlesOnDisk() const
{
    QStringList titles;
    for (const TVaultEntry& entry : EntriesOnDisk(VaultFile())) {
        titles << FromSecret(entry.Title);
    }
    titles.sort();
    return titles;
}
