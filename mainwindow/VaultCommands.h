// TVaultCommands: the commands on the vault as a whole, and the two menus that offer them. The settings menu backs up,
// imports a backup or another app's CSV export, exports to CSV, checks against a breached-password list, merges a sync
// tool's conflict copy (when there is one), changes the master password, leaves for another vault and shows the About
// box; the category menu of a navigation row renames or removes it.
#pragma once

#include "mainwindow/CommandContext.h"

#include <QPoint>
#include <QString>

#include <functional>

class QAction;
class QMenu;

class TVaultCommands {
public:
    explicit TVaultCommands(const TCommandContext& context);

    // "Open or create another vault...": locks, so that the lock screen can choose another file.
    std::function<void()> OnLeaveVault;
    // "Merge conflict copy...", offered while HasConflictCopy says so.
    std::function<bool()> HasConflictCopy;
    std::function<void()> OnMergeConflictCopy;

    // Each does nothing while no vault is open.
    void BackUp();
    void ImportBackup();
    // Another app's CSV export: a file choice, then the import dialog; the entries are added and
    // saved at once.
    void ImportCsv();
    // Every entry to a CSV file, after a warning that it holds the passwords unencrypted.
    void ExportCsv();
    void ChangeMasterPassword();
    void ShowAbout();
    // On the category of the last opened category menu.
    void RenameCategory();
    void RemoveCategory();

    void ShowSettingsMenu();
    // Opens the category menu for a category row of the navigation list.
    void ShowCategoryMenu(const QString& key, QPoint screenPoint);
    const QString& MenuCategory() const { return menuCategory_; }
    void HideMenus();
    // Pop-up menus are windows of their own and take no colours from the window.
    void ApplyTheme();

    QMenu* SettingsMenu() const { return settingsMenu_; }
    QMenu* CategoryMenu() const { return categoryMenu_; }

private:
    // After a change of many entries: the views show the vault as it is now.
    void RefreshViews();
    void ShowSettingsError();

    TCommandContext context_;
    QMenu* settingsMenu_;
    QMenu* categoryMenu_;
    QAction* mergeCopyAction_ = nullptr;
    QString menuCategory_;
};
