/*
 * Keeps the settings loaded at construction and writes them back, taking the current theme along
 * and holding a failed write's reason.
 */
#include "mainwindow/AppSettings.h"

#include "dialogs/EntryDlg.h"
#include "theme/Theme.h"

#include <QDateTime>
#include <QFileInfo>

TAppSettings::TAppSettings() : values_(LoadSettings()) {}

bool TAppSettings::Save()
{
    values_.Dark = DarkTheme;
    error_.clear();
    return SaveSettings(values_, error_);
}

bool TAppSettings::RecordBackup(const QString& vaultFile, const QString& backupFile)
{
    values_.BackupDir = QFileInfo(backupFile).absolutePath();
    bool written = Save();
    QString error;
    // Runs even when Save failed; a failure here then replaces the earlier reason.
    if (!RecordBackupDate(values_, vaultFile, LocalDayCount(QDateTime::currentDateTime()), error)) {
        error_ = error;
        written = false;
    }
    return written;
}

double TAppSettings::LastBackupOf(const QString& vaultFile) const
{
    return ::LastBackupOf(values_, vaultFile);
}
