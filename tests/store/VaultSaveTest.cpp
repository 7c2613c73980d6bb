// Saving, the previous version, crash safety, backup copies and the master password change.
#include "StoreTestSupport.h"

#include "FileIO.h"

#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr const char* Password = "pw";

// Pairs a point at which the write hook is called with the text that names it in a failure
// message.
struct TStep {
    TWriteStep Step;
    const char* Name;
};
// In the order in which Save reaches them. The vault file holds the old content at the first two
// and the new content at the last two.
const TStep SaveSteps[] = {
    {TWriteStep::ssTempWritten, "temp written"},
    {TWriteStep::ssPreviousHandled, "backup made"},
    {TWriteStep::ssReplaced, "replaced"},
    {TWriteStep::ssFolderSynced, "folder synced"},
};

// Thrown out of the write hook to break off a save midway. It does not derive from std::exception,
// so a handler for ordinary errors cannot catch it and turn it into a normal failure.
struct TSimulatedCrash {};

// Adds a default password to the shared helper of the same name. The leading :: in the call is
// needed: without it the function would call itself without end. A file that the password does not
// open gives "(unreadable)".
std::string TitlesInFile(const std::string& file, std::string_view password = Password)
{
    return ::TitlesInFile(file, password);
}

// A vault saved once with the entry "old".
struct TSavedOnce : ::TSavedOnce {
    // The base is the shared fixture of the same name, reached through ::, with this file's
    // password filled in.
    TSavedOnce() : ::TSavedOnce(Password) {}
};

TEST(Save, FirstSaveMakesNoBackupAndLeavesNoTemporary)
{
    TTempFolder folder;
    const std::string file = folder.File("deep/er/vault.khw");  // missing folders are created
    TVault vault;
    CreateTestVault(vault, file, Password);
    EXPECT_TRUE(fs::is_regular_file(file));
    // There was no earlier version to keep, so no backup may appear.
    EXPECT_FALSE(fs::exists(file + ".bak"));
    EXPECT_FALSE(fs::exists(file + ".tmp"));
}

TEST(Save, SecondSaveKeepsThePreviousBytesAsBackup)
{
    TSavedOnce saved;
    // Taken before the second save, because the backup has to match the earlier file byte for
    // byte, not merely hold the same entries.
    const std::string before = ReadFileText(saved.File);
    saved.Vault.AddEntry(MakeEntry("new"));
    saved.Vault.Save();
    EXPECT_EQ(ReadFileText(saved.File + ".bak"), before);
    EXPECT_FALSE(fs::exists(saved.File + ".tmp"));
    EXPECT_EQ(TitlesInFile(saved.File), "old|new");
    EXPECT_EQ(TitlesInFile(saved.File + ".bak"), "old");
    // The backup is a file of its own: the next save does not change it through F.
    const std::string backupBefore = ReadFileText(saved.File + ".bak");
    const std::string current = ReadFileText(saved.File);
    // Saving without a change still moves the versions on: the backup passes from "old" to
    // "old|new".
    saved.Vault.Save();
    EXPECT_EQ(ReadFileText(saved.File + ".bak"), current);
    EXPECT_NE(ReadFileText(saved.File + ".bak"), backupBefore);
}

TEST(Save, ClosedVaultIsRefused)
{
    TVault vault;
    EXPECT_EQ(MessageOf<EVaultError>([&] { vault.Save(); }), "No vault is open.");
}

TEST(Save, VaultFileHoldsACompleteVaultAtEveryStep)
{
    TSavedOnce saved;
    saved.Vault.AddEntry(MakeEntry("new"));
    std::vector<std::string> seen;
    // The hook runs inside Save and reads the file from disk at each step, as another process
    // would see it at that moment.
    saved.Vault.SetWriteStepHook([&](TWriteStep) { seen.push_back(TitlesInFile(saved.File)); });
    saved.Vault.Save();
    // The switch happens in one go between the second and third step, so no step sees a missing or
    // half-written file.
    EXPECT_EQ(seen, (std::vector<std::string>{"old", "old", "old|new", "old|new"}));
}

TEST(Save, CrashAfterAnyStepLeavesTheOldOrTheNewVault)
{
    for (const TStep& crashAt : SaveSteps) {
        TSavedOnce saved;
        saved.Vault.AddEntry(MakeEntry("new"));
        saved.Vault.SetWriteStepHook([&](TWriteStep step) {
            if (step == crashAt.Step) {
                throw TSimulatedCrash{};
            }
        });
        EXPECT_THROW(saved.Vault.Save(), TSimulatedCrash) << crashAt.Name;

        // Once the rename is done the new content counts, even if the crash comes before or after
        // the folder is synced.
        const bool replaced = crashAt.Step == TWriteStep::ssReplaced || crashAt.Step == TWriteStep::ssFolderSynced;
        EXPECT_EQ(TitlesInFile(saved.File), replaced ? "old|new" : "old") << crashAt.Name;

        // After the restart the vault file is still there, and the next save completes.
        TVault restarted;
        // A separate vault object stands for the restarted program: it knows only what is on disk
        // and nothing of the interrupted save.
        restarted.Open(saved.File, Password);
        restarted.AddEntry(MakeEntry("after"));
        restarted.Save();
        EXPECT_EQ(TitlesInFile(saved.File), replaced ? "old|new|after" : "old|after") << crashAt.Name;
        // The backup is whatever the vault file held just before this save. After a crash at
        // "backup made" it is "old" once more, although a backup already existed.
        EXPECT_EQ(TitlesInFile(saved.File + ".bak"), replaced ? "old|new" : "old") << crashAt.Name;
        // A crash in the first two steps leaves a temporary behind; the next save must cope with
        // that name being taken and clear it away.
        EXPECT_FALSE(fs::exists(saved.File + ".tmp")) << crashAt.Name;
    }
}

TEST(Save, BackupThatCannotBeMadeIsReportedAndTheVaultStays)
{
    TSavedOnce saved;
    // The fixture already has a backup, and a directory cannot be created where a regular file
    // stands.
    fs::remove(saved.File + ".bak");
    fs::create_directories(saved.File + ".bak/occupied");  // cannot be removed or replaced
    saved.Vault.AddEntry(MakeEntry("new"));
    EXPECT_EQ(MessageOf<EVaultError>([&] { saved.Vault.Save(); }),
              "Could not create the backup file " + saved.File + ".bak");
    // The temporary is written first and the backup second, so a failure here ends the save before
    // the rename touches the vault file.
    EXPECT_EQ(TitlesInFile(saved.File), "old");
    EXPECT_EQ(TitlesInFile(saved.File + ".tmp"), "old|new");  // the new content stays beside it
}

TEST(Save, RenameThatFailsIsReportedAndTheVaultStays)
{
    TSavedOnce saved;
    saved.Vault.AddEntry(MakeEntry("new"));
    // Something takes the vault's name between the backup and the rename.
    saved.Vault.SetWriteStepHook([&](TWriteStep step) {
        // At this step the backup exists and the rename is next. A file cannot be renamed over a
        // directory, so the rename is bound to fail.
        if (step == TWriteStep::ssPreviousHandled) {
            fs::remove(saved.File);
            fs::create_directories(saved.File + "/occupied");
        }
    });
    EXPECT_EQ(MessageOf<EVaultError>([&] { saved.Vault.Save(); }), "Could not write the vault file " + saved.File);
    // The backup has a directory entry of its own, so removing the vault's name above does not
    // take its content away.
    EXPECT_EQ(TitlesInFile(saved.File + ".bak"), "old");
    EXPECT_EQ(TitlesInFile(saved.File + ".tmp"), "old|new");
}

TEST(Save, TemporaryThatCannotBeCreatedFailsBeforeTheVaultIsTouched)
{
    TSavedOnce saved;
    const std::string before = ReadFileText(saved.File);
    const std::string backupBefore = ReadFileText(saved.File + ".bak");
    // A directory under the temporary's name makes opening it for writing fail. This is the first
    // step of a save, so neither the vault nor its backup has changed yet.
    fs::create_directories(saved.File + ".tmp/occupied");
    try {
        saved.Vault.Save();
        FAIL() << "saved through an occupied temporary name";
    } catch (const EFileError& error) {
        // The file layer's own error, with the system's reason, reaches the caller as EFileError
        // and is not turned into an EVaultError.
        EXPECT_EQ(std::string(error.what()), "Could not create the file " + saved.File + ".tmp: Is a directory");
    }
    EXPECT_EQ(ReadFileText(saved.File), before);
    EXPECT_EQ(ReadFileText(saved.File + ".bak"), backupBefore);
}

TEST(Save, ReadOnlyFolderIsReportedByTheFileLayer)
{
    if (::geteuid() == 0) {
        GTEST_SKIP() << "permissions do not bind root";
    }
    TSavedOnce saved;
    // Creating a file needs write permission on the folder, not on the vault file, so the save
    // already fails at its temporary.
    fs::permissions(saved.Folder.Path(), fs::perms::owner_write, fs::perm_options::remove);
    EXPECT_EQ(MessageOf<EFileError>([&] { saved.Vault.Save(); }),
              "Could not create the file " + saved.File + ".tmp: Permission denied");
    // Has to run before the fixture goes, or the temporary folder could not be emptied. The check
    // above is therefore an EXPECT, which carries on after a failure, and not an ASSERT.
    fs::permissions(saved.Folder.Path(), fs::perms::owner_write, fs::perm_options::add);
    EXPECT_EQ(TitlesInFile(saved.File), "old");
}

TEST(Save, BackupFallsBackToAFlushedCopyWithoutHardLinks)
{
    TTempFolder folder;
    const std::string current = folder.File("current");
    WriteFileText(current, "vault bytes");
    // With false as the third argument no hard link is tried. The link count of 1 below shows that
    // the bytes were really copied.
    ASSERT_TRUE(LinkOrCopyFile(current, folder.File("copy"), false));
    EXPECT_EQ(ReadFileText(folder.File("copy")), "vault bytes");
    EXPECT_EQ(fs::hard_link_count(current), 1u);

    ASSERT_TRUE(LinkOrCopyFile(current, folder.File("link")));
    // By default the second name is a link to the same file, so the count rises to 2 and no bytes
    // are copied.
    EXPECT_EQ(fs::hard_link_count(current), 2u);
    EXPECT_FALSE(LinkOrCopyFile(current, folder.File("link")));  // the name is taken
    EXPECT_FALSE(LinkOrCopyFile(folder.File("missing"), folder.File("other"), false));
}

// Backups

TEST(BackupTo, WritesAVerifiedCopyThatOpensWithTheCurrentPassword)
{
    TSavedOnce saved;
    TTempFolder elsewhere;
    const std::string target = elsewhere.File("Keyhollow-backup-2026-01-31.khw");
    WriteFileText(target, "an older file of that name");
    // Goes into the backup but not into the vault's own file: BackupTo writes what is in memory
    // and does not save the vault.
    saved.Vault.AddEntry(MakeEntry("unsaved"));
    const std::string vaultBefore = ReadFileText(saved.File);

    saved.Vault.BackupTo(target);
    EXPECT_EQ(TitlesInFile(target), "old|unsaved");
    // The backup also goes through a temporary, but unlike Save it keeps no previous version of
    // the file it replaces.
    EXPECT_FALSE(fs::exists(target + ".tmp"));
    EXPECT_FALSE(fs::exists(target + ".bak"));
    const std::string copy = ReadFileText(target);
    EXPECT_EQ(copy.substr(0, 25), vaultBefore.substr(0, 25));  // same salt and iterations
    EXPECT_EQ(ReadFileText(saved.File), vaultBefore);          // the vault's own file is untouched
    EXPECT_EQ(saved.Vault.Count(), 2);
}

TEST(BackupTo, RefusesTheVaultsOwnFileUnderAnyName)
{
    TSavedOnce saved;
    const std::string refused = "Choose a different file than the vault that is open.";
    // The folder must exist, since the system resolves "sub/.." by walking through it.
    fs::create_directory(saved.Folder.Path() / "sub");
    fs::create_symlink(saved.File, saved.Folder.File("link.khw"));
    const std::string relative = fs::relative(saved.File, fs::current_path()).string();
    // Five spellings of one file. Comparing the names as text would catch only the first, so the
    // check has to resolve them to the file they lead to.
    for (const std::string& name : {saved.File, saved.Folder.File("sub/../vault.khw"), saved.Folder.File("./vault.khw"),
                                    relative, saved.Folder.File("link.khw")}) {
        EXPECT_EQ(MessageOf<EVaultError>([&] { saved.Vault.BackupTo(name); }), refused) << name;
    }
    // On Linux a name in other letter case is another file.
    saved.Vault.BackupTo(saved.Folder.File("VAULT.khw"));
    EXPECT_EQ(TitlesInFile(saved.Folder.File("VAULT.khw")), "old");
}

TEST(BackupTo, MissingFolderIsNamedAndNotCreated)
{
    TSavedOnce saved;
    const std::string folder = saved.Folder.File("no/such");
    EXPECT_EQ(MessageOf<EVaultError>([&] { saved.Vault.BackupTo(folder + "/copy.khw"); }),
              "The folder does not exist: " + folder);
    // Save creates missing folders for a new vault, but a backup does not. Even the topmost
    // missing part, "no", must not appear.
    EXPECT_FALSE(fs::exists(saved.Folder.File("no")));
}

TEST(BackupTo, ClosedVaultIsRefused)
{
    TVault vault;
    EXPECT_EQ(MessageOf<EVaultError>([&] { vault.BackupTo("/tmp/x.khw"); }), "No vault is open.");
}

TEST(BackupTo, FailuresOfEachStepGiveTheirMessages)
{
    TSavedOnce saved;
    const std::string target = saved.Folder.File("copy.khw");

    // An existing target that the rename cannot replace: the temporary is removed again.
    fs::create_directories(target + "/occupied");
    EXPECT_EQ(MessageOf<EVaultError>([&] { saved.Vault.BackupTo(target); }),
              "Could not replace the existing file " + target);
    EXPECT_FALSE(fs::exists(target + ".tmp"));
    // Clears the name for the next case, whose hook puts a directory there itself.
    fs::remove_all(target);

    // The name is taken between writing the temporary and the rename.
    saved.Vault.SetWriteStepHook([&](TWriteStep step) {
        if (step == TWriteStep::ssTempWritten) {
            fs::create_directories(target + "/occupied");
        }
    });
    EXPECT_EQ(MessageOf<EVaultError>([&] { saved.Vault.BackupTo(target); }),
              "Could not replace the existing file " + target);
    EXPECT_FALSE(fs::exists(target + ".tmp"));
    fs::remove_all(target);

    // The temporary vanishes before the rename: nothing stands under the target's name.
    saved.Vault.SetWriteStepHook([&](TWriteStep step) {
        if (step == TWriteStep::ssTempWritten) {
            fs::remove(target + ".tmp");
        }
    });
    EXPECT_EQ(MessageOf<EVaultError>([&] { saved.Vault.BackupTo(target); }),
              "Could not write the backup file " + target);

    // The stored copy differs from what was written.
    saved.Vault.SetWriteStepHook([&](TWriteStep step) {
        // The last step before the copy is read back, so a change made here is one that only the
        // verification can notice.
        if (step == TWriteStep::ssFolderSynced) {
            std::string bytes = ReadFileText(target);
            // Flips a single bit in the middle and leaves the length as it was, so a check of the
            // size alone would pass.
            bytes[bytes.size() / 2] ^= 1;
            WriteFileText(target, bytes);
        }
    });
    EXPECT_EQ(MessageOf<EVaultError>([&] { saved.Vault.BackupTo(target); }),
              "The backup could not be verified. The disk may be faulty or full.");
    EXPECT_TRUE(fs::exists(target));  // left in place
    saved.Vault.SetWriteStepHook([&](TWriteStep step) {
        if (step == TWriteStep::ssFolderSynced) {
            // The opposite case: the written bytes are intact but one more follows, so the length
            // must be compared too. The stream is a temporary object and closes at the end of the
            // statement, which puts the byte in the file before the check.
            std::ofstream(target, std::ios::app) << 'x';
        }
    });
    EXPECT_EQ(MessageOf<EVaultError>([&] { saved.Vault.BackupTo(target); }),
              "The backup could not be verified. The disk may be faulty or full.");
}

// Master password

TEST(CheckPassword, TrueOnlyForTheCurrentPasswordOfAnOpenVault)
{
    TSavedOnce saved;
    EXPECT_TRUE(saved.Vault.CheckPassword(Password));
    EXPECT_FALSE(saved.Vault.CheckPassword("Pw"));
    EXPECT_FALSE(saved.Vault.CheckPassword(""));
    // The password was right a moment ago; after Close the answer is false rather than an error.
    saved.Vault.Close();
    EXPECT_FALSE(saved.Vault.CheckPassword(Password));
}

TEST(ChangePassword, ReKeysAndSavesWithANewSalt)
{
    TSavedOnce saved;
    // A copy, so it still holds the old salt after the vault has taken a new one.
    const TBytes oldSalt = saved.Vault.Salt();
    const std::string oldHeader = ReadFileText(saved.File).substr(0, 25);
    // Saves by itself: the file checks below run without a call to Save.
    saved.Vault.ChangePassword("new password");

    EXPECT_TRUE(saved.Vault.IsOpen());
    EXPECT_NE(BytesToHex(saved.Vault.Salt()), BytesToHex(oldSalt));
    EXPECT_TRUE(saved.Vault.CheckPassword("new password"));
    EXPECT_FALSE(saved.Vault.CheckPassword(Password));
    // The salt fills 16 bytes from offset 9, after 5 leading bytes and the 4 of the iteration
    // count: 5 + 4 + 16 = 25, the header length cut out above.
    EXPECT_NE(ReadFileText(saved.File).substr(9, 16), oldHeader.substr(9, 16));
    EXPECT_EQ(TitlesInFile(saved.File, "new password"), "old");
    EXPECT_EQ(TitlesInFile(saved.File, Password), "(unreadable)");
    // The previous version is the re-keyed vault too: nothing beside it keeps the old password.
    EXPECT_EQ(TitlesInFile(saved.File + ".bak", Password), "(unreadable)");
    EXPECT_EQ(TitlesInFile(saved.File + ".bak", "new password"), "old");
}

TEST(ChangePassword, ClosedVaultIsRefused)
{
    TVault vault;
    EXPECT_EQ(MessageOf<EVaultError>([&] { vault.ChangePassword("x"); }), "No vault is open.");
}

TEST(ChangePassword, UsesTheDefaultIterationCountWhateverTheFileHad)
{
    TSavedOnce saved;  // 10000 iterations
    // Applies to keys made from now on, so the count in use changes only with the new password
    // below.
    saved.Vault.SetNewKeyIterations(DefaultIterations);
    saved.Vault.ChangePassword("new");
    EXPECT_EQ(saved.Vault.Iterations(), 600000u);
    // The count is stored in four bytes, lowest first: 600000 is 0x000927C0, which reads c0 27 09
    // 00 in the file.
    EXPECT_EQ(BytesToHex(StringToBytes(ReadFileText(saved.File).substr(5, 4))), "c0270900");
}

}  // namespace
