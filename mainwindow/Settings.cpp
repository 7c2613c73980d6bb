/*
 * Keeps the program's settings in settings.ini, reading and writing it through a TIniFile that
 * lives only as long as one call. LoadSettings comes first: it settles which folder is in use and
 * fills a TSettings, whose SettingsDir the saving and backup-date functions then use to find the
 * file. Both writing functions make sure of the folder, load what the file already holds, change
 * their own keys and save the whole, so neither loses what the other wrote.
 */
#include "mainwindow/Settings.h"

#include "mainwindow/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

const QString VaultSection = "Vault";
const QString UiSection = "UI";
const QString BackupSection = "Backup";
const QString LastBackupSection = "LastBackup";
const QString HealthSection = "Health";
const QString PreferencesSection = "Preferences";

QString DataRoot()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QString WithoutTrailingSeparator(const QString& folder)
{
    // Takes off one separator at most, so "/data/Keyhollow/" becomes "/data/Keyhollow"; renaming
    // and setting permissions are then given the folder's own name.
    return folder.endsWith('/') ? folder.chopped(1) : folder;
}

QString IniPath(const TSettings& settings)
{
    return settings.SettingsDir + SettingsFileName;
}

// Folds the case of ASCII characters alone: "KEYHOLLOW" starts with "key", but "É" and "é" stay
// different. Each character is compared with the one at the same position, so a match covers
// exactly prefix.size() characters of the text, which LoadSettings relies on when it cuts the
// prefix off.
bool StartsWithIgnoringAsciiCase(const QString& text, const QString& prefix)
{
    if (text.size() < prefix.size()) {
        return false;
    }
    for (qsizetype i = 0; i < prefix.size(); ++i) {
        QChar a = text[i];
        QChar b = prefix[i];
        if (a.unicode() < 128) {
            a = a.toUpper();
        }
        if (b.unicode() < 128) {
            b = b.toUpper();
        }
        if (a != b) {
            return false;
        }
    }
    return true;
}

int ReadInteger(const TIniFile& ini, const QString& section, const QString& key, int fallback)
{
    bool ok = false;
    // A missing key gives a null string, which toInt rejects just as it does "12x" or a number too
    // large for int; all of these end in the fallback.
    const int value = ini.ReadString(section, key, QString()).toInt(&ok);
    return ok ? value : fallback;
}

TPreferences ReadPreferences(const TIniFile& ini)
{
    const TPreferences defaults;
    TPreferences preferences;
    preferences.LockOnScreenLock = ini.ReadBool(PreferencesSection, "LockOnScreenLock", defaults.LockOnScreenLock);
    preferences.LockOnMinimise = ini.ReadBool(PreferencesSection, "LockOnMinimise", defaults.LockOnMinimise);
    preferences.IdleMinutes = ReadInteger(ini, PreferencesSection, "IdleMinutes", defaults.IdleMinutes);
    preferences.ClipboardSeconds = ReadInteger(ini, PreferencesSection, "ClipboardSeconds", defaults.ClipboardSeconds);
    preferences.TrayIcon = ini.ReadBool(PreferencesSection, "TrayIcon", defaults.TrayIcon);
    return Clamped(preferences);
}

// A settings.ini of someone who never changed a preference stays as it was.
void WritePreferences(TIniFile& ini, const TPreferences& preferences)
{
    // The null fallback tells a missing key from one that is there. Once a single key exists, all
    // five are written, defaults included; otherwise a preference set back to its default would
    // leave the old value in the file.
    bool present = false;
    for (const char* key : {"LockOnScreenLock", "LockOnMinimise", "IdleMinutes", "ClipboardSeconds", "TrayIcon"}) {
        present = present || !ini.ReadString(PreferencesSection, key, QString()).isNull();
    }
    if (!present && preferences == TPreferences()) {
        return;
    }
    ini.WriteBool(PreferencesSection, "LockOnScreenLock", preferences.LockOnScreenLock);
    ini.WriteBool(PreferencesSection, "LockOnMinimise", preferences.LockOnMinimise);
    ini.WriteString(PreferencesSection, "IdleMinutes", QString::number(preferences.IdleMinutes));
    ini.WriteString(PreferencesSection, "ClipboardSeconds", QString::number(preferences.ClipboardSeconds));
    ini.WriteBool(PreferencesSection, "TrayIcon", preferences.TrayIcon);
}

QString AbsolutePath(const QString& file)
{
    // LastBackupOf and RecordBackupDate both build their key here and must go on doing so, or
    // recorded dates are no longer found. "/a/b/../v.khw" and "/a/v.khw" give one key; symbolic
    // links are not resolved.
    return QDir::cleanPath(QFileInfo(file).absoluteFilePath());
}

}  // namespace

QString DefaultSettingsDir()
{
    return DataRoot() + "/Keyhollow/";
}

QString OlderSettingsDir()
{
    return DataRoot() + "/KeyhollowData/";
}

TSettings LoadSettings()
{
    TSettings settings;
    settings.SettingsDir = DefaultSettingsDir();
    const QString olderDir = OlderSettingsDir();
    // When both folders exist the newer one wins and the older is left untouched.
    if (QFileInfo(olderDir).isDir() && !QFileInfo::exists(settings.SettingsDir)) {
        if (!QDir().rename(WithoutTrailingSeparator(olderDir), WithoutTrailingSeparator(settings.SettingsDir))) {
            // The rename failed, so this run works in the older folder, where the user's files
            // still are.
            settings.SettingsDir = olderDir;
        }
    }

    settings.VaultPath = settings.SettingsDir + "vault.khw";
    settings.Dark = true;

    TIniFile ini;
    if (!QFileInfo::exists(IniPath(settings)) || !ini.Load(IniPath(settings))) {
        return settings;
    }
    settings.VaultPath = ini.ReadString(VaultSection, "LastFile", settings.VaultPath);
    // A path saved while the older folder was in use follows the moved folder.
    if (settings.SettingsDir != olderDir && StartsWithIgnoringAsciiCase(settings.VaultPath, olderDir)) {
        // With an older folder "/d/KeyhollowData/", the saved path "/d/KeyhollowData/vault.khw"
        // loses its first 17 characters and becomes "/d/Keyhollow/vault.khw". Without this, the
        // lock screen would offer a file that moved away. The file keeps the old path until the
        // next SaveSettings.
        settings.VaultPath = settings.SettingsDir + settings.VaultPath.mid(olderDir.size());
    }
    settings.Dark = ini.ReadBool(UiSection, "Dark", true);
    settings.BackupDir = ini.ReadString(BackupSection, "LastDir", QString());
    settings.BreachListPath = ini.ReadString(HealthSection, "BreachList", QString());
    settings.Preferences = ReadPreferences(ini);
    return settings;
}

bool MakeSettingsFolder(const TSettings& settings, QString& error)
{
    if (!QDir().mkpath(settings.SettingsDir)) {
        error = QString("Could not create the folder %1").arg(settings.SettingsDir);
        return false;
    }
    // Also when an older version made it open to others.
    QFile::setPermissions(WithoutTrailingSeparator(settings.SettingsDir),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return true;
}

bool SaveSettings(const TSettings& settings, QString& error)
{
    if (!MakeSettingsFolder(settings, error)) {
        return false;
    }
    TIniFile ini;
    // The result is ignored because a first save has no file to load. Loading first carries over
    // the sections not written here, such as the backup dates.
    ini.Load(IniPath(settings));
    ini.WriteString(VaultSection, "LastFile", settings.VaultPath);
    ini.WriteBool(UiSection, "Dark", settings.Dark);
    ini.WriteString(BackupSection, "LastDir", settings.BackupDir);
    if (!settings.BreachListPath.isEmpty()) {
        ini.WriteString(HealthSection, "BreachList", settings.BreachListPath);
    }
    WritePreferences(ini, settings.Preferences);
    return ini.Save(IniPath(settings), error);
}

double LastBackupOf(const TSettings& settings, const QString& vaultFile)
{
    TIniFile ini;
    if (!ini.Load(IniPath(settings))) {
        return 0;
    }
    return ini.ReadFloat(LastBackupSection, AbsolutePath(vaultFile), 0);
}

bool RecordBackupDate(const TSettings& settings, const QString& vaultFile, double when, QString& error)
{
    if (!MakeSettingsFolder(settings, error)) {
        return false;
    }
    TIniFile ini;
    ini.Load(IniPath(settings));
    ini.WriteFloat(LastBackupSection, AbsolutePath(vaultFile), when);
    return ini.Save(IniPath(settings), error);
}
