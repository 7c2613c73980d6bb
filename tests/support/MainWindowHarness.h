// The fixture of every main-window test: the real window offscreen with a fresh per-user data
// folder, a clock the test moves, vaults with the lowest iteration count, a recorder in place of
// the browser, and a modal-dialog script for the window's dialogs.
#pragma once

#include "ModalScript.h"
#include "TestVault.h"

#include "dialogs/ThemedDialogs.h"
#include "mainwindow/DetailsPane.h"
#include "mainwindow/VaultView.h"

#include "mainwindow/MainForm.h"
#include "store/VaultStore.h"

#include <QByteArray>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

class TVaultView;

inline const char* const TestPassword = "correct horse battery";

class MainWindowHarness : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    QString Home() const { return dataHome.path(); }
    QString SettingsDir() const { return Home() + "/Keyhollow/"; }
    QString VaultFile() const { return SettingsDir() + "vault.khw"; }

    // Writes a vault file with the entries (and no .bak beside it).
    static void WriteVault(const QString& fileName, const std::vector<TEntrySpec>& specs,
                           const char* password = TestPassword);
    // Makes the window; it offers the vault file of the settings (vault.khw at first).
    void MakeForm();
    // Shows the window and waits until it is the active one.
    void ShowForm();
    // Types the password into the lock screen (both boxes when creating) and presses Enter.
    void Submit(const char* password);
    // Writes vault.khw with the entries, then unlocks it through the lock screen of a new,
    // shown window.
    void OpenVaultWith(const std::vector<TEntrySpec>& specs);

    TVaultView& View() const;
    // Browsing as a user would see it
    void SelectTitle(const QString& title);
    void SelectNavKey(const QString& key);
    QStringList NavCaptions() const;
    QStringList ListedTitles() const;
    QString SelectedTitle() const;
    void Search(const QString& text);
    QString Message() const;
    // The key goes to the control with the keyboard focus, through the window's key preview.
    void PressKey(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Advances the clock and runs one status timer tick.
    void Tick(std::uint64_t milliseconds);

    // The modal dialogs
    void Expect(const QString& caption, TDialogAction action) { script.Expect(caption, std::move(action)); }
    ::testing::AssertionResult AllDialogsCame() { return script.AllAnswered(); }
    static QStringList Texts(const TThemedDialog& dialog) { return TModalScript::Texts(dialog); }
    static TInputFrame* Input(const TThemedDialog& dialog, const char* name)
    {
        return TModalScript::Input(dialog, name);
    }
    static void Press(TThemedDialog& dialog) { TModalScript::Press(dialog); }
    static void Cancel(TThemedDialog& dialog) { TModalScript::Cancel(dialog); }
    static void PressButton(TThemedDialog& dialog, const QString& caption)
    {
        TModalScript::PressButton(dialog, caption);
    }

    // Files
    QString ReadSettings() const;
    static QByteArray ReadBytes(const QString& fileName);
    // The entries of a vault file opened with the store alone; empty when it does not open.
    static std::vector<TVaultEntry> EntriesOnDisk(const QString& fileName, const char* password = TestPassword);
    static bool Opens(const QString& fileName, const char* password);
    // The titles stored in vault.khw now, as a fresh unlock would see them, sorted.
    QStringList TitlesOnDisk() const;

    QTemporaryDir dataHome;
    std::uint64_t now = 5000000;
    std::unique_ptr<TMainForm> form;
    std::vector<QUrl> openedUrls;
    TModalScript script;
};

QString FromSecret(const TSecretString& text);

// Readable failure messages; the tests hold no real secrets.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
