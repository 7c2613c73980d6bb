#include "mainwindow/Settings.h"
#include "mainwindow/IniFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <gtest/gtest.h>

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
    EXPECT_FALSE(QFileInfo::exists(Root() + "/Keyhollow"));
}

TEST_F(SettingsTest, RoundTripKeepsEveryValueAndTheBackupDates)
{
    TSettings settings = LoadSettings();
    QString error;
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
    WriteText(Root() + "/Keyhollow/settings.ini", "[UI]\nDark=perhaps\n[LastBackup]\n/v.khw=soon\nnot a line\n");
    const TSettings settings = LoadSettings();
    EXPECT_TRUE(settings.Dark);
    EXPECT_EQ(settings.VaultPath, Root() + "/Keyhollow/vault.khw");
    EXPECT_EQ(LastBackupOf(settings, "/v.khw"), 0);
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
    QDir().mkpath(Root() + "/Keyhollow");
    const TSettings settings = LoadSettings();
    EXPECT_EQ(settings.SettingsDir, Root() + "/Keyhollow/");
    EXPECT_TRUE(settings.Dark);
    EXPECT_TRUE(QFileInfo::exists(Root() + "/KeyhollowData/settings.ini"));
}

TEST_F(SettingsTest, SaveReportsAFolderThatCannotBeCreated)
{
    WriteText(Root() + "/blocker", "a file where a folder should be");
    TSettings settings;
    settings.SettingsDir = Root() + "/blocker/Keyhollow/";
    QString error;
    EXPECT_FALSE(SaveSettings(settings, error));
    EXPECT_FALSE(error.isEmpty());
}

}  // namespace
