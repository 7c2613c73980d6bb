/*
 * Checks that settings survive the way to an INI file and back, and that missing, damaged or older
 * input still ends in usable values. The fixture redirects XDG_DATA_HOME before anything is
 * loaded, because the settings folder is derived from it. Tests then either write raw text and
 * load it, or save and look at the raw text, which pins the file format as well as the values. The
 * last test skips the settings and drives TIniFile directly with a very large file.
 */
#include "mainwindow/Settings.h"
#include "mainwindow/IniFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QTextStream>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Points the per-user data folder at a fresh temporary folder for each test.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        qputenv("XDG_DATA_HOME", root.path().toUtf8());
    }

    QString Root() const { return root.path(); }

    static void WriteText(const QString& fileName, const QString& text)
    {
        QDir().mkpath(QFileInfo(fileName).absolutePath());
        QFile file(fileName);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Text));
        file.write(text.toUtf8());
    }

    // A file that cannot be opened reads as empty text, so a check that something is absent has
    // meaning only after a save that succeeded.
    static QString ReadText(const QString& fileName)
    {
        QFile file(fileName);
        return file.open(QIODevice::ReadOnly | QIODevice::Text) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QTemporaryDir root;
};

TEST_F(SettingsTest, FirstStartUsesDefaultsAndWritesNothing)
{
    const TSettings settings = LoadSettings();
    EXPECT_EQ(settings.SettingsDir, Root() + "/Keyhollow/");
    EXPECT_EQ(settings.VaultPath, Root() + "/Keyhollow/vault.khw");
    EXPECT_TRUE(settings.Dark);
    EXPECT_TRUE(settings.BackupDir.isEmpty());
    // Loading must not create the folder: once it exists, an older folder is no longer moved into
    // its place.
    EXPECT_FALSE(QFileInfo::exists(Root() + "/Keyhollow"));
}

TEST_F(SettingsTest, RoundTripKeepsEveryValueAndTheBackupDates)
{
    TSettings settings = LoadSettings();
    QString error;
    // The path is cleaned before it becomes a key: /media/usb/../vault.khw is stored and found as
    // /media/vault.khw. The date goes to the file at once, so the later SaveSettings has to keep
    // it.
    ASSERT_TRUE(RecordBackupDate(settings, "/media/usb/../vault.khw", 46000.25, error));

    settings.VaultPath = "/home/me/vaults/private.khw";
    settings.BackupDir = "/media/usb";
    settings.Dark = false;
    ASSERT_TRUE(SaveSettings(settings, error)) << error.toStdString();

    const TSettings loaded = LoadSettings();
    EXPECT_EQ(loaded.VaultPath, settings.VaultPath);
    EXPECT_EQ(loaded.BackupDir, settings.BackupDir);
    EXPECT_FALSE(loaded.Dark);
    EXPECT_DOUBLE_EQ(LastBackupOf(loaded, "/media/vault.khw"), 46000.25);
    EXPECT_EQ(LastBackupOf(loaded, "/media/other.khw"), 0);

    const QString text = ReadText(Root() + "/Keyhollow/settings.ini");
    EXPECT_TRUE(text.contains("[Vault]\nLastFile=/home/me/vaults/private.khw\n"));
    EXPECT_TRUE(text.contains("[UI]\nDark=0\n"));
    EXPECT_TRUE(text.contains("[Backup]\nLastDir=/media/usb\n"));
    EXPECT_TRUE(text.contains("[LastBackup]\n/media/vault.khw=46000"));
}

TEST_F(SettingsTest, UnreadableValuesFallBackToDefaults)
{
    // Three kinds of bad input in one file: a word that is no boolean, a date that is no number
    // and a line without an equals sign. Each is passed over and the defaults apply.
    WriteText(Root() + "/Keyhollow/settings.ini", "[UI]\nDark=perhaps\n[LastBackup]\n/v.khw=soon\nnot a line\n");
    const TSettings settings = LoadSettings();
    EXPECT_TRUE(settings.Dark);
    EXPECT_EQ(settings.VaultPath, Root() + "/Keyhollow/vault.khw");
    EXPECT_EQ(LastBackupOf(settings, "/v.khw"), 0);
}

TEST_F(SettingsTest, HandEditedPreferencesAreBroughtIntoTheirRanges)
{
    struct TCase {
        const char* Lines;
        int IdleMinutes;
        int ClipboardSeconds;
    };
    // Numbers outside the range go to the nearest limit: minutes lie in 1 to 60, so 61 gives 60,
    // and seconds in 10 to 120, so 9 gives 10. Text that does not parse as an int gives the
    // default of 5 or 20 instead, which is why 99999999999 ends at 20 and not at 120. Blanks
    // around a number are ignored.
    const TCase cases[] = {
        {"IdleMinutes=0\nClipboardSeconds=9\n", 1, 10},
        {"IdleMinutes=61\nClipboardSeconds=121\n", 60, 120},
        {"IdleMinutes=-5\nClipboardSeconds=99999999999\n", 1, 20},  // a number too large for an int: the default
        {"IdleMinutes=ten\nClipboardSeconds=\n", 5, 20},
        {"IdleMinutes= 12 \nClipboardSeconds=30\n", 12, 30},
    };
    for (const TCase& edited : cases) {
        WriteText(Root() + "/Keyhollow/settings.ini", QString("[Preferences]\n") + edited.Lines);
        const TPreferences preferences = LoadSettings().Preferences;
        EXPECT_EQ(preferences.IdleMinutes, edited.IdleMinutes) << edited.Lines;
        EXPECT_EQ(preferences.ClipboardSeconds, edited.ClipboardSeconds) << edited.Lines;
    }
}

TEST_F(SettingsTest, PreferencesAreWrittenOnlyOnceTheyDifferFromTheDefaults)
{
    TSettings settings = LoadSettings();
    QString error;
    ASSERT_TRUE(SaveSettings(settings, error));
    EXPECT_FALSE(ReadText(Root() + "/Keyhollow/settings.ini").contains("Preferences"));

    settings.Preferences.TrayIcon = true;
    settings.Preferences.IdleMinutes = 15;
    ASSERT_TRUE(SaveSettings(settings, error));
    EXPECT_TRUE(LoadSettings().Preferences == settings.Preferences);

    // Back to the defaults: written as such, so the file says what was chosen.
    settings.Preferences = TPreferences();
    ASSERT_TRUE(SaveSettings(settings, error));
    EXPECT_TRUE(ReadText(Root() + "/Keyhollow/settings.ini").contains("TrayIcon=0"));
    EXPECT_TRUE(LoadSettings().Preferences == TPreferences());
}

TEST_F(SettingsTest, BackupDateReadsWithEitherDecimalSeparator)
{
    WriteText(Root() + "/Keyhollow/settings.ini", "[LastBackup]\n/a.khw=46000,5\n/b.khw=46001.75\n");
    const TSettings settings = LoadSettings();
    EXPECT_DOUBLE_EQ(LastBackupOf(settings, "/a.khw"), 46000.5);
    EXPECT_DOUBLE_EQ(LastBackupOf(settings, "/b.khw"), 46001.75);
}

TEST_F(SettingsTest, OlderFolderIsMovedAndItsLastFileFollows)
{
    const QString older = Root() + "/KeyhollowData/";
    // The folder in LastFile differs in case from the one on disk, yet the path must still be
    // recognised and rewritten: KEYHOLLOWDATA/work.khw becomes Keyhollow/work.khw. Otherwise it
    // would point into a folder that has been moved away.
    WriteText(older + "settings.ini", "[Vault]\nLastFile=" + Root() + "/KEYHOLLOWDATA/work.khw\n[UI]\nDark=0\n");
    WriteText(older + "work.khw", "vault bytes");

    const TSettings settings = LoadSettings();
    EXPECT_EQ(settings.SettingsDir, Root() + "/Keyhollow/");
    EXPECT_FALSE(QFileInfo::exists(older));
    EXPECT_TRUE(QFileInfo::exists(Root() + "/Keyhollow/work.khw"));
    EXPECT_EQ(settings.VaultPath, Root() + "/Keyhollow/work.khw");
    EXPECT_FALSE(settings.Dark);
}

TEST_F(SettingsTest, OlderFolderStaysWhenTheNewOneExists)
{
    WriteText(Root() + "/KeyhollowData/settings.ini", "[UI]\nDark=0\n");
    // An empty new folder is enough to stop the move; Dark stays true because the older file is
    // not used.
    QDir().mkpath(Root() + "/Keyhollow");
    const TSettings settings = LoadSettings();
    EXPECT_EQ(settings.SettingsDir, Root() + "/Keyhollow/");
    EXPECT_TRUE(settings.Dark);
    EXPECT_TRUE(QFileInfo::exists(Root() + "/KeyhollowData/settings.ini"));
}

TEST_F(SettingsTest, SaveReportsAFolderThatCannotBeCreated)
{
    // A regular file in the middle of the path makes creating the folder fail for every user, root
    // included, which a permission bit would not.
    WriteText(Root() + "/blocker", "a file where a folder should be");
    TSettings settings;
    settings.SettingsDir = Root() + "/blocker/Keyhollow/";
    QString error;
    EXPECT_FALSE(SaveSettings(settings, error));
    EXPECT_FALSE(error.isEmpty());
}

unsigned ModeOf(const QString& path)
{
    // The structure is zeroed, so a failed stat reports a test failure and then yields mode 0. The
    // mask keeps the set-id and sticky bits, so they count in the comparison as well.
    struct stat info {};
    EXPECT_EQ(::stat(path.toLocal8Bit().constData(), &info), 0) << path.toStdString();
    return info.st_mode & 07777;
}

TEST_F(SettingsTest, TheFileIsTheOwnersAloneAndSoIsItsFolder)
{
    // Written by either function, into a new folder or into one an older version left open.
    struct TCase {
        const char* Name;
        bool FolderExists;
        bool RecordDate;
    };
    const TCase cases[] = {
        {"settings into a new folder", false, false},
        {"backup date into a new folder", false, true},
        {"settings into an open folder", true, false},
        {"backup date into an open folder", true, true},
    };
    for (const TCase& c : cases) {
        // Each case needs a data root of its own, since a folder left by the case before would
        // turn a new-folder case into an existing-folder one.
        QTemporaryDir dataRoot;
        qputenv("XDG_DATA_HOME", dataRoot.path().toUtf8());
        const QString folder = dataRoot.path() + "/Keyhollow";
        if (c.FolderExists) {
            // The modes are set explicitly because those given at creation depend on the umask.
            // Both writers must then tighten what they find, 0755 to 0700 and 0644 to 0600.
            ASSERT_TRUE(QDir().mkpath(folder));
            ::chmod(folder.toLocal8Bit().constData(), 0755);
            WriteText(folder + "/settings.ini", "[UI]\nDark=1\n");
            ::chmod((folder + "/settings.ini").toLocal8Bit().constData(), 0644);
        }
        const TSettings settings = LoadSettings();
        QString error;
        ASSERT_TRUE(c.RecordDate ? RecordBackupDate(settings, "/v.khw", 46000.5, error) : SaveSettings(settings, error))
            << c.Name;
        EXPECT_EQ(ModeOf(folder + "/settings.ini"), 0600u) << c.Name;
        EXPECT_EQ(ModeOf(folder), 0700u) << c.Name;
    }
}

TEST_F(SettingsTest, BackupDatesAreWrittenInAsciiWhateverTheLocale)
{
    // Locales with digits of their own: written with them, the date could not be read back.
    for (const QLocale& locale : {QLocale(QLocale::Arabic, QLocale::Egypt), QLocale(QLocale::Persian, QLocale::Iran),
                                  QLocale(QLocale::Bengali, QLocale::Bangladesh), QLocale(QLocale::German)}) {
        const QLocale previous;
        QLocale::setDefault(locale);
        const TSettings settings = LoadSettings();
        QString error;
        const bool recorded = RecordBackupDate(settings, "/v.khw", 46000.25, error);
        const double readBack = LastBackupOf(settings, "/v.khw");
        // Restored before the first ASSERT, which leaves the test on failure and would otherwise
        // hand the foreign locale to the tests that follow.
        QLocale::setDefault(previous);
        ASSERT_TRUE(recorded) << error.toStdString();
        EXPECT_TRUE(ReadText(Root() + "/Keyhollow/settings.ini").contains("/v.khw=46000.25000000\n"))
            << locale.name().toStdString();
        EXPECT_DOUBLE_EQ(readBack, 46000.25) << locale.name().toStdString();
    }
}

TEST(IniFile, ALargeFileLoadsWithEveryKey)
{
    // Reading used to search every earlier key for each new one; 200 000 keys took minutes.
    QTemporaryDir folder;
    const QString file = folder.path() + "/settings.ini";
    {
        // The inner scope closes the file, and so flushes it, before Load reads it.
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        QByteArray text = "[LastBackup]\n";
        for (int i = 0; i < 200000; ++i) {
            text += "/home/user/vaults/vault-" + QByteArray::number(i) + ".khw=" + QByteArray::number(46000 + i) + "\n";
        }
        text += "[UI]\nDark=0\n";
        out.write(text);
    }
    TIniFile ini;
    ASSERT_TRUE(ini.Load(file));
    EXPECT_EQ(ini.ReadFloat("LastBackup", "/home/user/vaults/vault-0.khw", 0), 46000);
    EXPECT_EQ(ini.ReadFloat("LastBackup", "/home/user/vaults/vault-199999.khw", 0), 246000 - 1);
    // This section comes after all the generated keys, so it is found only if the file was read to
    // its end.
    EXPECT_FALSE(ini.ReadBool("UI", "Dark", true));
    ini.WriteString("LastBackup", "/home/user/vaults/vault-7.khw", "1");  // replaces, keeps its place
    ini.WriteString("LastBackup", "/new.khw", "2");
    QString error;
    ASSERT_TRUE(ini.Save(file, error));
    TIniFile again;
    ASSERT_TRUE(again.Load(file));
    EXPECT_EQ(again.ReadString("LastBackup", "/home/user/vaults/vault-7.khw", ""), "1");
    EXPECT_EQ(again.ReadString("LastBackup", "/new.khw", ""), "2");
    // A neighbour of the replaced key keeps its value through the save: 46000 + 8 = 46008.
    EXPECT_EQ(again.ReadString("LastBackup", "/home/user/vaults/vault-8.khw", ""), "46008");
}

}  // namespace
