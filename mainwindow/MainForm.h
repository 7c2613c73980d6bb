// TMainForm: the program's only top-level window. It owns the one vault of the run, the lock
// screen, the vault view with its three panes and the status strip, the timers, the menus and the
// settings.
#pragma once

#include "mainwindow/Settings.h"
#include "store/VaultStore.h"

#include <QPoint>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

class QMenu;
class QTimer;
class QUrl;
class TBrand;
class TEmptyState;
class TEntryHeader;
class TEntryList;
class TFieldCard;
class TInputFrame;
class TLockScreen;
class TModernButton;
class TNavList;
class TSurface;
class TToastBar;

// Milliseconds of a monotonic clock; the status strip's timing reads it.
using TTickSource = std::function<std::uint64_t()>;

inline constexpr int StatusTimerInterval = 200;     // ms
inline constexpr int AutoLockInterval = 300000;     // ms, 5 minutes
inline constexpr int StatusMessageDuration = 3000;  // ms a transient message stays

class TMainForm : public QWidget {
    Q_OBJECT

public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    // Switching between the two states
    void ShowLockScreen();
    void ShowVault();
    // Closes the vault (wiping entries and keys) and shows the lock screen for the same file.
    void Lock();

    // Repaints everything in the current palette.
    void ApplyTheme();
    // Switches between the dark and the light palette and saves the choice.
    void SwitchTheme();

    // The status strip
    // The vault summary; only while a vault is open.
    void UpdateStatus();
    // A transient message; the summary returns StatusMessageDuration later.
    void ShowStatus(const QString& message, int kind);
    // One tick of the status timer.
    void StatusTick();
    std::uint64_t StatusRestoreAt() const { return statusRestoreAt_; }

    // Settings: writes LastFile, Dark and LastDir. A failure is shown in the status strip; the
    // command that saved carries on. Returns whether the file was written.
    bool SaveSettings();
    double LastBackupOf(const QString& vaultFile) const;
    const TSettings& Settings() const { return settings; }
    const QString& VaultPath() const { return settings.VaultPath; }

    // Browsing
    void FillNavigation();
    int CountInCategory(const QString& name) const;
    void RefreshList(const TVaultEntry* keep);
    TVaultEntry* SelectedEntry() const;
    void ShowDetails();
    // Ctrl+F: focus the search box and select its text.
    void FocusSearch();

    // Entry commands built on the details pane
    void TogglePasswordReveal();
    void OpenInBrowser();

    TVault& Vault() { return vault; }

    // The parts of the window, for tests and the later commands.
    TLockScreen* LockScreen() const { return lockScreen_; }
    TSurface* VaultView() const { return vaultView_; }
    TNavList* NavList() const { return navList_; }
    TInputFrame* SearchBox() const { return searchBox_; }
    TEntryList* EntryList() const { return entryList_; }
    TEmptyState* EmptyState() const { return emptyState_; }
    TSurface* DetailsContent() const { return detailsContent_; }
    TEntryHeader* EntryHeader() const { return entryHeader_; }
    TFieldCard* UsernameCard() const { return usernameCard_; }
    TFieldCard* PasswordCard() const { return passwordCard_; }
    TFieldCard* WebsiteCard() const { return websiteCard_; }
    TFieldCard* NotesCard() const { return notesCard_; }
    TModernButton* ShowHideButton() const { return showHideButton_; }
    TModernButton* ThemeButton() const { return themeButton_; }
    TModernButton* LockButton() const { return lockButton_; }
    TModernButton* SettingsButton() const { return settingsButton_; }
    TBrand* Brand() const { return brand_; }
    TToastBar* StatusStrip() const { return statusStrip_; }
    QMenu* SettingsMenu() const { return settingsMenu_; }
    QMenu* CategoryMenu() const { return categoryMenu_; }
    QTimer* StatusTimer() const { return statusTimer_; }
    QTimer* AutoLockTimer() const { return autoLockTimer_; }

    // Test seam: the clock of the status strip (a steady millisecond clock by default).
    void SetTickSourceForTesting(TTickSource source) { tickSource_ = std::move(source); }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CentreOnScreen();
    void BuildVaultView();
    void BuildSidebar();
    void BuildListColumn();
    void BuildDetailsPane();
    void BuildMenus();
    void PlaceDetailsPane();
    void PlaceDetailsHeader();
    void QueueFocusPassword();

    void Unlock(const QString& vaultFile, const TSecretString& password, bool createMode);
    void ShowSettingsMenu();
    bool HandleShortcut(const QKeyEvent& key);
    bool HandleSearchKey(const QKeyEvent& key);
    std::uint64_t Now() const { return tickSource_(); }

    TVault vault;
    TSettings settings;
    QString settingsError_;  // reason of the last failed settings write

    TLockScreen* lockScreen_ = nullptr;
    TSurface* vaultView_ = nullptr;
    TSurface* sidebar_ = nullptr;
    TSurface* sidebarFooter_ = nullptr;
    TSurface* listColumn_ = nullptr;
    TSurface* toolbar_ = nullptr;
    TSurface* detailsPane_ = nullptr;
    TSurface* detailsContent_ = nullptr;
    TSurface* detailsHeader_ = nullptr;
    TBrand* brand_ = nullptr;
    TNavList* navList_ = nullptr;
    TModernButton* themeButton_ = nullptr;
    TModernButton* lockButton_ = nullptr;
    TModernButton* settingsButton_ = nullptr;
    TModernButton* addButton_ = nullptr;
    TInputFrame* searchBox_ = nullptr;
    TEntryList* entryList_ = nullptr;
    TEmptyState* emptyState_ = nullptr;
    TEntryHeader* entryHeader_ = nullptr;
    TModernButton* editButton_ = nullptr;
    TModernButton* deleteButton_ = nullptr;
    TFieldCard* usernameCard_ = nullptr;
    TFieldCard* passwordCard_ = nullptr;
    TFieldCard* websiteCard_ = nullptr;
    TFieldCard* notesCard_ = nullptr;
    TModernButton* showHideButton_ = nullptr;
    TToastBar* statusStrip_ = nullptr;
    QMenu* settingsMenu_ = nullptr;
    QMenu* categoryMenu_ = nullptr;
    QString menuCategory_;
    QTimer* statusTimer_ = nullptr;
    QTimer* autoLockTimer_ = nullptr;

    std::vector<TVaultEntry*> listed_;  // the entries of the last refresh; reused, it is large
    std::uint64_t statusRestoreAt_ = 0;
    TTickSource tickSource_;

    // Vault commands and locking
    // --------------------------
public:
    // The settings menu's commands on the whole vault; each does nothing while no vault is open.
    void BackUp();
    void ImportBackup();
    void ChangeMasterPassword();
    void ShowAbout();
    // The category menu's commands, on MenuCategory().
    void RenameCategory();
    void RemoveCategory();
    // Opens the category menu for a category row of the navigation list.
    void ShowCategoryMenu(const QString& key, QPoint screenPoint);
    const QString& MenuCategory() const { return menuCategory_; }
    // Remembers the backup's folder and, in settings.ini, the date of the vault's last backup.
    // False when settings.ini could not be written (the reason is in settingsError_).
    bool RecordBackup(const QString& vaultFile, const QString& backupFile);
    // The auto-lock timer's expiry: locks, unless a dialog of the program is open over the window,
    // which starts a full period anew. Tests call it in place of waiting five minutes.
    void AutoLockTimeout();

    // Test seam: the step that copies a backup's entries into the vault (TVault::ImportFrom).
    using TImportStep = std::function<void(TVault& target, const TVault& source, bool replaceAll, std::int32_t& added,
                                           std::int32_t& skipped)>;
    void SetImportStepForTesting(TImportStep step);

protected:
    void changeEvent(QEvent* event) override;

private:
    void InstallAutoLock();
    void InstallVaultCommands();
    // The window is the program's active one for locking: no dialog of the program is open.
    bool IsActiveForLocking() const;
    void SelectCategoryItem(const QString& name);

    TImportStep importStep_;

    // Entry commands, the clipboard and the shortcuts (EntryCommands.cpp, Clipboard.cpp, Shortcuts.cpp)
    // -----------------------------------------------------------------------------------------------
public:
    static constexpr std::uint64_t ClipboardCountdown = 20000;       // ms from a copy to the clearing
    static constexpr std::uint64_t ClipboardClearedDuration = 2500;  // ms "Clipboard cleared" stays

    // Saves the vault after a change. A failure shows "Saving failed" with the error's text and
    // keeps the change in memory until the next successful save. Returns whether it was saved.
    bool SaveVault();
    void NewEntry();
    void EditEntry();
    void DeleteEntry();

    // Puts a non-empty text on the clipboard (with the password-manager hint), keeps only its
    // digest and starts the countdown; an empty one only reports "<label> is empty".
    void CopyToClipboard(std::string_view text, const QString& label);
    void CopyUsername();
    void CopyPassword();
    void CopyWebsite();
    // Ends a pending countdown, emptying the clipboard when it still holds the copied text.
    void ClearClipboard();
    bool ClipboardPending() const { return clipboardPending_; }
    std::uint64_t ClipboardDeadline() const { return clipboardDeadline_; }
    const TSHA256Digest& ClipboardDigest() const { return clipboardDigest_; }

    TModernButton* AddButton() const { return addButton_; }
    TModernButton* EditButton() const { return editButton_; }
    TModernButton* DeleteButton() const { return deleteButton_; }

    // Test seam: receives the addresses "Open in browser" would hand to the system.
    void SetUrlOpenerForTesting(std::function<void(const QUrl&)> opener) { urlOpener_ = std::move(opener); }

private:
    void WireEntryCommands();
    // One step of the clipboard countdown in the status strip; clears when it has run out.
    void ClipboardStep();

    TSHA256Digest clipboardDigest_{};
    bool clipboardPending_ = false;
    std::uint64_t clipboardDeadline_ = 0;
    std::function<void(const QUrl&)> urlOpener_;
};
