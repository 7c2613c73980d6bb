// BackupDlg: the dialog that unlocks a backup file for import into the open vault.
//
// The dialog asks for the backup's master password and the way to import (merge or replace all)
// and opens the backup into a TVault of its own before it closes. It never changes the open
// vault: the caller imports from the returned vault, saves, and then destroys it.
#pragma once

#include "dialogs/ThemedDialogs.h"
#include "store/VaultStore.h"

#include <cstdint>
#include <memory>

class TImportDialog : public TThemedDialog {
    Q_OBJECT

public:
    // backupFileName: the full path of the backup, shown as the file line and opened on
    // "Import". currentCount: the number of entries in the open vault, shown in the replace-all
    // explanation and in the confirmation.
    TImportDialog(QWidget* owner, const QString& backupFileName, std::int32_t currentCount);
    // Empties the password box before the controls go.
    ~TImportDialog() override;

    const QString& BackupFileName() const { return backupFileName_; }
    std::int32_t CurrentCount() const { return currentCount_; }

    TInputFrame* PasswordInput() const { return passwordInput_; }
    TModernButton* MergeButton() const { return mergeButton_; }
    TModernButton* ReplaceButton() const { return replaceButton_; }
    TTextLabel* ModeText() const { return modeText_; }
    TTextLabel* ErrorText() const { return errorText_; }

    // The chosen mode: false (merge) until the user picks "Replace all".
    bool ReplaceAll() const { return replaceAll_; }
    // Picks a mode as its button does and updates the buttons and the explanation.
    void SetReplaceAll(bool replaceAll);

    // The unlocked backup, once the password was accepted; none between attempts.
    const TVault* BackupVault() const { return backupVault_.get(); }
    // Hands the unlocked backup to the caller; the dialog holds none afterwards.
    std::unique_ptr<TVault> TakeBackupVault() { return std::move(backupVault_); }

    // Empties the password box and its undo history.
    void ClearPassword();

private:
    void UpdateModeDisplay();
    // "Import": checks the password, unlocks the backup and, over a non-empty vault in
    // replace-all mode, asks before closing with mrOk.
    void Import();
    void ShowError(const QString& message);

    QString backupFileName_;
    std::int32_t currentCount_ = 0;
    TInputFrame* passwordInput_ = nullptr;
    TModernButton* mergeButton_ = nullptr;
    TModernButton* replaceButton_ = nullptr;
    TTextLabel* modeText_ = nullptr;
    TTextLabel* errorText_ = nullptr;
    std::unique_ptr<TVault> backupVault_;
    bool replaceAll_ = false;
};

// Asks for the master password of the backup file and the way to import it. True when the user
// chose "Import" and the backup was unlocked: backupVault then owns the opened backup (destroy it
// after importing, which wipes its entries and keys) and replaceAll holds the mode. Otherwise
// false, with backupVault empty and replaceAll false. The password box is emptied and any vault
// the dialog still holds is destroyed whatever the outcome.
bool ShowImportDialog(QWidget* owner, const QString& backupFileName, std::int32_t currentCount,
                      std::unique_ptr<TVault>& backupVault, bool& replaceAll);
