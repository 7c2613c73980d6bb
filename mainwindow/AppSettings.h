// TAppSettings: settings.ini as the window uses it. The values in memory, their writing, and the
// last backup date of each vault. A write that fails keeps its reason for the status strip.
#pragma once

#include "mainwindow/Settings.h"

#include <QString>

class TAppSettings {
public:
    // Reads settings.ini (see LoadSettings).
    TAppSettings();

    TSettings& Values() { return values_; }
    const TSettings& Values() const { return values_; }

    // Writes LastFile, Dark, LastDir and BreachList. Returns whether the file was written; Error() says why not.
    bool Save();
    // Remembers the backup's folder and, for the vault, the date of its last backup (now).
    bool RecordBackup(const QString& vaultFile, const QString& backupFile);
    // The date-time of the vault's last backup (days since 30 December 1899); 0: never.
    double LastBackupOf(const QString& vaultFile) const;
    // The reason the last write failed.
    const QString& Error() const { return error_; }

private:
    TSettings values_;
    QString error_;
};
