// settings.ini: the last vault, the theme, the backup folder, the breached-password list and the
// date of each vault's last backup. Kept in the per-user data folder joined with "Keyhollow".
#pragma once

#include "dialogs/Preferences.h"

#include <QString>

struct TSettings {
    QString SettingsDir;     // folder of settings.ini, with a trailing separator
    QString VaultPath;       // the vault the lock screen offers
    QString BackupDir;       // folder of the last backup; empty at first
    QString BreachListPath;  // the breached-password list the vault is checked against; empty: none
    bool Dark = true;
    TPreferences Preferences;  // section Preferences, written once they differ from the defaults
};

inline constexpr const char* SettingsFileName = "settings.ini";

// The per-user data folder joined with "Keyhollow", with a trailing separator.
QString DefaultSettingsDir();
// Its sibling "KeyhollowData", the folder older versions used, with a trailing separator.
QString OlderSettingsDir();

// Finds the settings folder (moving an older "KeyhollowData" folder into place when only that
// one exists) and reads settings.ini. Anything missing or unreadable keeps its default. Nothing
// is written, except that the older folder is moved.
TSettings LoadSettings();

// Creates the settings folder when it is missing and makes it the owner's alone (0700). For
// every file kept there (settings.ini, a recovery copy of the vault). Returns false with the
// reason in `error` when it cannot be created.
bool MakeSettingsFolder(const TSettings& settings, QString& error);

// Writes LastFile, Dark, LastDir and BreachList (when set), creating the folder first; the
// LastBackup section is kept. Returns false with the reason in `error` when the file cannot be written.
bool SaveSettings(const TSettings& settings, QString& error);

// The date-time (days since 30 December 1899) of the last backup of `vaultFile`; 0 = never.
double LastBackupOf(const TSettings& settings, const QString& vaultFile);
// Records `when` as the last backup date of `vaultFile`, keyed by its absolute path.
bool RecordBackupDate(const TSettings& settings, const QString& vaultFile, double when, QString& error);
