// TMainForm: the program's only top-level window. It shows the lock screen or the open vault,
// and joins the parts that do the work: the vault session (the open vault and its saving), the
// vault view (panes, lists, details), the disk sync (another writer's changes, conflict copies), the status line, the
// clipboard guard, the auto-lock, the settings, and the two command sets. What the window itself does is switching
// between the two states, unlocking and locking, the theme, and the keyboard shortcuts.
#pragma once

#include "mainwindow/AppSettings.h"
#include "mainwindow/AutoLock.h"
#include "mainwindow/ClipboardGuard.h"
#include "mainwindow/DiskSync.h"
#include "mainwindow/EntryCommands.h"
#include "mainwindow/StatusLine.h"
#include "mainwindow/UnsavedChanges.h"
#include "mainwindow/VaultCommands.h"
#include "mainwindow/VaultSession.h"

#include <QWidget>

#include <memory>
#include <string_view>

class QTimer;
class TDesktopIntegration;
class TLockScreen;
class TVaultEntry;
class TVaultView;

class TMainForm : public QWidget {
    Q_OBJECT

public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    // The two states
    // --------------
    void ShowLockScreen();
    void ShowVault();
    // Closes the vault (clipboard cleared, entries and keys wiped) and shows the lock screen for
    // the same file. Does nothing while no vault is open. With changes a failed save left unsaved,
    // Lock first saves once more and, failing that, asks (the user may choose to stay); LockNow
    // never asks: the auto-lock has made the recovery file first.
    void Lock();
    void LockNow();

    // Theme and settings
    // ------------------
    // Repaints everything in the current palette.
    void ApplyTheme();
    // Switches between the dark and the light palette and saves the choice.
    void SwitchTheme();
    // Writes settings.ini; a failure is shown in the status strip. Returns whether it was written.
    bool SaveSettings();
    bool RecordBackup(const QString& vaultFile, const QString& backupFile);
    double LastBackupOf(const QString& vaultFile) const { return settings_.LastBackupOf(vaultFile); }
    const TSettings& Settings() const { return settings_.Values(); }
    TSettings& MutableSettings() { return settings_.Values(); }
    const QString& VaultPath() const { return settings_.Values().VaultPath; }

    // The status strip
    // ----------------
    // The vault summary; only while a vault is open.
    void UpdateStatus() { status_->ShowSummary(); }
    // A transient message; the summary returns StatusMessageDuration later.
    void ShowStatus(const QString& message, int kind) { status_->ShowMessage(message, kind); }
    // One tick of the status timer: the clipboard countdown, else the summary's return.
    void StatusTick();
    std::uint64_t StatusRestoreAt() const { return status_->RestoreAt(); }

    // Browsing
    // --------
    void FillNavigation();
    int CountInCategory(const QString& name) const;
    void RefreshList(const TVaultEntry* keep);
    TVaultEntry* SelectedEntry() const;
    void ShowDetails();

    // Commands
    // --------
    bool SaveVault() { return session_.Save(); }
    void NewEntry() { entryCommands_->NewEntry(); }
    void EditEntry() { entryCommands_->EditEntry(); }
    void DeleteEntry() { entryCommands_->DeleteEntry(); }
    void CopyToClipboard(std::string_view text, const QString& label) { clipboard_->Copy(text, label); }
    void ClearClipboard() { clipboard_->Clear(); }
    const QString& MenuCategory() const { return vaultCommands_->MenuCategory(); }
    // Closes the window for good (Ctrl+Q, the tray's "Quit"); the close box may only hide it.
    void Quit();
    bool Quitting() const { return quitting_; }

    // The parts
    // ---------
    TVaultSession& Session() { return session_; }
    TVault& Vault() { return session_.Vault(); }
    TLockScreen* LockScreen() const { return lockScreen_; }
    TVaultView* View() const { return view_; }
    TStatusLine& Status() const { return *status_; }
    TClipboardGuard& Clipboard() const { return *clipboard_; }
    TAutoLock& AutoLock() const { return *autoLock_; }
    TEntryCommands& EntryCommands() const { return *entryCommands_; }
    TVaultCommands& VaultCommands() const { return *vaultCommands_; }
    TDiskSync& DiskSync() const { return *diskSync_; }
    TDesktopIntegration& Desktop() const { return *desktop_; }
    QTimer* StatusTimer() const { return statusTimer_; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    // Key preview: every key of this window passes the shortcut table first.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CentreOnScreen();
    void Unlock(const QString& vaultFile, const TSecretString& password, bool createMode);
    void QueueFocusPassword();
    bool HandleShortcut(const QKeyEvent& key);
    // No dialog of the program is open over the window.
    bool IsActiveForLocking() const;
    QString StatusSummary() const;
    // After a merge changed entries: lists and details anew, the selection on the same entry (by id).
    void RefreshAfterMerge();

    TAppSettings settings_;
    TVaultSession session_;
    TLockScreen* lockScreen_ = nullptr;
    TVaultView* view_ = nullptr;
    std::unique_ptr<TStatusLine> status_;
    std::unique_ptr<TClipboardGuard> clipboard_;
    TAutoLock* autoLock_ = nullptr;
    std::unique_ptr<TEntryCommands> entryCommands_;
    std::unique_ptr<TVaultCommands> vaultCommands_;
    std::unique_ptr<TDiskSync> diskSync_;
    std::unique_ptr<TUnsavedChanges> unsavedChanges_;
    std::string mergeKeepId_;  // the selected entry's id before a merge
    QTimer* statusTimer_ = nullptr;
    TDesktopIntegration* desktop_ = nullptr;
    bool quitting_ = false;
};
