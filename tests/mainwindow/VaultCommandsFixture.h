// The fixture of the vault command and locking tests: the real main window offscreen with a
// fresh per-user data folder, a clock the test moves, vaults with the lowest iteration count,
// the next answer of the file dialogs, and the driving of the window's modal dialogs.
#pragma once

#include "mainwindow/MainForm.h"

#include "dialogs/ThemedDialogs.h"
#include "store/VaultStore.h"

#include <QByteArray>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

class TInputFrame;

struct TSpec {
    const char* Title;
    const char* Username;
    const char* Password;
    const char* Url;
    const char* Category;
};

using TDialogAction = std::function<void(TThemedDialog& dialog)>;

inline const char* const TestPassword = "correct horse battery";

class VaultCommandsTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    QString Home() const { return dataHome.path(); }
    QString SettingsDir() const { return Home() + "/Keyhollow/"; }
    QString VaultFile() const { return SettingsDir() + "vault.khw"; }

    static void WriteVault(const QString& fileName, const std::vector<TSpec>& specs,
                           const char* password = TestPassword);
    // Makes the window; it offers the vault file of the settings (vault.khw at first).
    void MakeForm();
    // Shows the window and waits until it is the active one.
    void ShowForm();
    // Types the password into the lock screen and presses Enter.
    void Submit(const char* password);
    // Writes vault.khw with the entries, then unlocks it through the lock screen of a new window.
    void OpenVaultWith(const std::vector<TSpec>& specs);

    // Runs the action on the next modal dialog with this caption, inside its event loop. Call it
    // before the command that shows the dialog (from inside an action for a nested dialog).
    void Expect(const QString& caption, TDialogAction action);
    // Every expected dialog came.
    ::testing::AssertionResult AllDialogsCame();

    static QStringList Texts(const TThemedDialog& dialog);
    static TInputFrame* Input(const TThemedDialog& dialog, const char* name);
    static void Press(TThemedDialog& dialog);  // the primary button
    static void Cancel(TThemedDialog& dialog);

    void SelectNavKey(const QString& key);
    QStringList NavCaptions() const;
    QStringList ListedTitles() const;
    QString Message() const;
    QString ReadSettings() const;
    static QByteArray ReadBytes(const QString& fileName);
    // The entries of a vault file opened with the store alone; empty when it does not open.
    static std::vector<TVaultEntry> EntriesOnDisk(const QString& fileName, const char* password = TestPassword);
    static bool Opens(const QString& fileName, const char* password);

    QTemporaryDir dataHome;
    std::uint64_t now = 7000000;
    std::unique_ptr<TMainForm> form;
    int expectedDialogs = 0;
    int answeredDialogs = 0;

private:
    std::unique_ptr<QObject> pollers_;
};

QString FromSecret(const TSecretString& text);
