// The fixture of the entry command, clipboard and shortcut tests: the real main window offscreen
// with a fresh per-user data folder, a clock the test moves, vaults with the lowest iteration
// count, a recorder in place of the browser, and the driving of its modal dialogs.
#pragma once

#include "mainwindow/MainForm.h"

#include "dialogs/ThemedDialogs.h"
#include "store/VaultStore.h"

#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <ostream>
#include <vector>

class TInputFrame;

struct TEntrySpec {
    const char* Title;
    const char* Username;
    const char* Password;
    const char* Url;
    const char* Category;
};

using TDialogAction = std::function<void(TThemedDialog& dialog)>;

class EntryCommandsTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    QString SettingsDir() const { return dataHome.path() + "/Keyhollow/"; }
    QString VaultFile() const { return SettingsDir() + "vault.khw"; }

    // Writes a vault with the entries, then unlocks it through the lock screen of a new window.
    void OpenVaultWith(const std::vector<TEntrySpec>& specs);
    // The titles stored in the vault file now, as a fresh unlock would see them, sorted.
    QStringList TitlesOnDisk() const;
    static QByteArray FileBytes(const QString& fileName);

    // Answers the next modal dialog whose caption is `caption` with the action, inside the
    // dialog's own event loop. Dialogs are answered in the order they were expected; any other
    // modal dialog is closed with Cancel and recorded as unexpected.
    void Expect(const QString& caption, TDialogAction action);
    // True when every expected dialog came and no other one.
    ::testing::AssertionResult DialogsAsExpected();

    // Selects the first listed entry with the title; fails when there is none.
    void SelectTitle(const QString& title);
    void SelectNavKey(const QString& key);
    QStringList ListedTitles() const;
    QString SelectedTitle() const;
    // The key goes to the control with the keyboard focus, through the window's key preview.
    void PressKey(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Advances the clock and runs one status timer tick.
    void Tick(std::uint64_t milliseconds);

    // Dialog helpers
    static TInputFrame* Input(TThemedDialog& dialog, const char* name);
    // The texts of the dialog's own labels (title, message), in order.
    static QStringList Texts(const TThemedDialog& dialog);
    static void Save(TThemedDialog& dialog);
    static void Cancel(TThemedDialog& dialog);

    static std::string Hex(const TSHA256Digest& digest);

    QTemporaryDir dataHome;
    std::uint64_t now = 5000000;
    std::unique_ptr<TMainForm> form;
    std::vector<QUrl> openedUrls;
    QStringList unexpectedDialogs;

private:
    void AnswerModal();

    struct TExpectedDialog {
        QString Caption;
        TDialogAction Action;
    };
    std::deque<TExpectedDialog> expected_;
    QTimer modalWatch_;
};

QString FromSecret(const TSecretString& text);

// Readable failure messages; the tests hold no real secrets.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
