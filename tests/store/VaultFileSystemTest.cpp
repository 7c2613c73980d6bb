// The vault's files on a shared file system: modes, read-only vaults, symbolic links (the vault's
// own and planted ones), files that are not vaults, the folder flush, backup targets, copies,
// and the previous version after a password change.
#include "StoreTestSupport.h"

#include "FileIO.h"

#include <algorithm>
#include <cerrno>
#include <functional>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

namespace {

namespace fs = std::filesystem;

constexpr const char* Password = "pw";

unsigned ModeOf(const std::string& path)
{
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

std::string TitlesIn(const std::string& file, std::string_view password = Password)
{
    return TitlesInFile(file, password);
}

// A saved vault holding the entry "old", kept open.
struct TVaultOnDisk : TSavedOnce {
    TVaultOnDisk() : TSavedOnce(Password) {}
};

struct TFailedFolderFlush {};

// Modes
// -----

TEST(FileModes, SavesKeepTheVaultsModeAndEverythingNewIs0600)
{
    // The umask only narrows: 0600 stays 0600 under any usual umask.
    struct TCase {
        const char* Name;
        int ModeBefore;  // -1: no vault file yet
        unsigned Expected;
    };
    const TCase cases[] = {
        {"new vault", -1, 0600},
        {"private vault", 0600, 0600},
        {"shared with the group", 0640, 0640},
        {"world-readable vault stays as the user made it", 0644, 0644},
        {"owner only writes, group reads", 0620, 0620},
    };
    for (const TCase& c : cases) {
        TTempFolder folder;
        const std::string file = folder.File("vault.khw");
        TVault vault;
        CreateTestVault(vault, file, Password);
        if (c.ModeBefore >= 0) {
            fs::permissions(file, static_cast<fs::perms>(c.ModeBefore));
            vault.AddEntry(MakeEntry("second"));
            vault.Save();
            EXPECT_EQ(ModeOf(file + ".bak"), c.Expected) << c.Name;  // a second name for the previous file
        }
        EXPECT_EQ(ModeOf(file), c.Expected) << c.Name;
    }
}

TEST(FileModes, BackupsCopiesAndTheBackupFallbackCopyAre0600)
{
    TVaultOnDisk disk;
    const std::string backup = disk.Folder.File("backup.khw");
    WriteFileText(backup, "an older file of that name");
    fs::permissions(backup, static_cast<fs::perms>(0644));
    disk.Vault.BackupTo(backup);
    EXPECT_EQ(ModeOf(backup), 0600u);
    disk.Vault.SaveCopyTo(disk.Folder.File("copy.khw"));
    EXPECT_EQ(ModeOf(disk.Folder.File("copy.khw")), 0600u);

    fs::permissions(disk.File, static_cast<fs::perms>(0640));
    ASSERT_TRUE(LinkOrCopyFile(disk.File, disk.Folder.File("fallback.khw"), false));
    EXPECT_EQ(ModeOf(disk.Folder.File("fallback.khw")), 0640u);  // a copy keeps the original's mode
}

TEST(FileModes, MissingFoldersAreMadeForTheOwnerOnly)
{
    TTempFolder folder;
    const std::string file = folder.File("settings/Keyhollow/vault.khw");
    TVault vault;
    CreateTestVault(vault, file, Password);
    EXPECT_EQ(ModeOf(folder.File("settings")), 0700u);
    EXPECT_EQ(ModeOf(folder.File("settings/Keyhollow")), 0700u);
}

TEST(ReadOnlyVault, OpensButSavingChangesNothing)
{
    TVaultOnDisk disk;
    disk.Vault.AddEntry(MakeEntry("second"));
    disk.Vault.Save();
    fs::permissions(disk.File, static_cast<fs::perms>(0444));
    const std::string before = ReadFileText(disk.File);
    const std::string backupBefore = ReadFileText(disk.File + ".bak");

    TVault vault;
    vault.Open(disk.File, Password);
    EXPECT_EQ(Titles(vault), "old|second");
    EXPECT_TRUE(vault.FileIsReadOnly());
    vault.AddEntry(MakeEntry("unsaved"));
    EXPECT_EQ(MessageOf<EVaultError>([&] { vault.Save(); }), "The vault file is read-only.");
    EXPECT_EQ(ReadFileText(disk.File), before);
    EXPECT_EQ(ReadFileText(disk.File + ".bak"), backupBefore);
    EXPECT_FALSE(fs::exists(disk.File + ".tmp"));
    EXPECT_EQ(ModeOf(disk.File), 0444u);
    EXPECT_EQ(vault.Count(), 3);  // the change stays in memory

    fs::permissions(disk.File, static_cast<fs::perms>(0600));
    EXPECT_FALSE(vault.FileIsReadOnly());
    vault.Save();
    EXPECT_EQ(TitlesIn(disk.File), "old|second|unsaved");
}

// Symbolic links
// --------------

TEST(VaultLinks, SavingHappensBesideTheLinksTarget)
{
    struct TCase {
        const char* Name;
        // Makes the link at `link` to the real vault `target`, possibly through others.
        std::function<void(const TTempFolder&, const std::string& link, const std::string& target)> MakeLink;
    };
    const TCase cases[] = {
        {"absolute link", [](const TTempFolder&, const std::string& link,
                             const std::string& target) { fs::create_symlink(target, link); }},
        {"relative link", [](const TTempFolder&, const std::string& link,
                             const std::string&) { fs::create_symlink("sync/vault.khw", link); }},
        {"chain of two links",
         [](const TTempFolder& folder, const std::string& link, const std::string& target) {
             fs::create_symlink(target, folder.File("middle.khw"));
             fs::create_symlink("middle.khw", link);
         }},
        {"link to a link in the target's folder",
         [](const TTempFolder& folder, const std::string& link, const std::string&) {
             fs::create_symlink("vault.khw", folder.File("sync/alias.khw"));
             fs::create_symlink(folder.File("sync/alias.khw"), link);
         }},
    };
    for (const TCase& c : cases) {
        TTempFolder folder;
        fs::create_directory(folder.Path() / "sync");
        const std::string target = folder.File("sync/vault.khw");
        const std::string link = folder.File("vault.khw");
        {
            TVault vault;
            CreateTestVault(vault, target, Password);
            vault.AddEntry(MakeEntry("old"));
            vault.Save();
        }
        c.MakeLink(folder, link, target);

        TVault vault;
        vault.Open(link, Password);
        EXPECT_EQ(vault.FileName(), link) << c.Name;
        EXPECT_EQ(vault.SavePath(), target) << c.Name;
        vault.AddEntry(MakeEntry("new"));
        vault.Save();
        vault.Save();

        EXPECT_TRUE(fs::is_symlink(link)) << c.Name;
        EXPECT_EQ(TitlesIn(link), "old|new") << c.Name;
        EXPECT_EQ(TitlesIn(target), "old|new") << c.Name;
        EXPECT_TRUE(fs::is_regular_file(target + ".bak")) << c.Name;
        EXPECT_FALSE(fs::exists(link + ".bak") || fs::exists(link + ".tmp")) << c.Name;
        EXPECT_FALSE(fs::exists(target + ".tmp")) << c.Name;
    }
}

TEST(VaultLinks, ANewVaultThroughADanglingLinkIsCreatedAtItsTarget)
{
    TTempFolder folder;
    fs::create_directory(folder.Path() / "sync");
    const std::string link = folder.File("vault.khw");
    fs::create_symlink("sync/vault.khw", link);
    TVault vault;
    CreateTestVault(vault, link, Password);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_TRUE(fs::is_regular_file(folder.File("sync/vault.khw")));
    EXPECT_EQ(TitlesIn(link), "");
}

TEST(VaultLinks, PlantedLinksAreRemovedNeverFollowed)
{
    struct TCase {
        const char* Name;
        const char* Planted;  // the name, beside the vault (or the copy), that is made a link
        bool Copy;            // planted beside the copy target instead, and a copy written
    };
    const TCase cases[] = {
        {"temporary file of a save", "vault.khw.tmp", false},
        {"previous version of a save", "vault.khw.bak", false},
        {"temporary file of a backup", "copy.khw.tmp", true},
        {"the backup target itself", "copy.khw", true},
    };
    for (const TCase& c : cases) {
        TVaultOnDisk disk;
        const std::string victim = disk.Folder.File("victim.txt");
        WriteFileText(victim, "the user's other file");
        fs::remove(disk.Folder.File(c.Planted));
        fs::create_symlink(victim, disk.Folder.File(c.Planted));
        disk.Vault.AddEntry(MakeEntry("new"));
        if (c.Copy) {
            disk.Vault.BackupTo(disk.Folder.File("copy.khw"));
            EXPECT_EQ(TitlesIn(disk.Folder.File("copy.khw")), "old|new") << c.Name;
        } else {
            disk.Vault.Save();
            EXPECT_EQ(TitlesIn(disk.File), "old|new") << c.Name;
        }
        EXPECT_EQ(ReadFileText(victim), "the user's other file") << c.Name;
        EXPECT_FALSE(fs::is_symlink(disk.Folder.File(c.Planted))) << c.Name;
    }
}

TEST(VaultLinks, ALinkPlantedBetweenRemovalAndCreationMakesTheSaveFail)
{
    // WriteNewFileFlushed removes the stale name and creates with O_EXCL | O_NOFOLLOW; a link
    // appearing in between is met by the creation, which refuses it.
    TTempFolder folder;
    const std::string victim = folder.File("victim.txt");
    WriteFileText(victim, "kept");
    const std::string name = folder.File("x.tmp");
    ASSERT_EQ(::symlink(victim.c_str(), name.c_str()), 0);
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    EXPECT_EQ(fd, -1);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(ReadFileText(victim), "kept");
}

// Files that are not vaults
// -------------------------

TEST(OpenOnlyRegularFiles, OtherKindsAndHugeFilesAreRefusedAtOnce)
{
    TTempFolder folder;
    const std::string fifo = folder.File("fifo.khw");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);  // opening it for reading would wait for a writer
    const std::string directory = folder.File("folder.khw");
    fs::create_directory(directory);
    const std::string huge = folder.File("huge.khw");
    WriteFileText(huge, "KHWF");
    fs::resize_file(huge, MaxVaultFileSize + 1);  // sparse: nothing is written
    const std::string zeroLink = folder.File("zero.khw");
    fs::create_symlink("/dev/zero", zeroLink);

    struct TCase {
        std::string Path;
        std::string Message;
    };
    const std::string tooLarge = "The file is too large to be a vault (more than 256 MB): ";
    const TCase cases[] = {
        {fifo, "This is not a regular file: " + fifo},
        {"/dev/zero", "This is not a regular file: /dev/zero"},
        {zeroLink, "This is not a regular file: /dev/zero"},
        {directory, "This is not a regular file: " + directory},
        {huge, tooLarge + huge},
    };
    for (const TCase& c : cases) {
        TVault vault;
        EXPECT_EQ(MessageOf<EVaultError>([&] { vault.Open(c.Path, Password); }), c.Message) << c.Path;
        EXPECT_FALSE(vault.IsOpen());
        TVault importing;  // import reads through Open as well
        EXPECT_EQ(MessageOf<EVaultError>([&] { importing.Open(c.Path, "other"); }), c.Message) << c.Path;
    }
}

TEST(OpenOnlyRegularFiles, AFileGrowingPastTheLimitWhileReadIsRefused)
{
    TTempFolder folder;
    const std::string file = folder.File("growing");
    WriteFileText(file, std::string(100, 'x'));
    EXPECT_EQ(ReadRegularFile(file, 100).size(), 100u);
    EXPECT_EQ(MessageOf<EVaultError>([&] { ReadRegularFile(file, 99); }),
              "The file is too large to be a vault (more than 0 MB): " + file);
}

// Reading to the end takes the file as it is, whatever size it had when looked at (the hint), and
// stops one byte past the limit.
TEST(OpenOnlyRegularFiles, ReadingToTheEndFollowsTheFileNotItsOldSize)
{
    struct TCase {
        std::size_t Size;
        std::uint64_t Hint;
        std::uint64_t Limit;
        std::size_t Read;
    };
    TTempFolder folder;
    const std::string file = folder.File("any");
    for (const TCase& c :
         {TCase{0, 0, 10, 0}, TCase{1000, 1000, 5000, 1000}, TCase{200000, 10, 300000, 200000},
          TCase{100, 5000, 5000, 100}, TCase{200000, 10, 150000, 150001}, TCase{70000, 70000, 69999, 70000}}) {
        std::string text(c.Size, 'x');
        for (std::size_t i = 0; i < text.size(); ++i) {
            text[i] = char('a' + i % 26);
        }
        WriteFileText(file, text);
        TFileDescriptor fd(::open(file.c_str(), O_RDONLY));
        ASSERT_GE(fd.Get(), 0);
        const TBytes bytes = ReadToEnd(fd.Get(), file, c.Hint, c.Limit);
        EXPECT_EQ(bytes.size(), c.Read) << c.Size << " " << c.Hint << " " << c.Limit;
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), text.begin())) << c.Size;
    }
}

// The look for another writer reads only the file's ends, with the same checks: a vault file
// replaced by another kind of file, or by a huge one, is refused at once (a FIFO without waiting
// for a writer), and a save then writes nothing.
TEST(OpenOnlyRegularFiles, VaultFileReplacedByAnotherKindIsRefusedBeforeASave)
{
    const std::string tooLarge = "The file is too large to be a vault (more than 256 MB): ";
    struct TCase {
        const char* Name;
        std::function<void(const std::string&)> Replace;
        std::string Message;  // after the path
    };
    const std::vector<TCase> cases = {
        {"a FIFO", [](const std::string& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); },
         "This is not a regular file: "},
        {"a folder", [](const std::string& file) { fs::create_directory(file); }, "This is not a regular file: "},
        {"a huge file",
         [](const std::string& file) {
             WriteFileText(file, "KHWF");
             fs::resize_file(file, MaxVaultFileSize + 1);
         },
         tooLarge},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTempFolder folder;
        const std::string file = folder.File("v.khw");
        TVault vault;
        CreateTestVault(vault, file, Password);
        fs::remove(file);
        c.Replace(file);
        const std::string expected = c.Message + vault.SavePath();
        EXPECT_EQ(MessageOf<EVaultError>([&] { vault.ChangedOnDisk(); }), expected);
        EXPECT_EQ(MessageOf<EVaultError>([&] { vault.Save(); }), expected);
        EXPECT_FALSE(fs::exists(file + ".tmp"));
    }
}

// Looking before the previous version is made
// -------------------------------------------

TEST(StatIfExists, OnlyAMissingNameCountsAsAbsent)
{
    TTempFolder folder;
    WriteFileText(folder.File("file"), "x");
    struct stat info {};
    EXPECT_TRUE(StatIfExists(folder.File("file"), info));
    EXPECT_FALSE(StatIfExists(folder.File("missing"), info));
    // A name below a file: ENOTDIR, not ENOENT. It is reported, never taken for "absent".
    EXPECT_EQ(MessageOf<EFileError>([&] { StatIfExists(folder.File("file/below"), info); }),
              "Could not check the file " + folder.File("file/below") + ": Not a directory");
    fs::create_symlink("loop", folder.File("loop"));
    EXPECT_TRUE(StatIfExists(folder.File("loop"), info));  // the link itself exists
    EXPECT_EQ(MessageOf<EFileError>([&] { StatIfExists(folder.File("loop/below"), info); }),
              "Could not check the file " + folder.File("loop/below") + ": Too many levels of symbolic links");
}

// The final folder flush
// ----------------------

TEST(FolderFlush, AFailedFlushIsASaveTheDiskDidNotConfirm)
{
    TVaultOnDisk disk;
    std::vector<TWriteStep> steps;
    disk.Vault.SetWriteStepHook([&](TWriteStep step) { steps.push_back(step); });
    disk.Vault.SetFolderSync([](const std::string& folder) { throw EFileError("flush", folder, EIO); });
    disk.Vault.AddEntry(MakeEntry("new"));
    EXPECT_EQ(disk.Vault.Save(), TSaveOutcome::soUnconfirmed);
    EXPECT_EQ(TitlesIn(disk.File), "old|new");
    EXPECT_EQ(steps, (std::vector<TWriteStep>{TWriteStep::ssTempWritten, TWriteStep::ssPreviousHandled,
                                              TWriteStep::ssReplaced}));
    EXPECT_EQ(disk.Vault.BackupTo(disk.Folder.File("backup.khw")), TSaveOutcome::soUnconfirmed);
    EXPECT_EQ(disk.Vault.SaveCopyTo(disk.Folder.File("copy.khw")), TSaveOutcome::soUnconfirmed);
    EXPECT_EQ(disk.Vault.ChangePassword("next"), TSaveOutcome::soUnconfirmed);

    disk.Vault.SetFolderSync(nullptr);
    EXPECT_EQ(disk.Vault.Save(), TSaveOutcome::soConfirmed);
    // Other failures of the flush step's own making still stop the save, like a crash.
    disk.Vault.SetFolderSync([](const std::string&) { throw TFailedFolderFlush{}; });
    EXPECT_THROW(disk.Vault.Save(), TFailedFolderFlush);
}

// Backups and copies
// ------------------

TEST(BackupTarget, TheOldBackupIsReplacedInOneStep)
{
    TVaultOnDisk disk;
    const std::string target = disk.Folder.File("backup.khw");
    disk.Vault.BackupTo(target);
    disk.Vault.AddEntry(MakeEntry("new"));
    std::vector<std::string> seen;
    disk.Vault.SetWriteStepHook([&](TWriteStep) { seen.push_back(TitlesIn(target)); });
    disk.Vault.BackupTo(target);
    // The target is never missing: the old backup until the rename, the new one from then on.
    EXPECT_EQ(seen, (std::vector<std::string>{"old", "old|new", "old|new"}));
}

TEST(BackupTarget, AFolderThatCannotBeInspectedIsAVaultError)
{
    TVaultOnDisk disk;
    fs::create_symlink("loop", disk.Folder.File("loop"));
    WriteFileText(disk.Folder.File("plain"), "a file, not a folder");
    for (const std::string& folder :
         {disk.Folder.File("loop"), disk.Folder.File("plain"), disk.Folder.File("loop/below")}) {
        EXPECT_EQ(MessageOf<EVaultError>([&] { disk.Vault.BackupTo(folder + "/copy.khw"); }),
                  "The folder does not exist: " + folder);
    }
}

TEST(BackupTarget, ATargetWhoseTemporaryNameIsTheVaultIsRefused)
{
    TTempFolder folder;
    const std::string file = folder.File("vault.khw.tmp");
    TVault vault;
    CreateTestVault(vault, file, Password);
    vault.AddEntry(MakeEntry("kept"));
    vault.Save();
    const std::string before = ReadFileText(file);
    EXPECT_EQ(MessageOf<EVaultError>([&] { vault.BackupTo(folder.File("vault.khw")); }),
              "Choose a different name: the copy is first written to " + file + ", which is the vault that is open.");
    EXPECT_EQ(MessageOf<EVaultError>([&] { vault.SaveCopyTo(folder.File("vault.khw")); }),
              "Choose a different name: the copy is first written to " + file + ", which is the vault that is open.");
    EXPECT_EQ(ReadFileText(file), before);
    EXPECT_FALSE(fs::exists(folder.File("vault.khw")));
}

TEST(SaveCopyTo, TheCopyOpensWithTheSamePasswordAndTheVaultStaysBound)
{
    TVaultOnDisk disk;
    disk.Vault.AddEntry(MakeEntry("unsaved", "me", "secret"));
    const std::string vaultBefore = ReadFileText(disk.File);
    TTempFolder elsewhere;
    const std::string copy = elsewhere.File("recovery.khw");
    EXPECT_EQ(disk.Vault.SaveCopyTo(copy), TSaveOutcome::soConfirmed);

    TVault reopened;
    reopened.Open(copy, Password);
    EXPECT_EQ(Titles(reopened), "old|unsaved");
    EXPECT_TRUE(reopened.Entries(1).Password == "secret");
    EXPECT_EQ(ReadFileText(disk.File), vaultBefore);  // the vault's own file is untouched
    EXPECT_EQ(disk.Vault.SavePath(), disk.File);
    EXPECT_FALSE(fs::exists(copy + ".tmp") || fs::exists(copy + ".bak"));

    EXPECT_EQ(MessageOf<EVaultError>([&] { disk.Vault.SaveCopyTo(disk.File); }),
              "Choose a different file than the vault that is open.");
    TVault closed;
    EXPECT_EQ(MessageOf<EVaultError>([&] { closed.SaveCopyTo(copy); }), "No vault is open.");
}

// The previous version after a password change
// --------------------------------------------

TEST(ChangePasswordBackup, NothingBesideTheVaultOpensWithTheOldPassword)
{
    TVaultOnDisk disk;
    disk.Vault.AddEntry(MakeEntry("second"));
    disk.Vault.Save();  // F.bak: the vault with "old" under the old password
    ASSERT_EQ(TitlesIn(disk.File + ".bak"), "old");

    disk.Vault.ChangePassword("new password");
    EXPECT_EQ(TitlesIn(disk.File, "new password"), "old|second");
    EXPECT_EQ(TitlesIn(disk.File + ".bak", "new password"), "old|second");
    for (const fs::directory_entry& entry : fs::directory_iterator(disk.Folder.Path())) {
        EXPECT_EQ(TitlesIn(entry.path().string(), Password), "(unreadable)") << entry.path();
    }

    // The next save makes F.bak the previous version again, under the new password.
    disk.Vault.AddEntry(MakeEntry("third"));
    disk.Vault.Save();
    EXPECT_EQ(TitlesIn(disk.File + ".bak", "new password"), "old|second");
    EXPECT_EQ(TitlesIn(disk.File, "new password"), "old|second|third");
}

TEST(ChangePasswordBackup, WithoutHardLinksThePreviousVersionIsACopyOrGone)
{
    // A folder standing where F.bak.tmp goes makes both the link and the copy fail: F.bak must
    // then be removed rather than left with the old password.
    TVaultOnDisk disk;
    disk.Vault.Save();
    fs::create_directories(disk.File + ".bak.tmp/occupied");
    disk.Vault.ChangePassword("new password");
    EXPECT_FALSE(fs::exists(disk.File + ".bak"));
    EXPECT_EQ(TitlesIn(disk.File, "new password"), "old");
}

}  // namespace
