// Import of another vault's entries: merging and replacing.
#include "StoreTestSupport.h"

namespace {

// An open vault (keys made up, no file) holding the given entries.
struct TOpenVault {
    TTempFolder Folder;
    TVault Vault;
    explicit TOpenVault(std::initializer_list<const char*> titles = {})
    {
        CreateTestVault(Vault, Folder.File("target.khw"), "pw");
        for (const char* title : titles) {
            Vault.AddEntry(MakeEntry(title, "user", "secret", "https://site.example"));
        }
    }
};

TEST(ImportFrom, MergeSkipsExactlyTheSameEntries)
{
    TOpenVault target;
    target.Vault.AddEntry(MakeEntry("Mail", "me", "pw1", "https://mail.example", "Work", "notes"));

    TVault backup;
    backup.AddEntry(MakeEntry("MAIL", "me", "pw1", "https://mail.example", "Other", "other notes"));  // skipped
    backup.AddEntry(MakeEntry("Mail", "me", "pw2", "https://mail.example"));   // password differs
    backup.AddEntry(MakeEntry("Mail", "Me", "pw1", "https://mail.example"));   // username case
    backup.AddEntry(MakeEntry("Mail", "me", "pw1", "https://mail.example/"));  // url differs
    backup.AddEntry(MakeEntry("Mail ", "me", "pw1", "https://mail.example"));  // title length
    auto dated = MakeEntry("Dated", "x", "y", "z");
    dated->Modified = 45000.75;
    dated->Icon = "star";
    backup.AddEntry(std::move(dated));

    std::int32_t added = -1;
    std::int32_t skipped = -1;
    target.Vault.ImportFrom(backup, false, added, skipped);
    EXPECT_EQ(added, 5);
    EXPECT_EQ(skipped, 1);
    EXPECT_EQ(Titles(target.Vault), "Mail|Mail|Mail|Mail|Mail |Dated");
    EXPECT_EQ(target.Vault.Entries(5).Modified, 45000.75);  // the backup's date is kept
    EXPECT_EQ(Text(target.Vault.Entries(5).Icon), "star");
    EXPECT_EQ(backup.Count(), 6);  // the source keeps its entries
}

TEST(ImportFrom, NonAsciiCaseMakesDifferentTitles)
{
    TOpenVault target;
    target.Vault.AddEntry(MakeEntry("\xC3\x84rger", "u", "p", "w"));  // Ärger
    TVault backup;
    backup.AddEntry(MakeEntry("\xC3\xA4rger", "u", "p", "w"));  // ärger
    std::int32_t added = 0;
    std::int32_t skipped = 0;
    target.Vault.ImportFrom(backup, false, added, skipped);
    EXPECT_EQ(added, 1);
    EXPECT_EQ(skipped, 0);
}

TEST(ImportFrom, MergeOfABackupOfTheSameVaultAddsNothing)
{
    TOpenVault target({"a", "b", "c"});
    TVault backup;
    for (std::int32_t i = 0; i < target.Vault.Count(); ++i) {
        auto copy = std::make_unique<TVaultEntry>();
        copy->Assign(target.Vault.Entries(i));
        backup.AddEntry(std::move(copy));
    }
    std::int32_t added = 0;
    std::int32_t skipped = 0;
    target.Vault.ImportFrom(backup, false, added, skipped);
    EXPECT_EQ(added, 0);
    EXPECT_EQ(skipped, 3);

    target.Vault.ImportFrom(target.Vault, false, added, skipped);  // itself
    EXPECT_EQ(added, 0);
    EXPECT_EQ(skipped, 3);
    target.Vault.ImportFrom(target.Vault, true, added, skipped);
    EXPECT_EQ(added, 3);
    EXPECT_EQ(Titles(target.Vault), "a|b|c");
}

TEST(ImportFrom, MergeSkipsADuplicateInsideTheBackup)
{
    TOpenVault target;
    TVault backup;
    backup.AddEntry(MakeEntry("Twice", "u", "p", "w"));
    backup.AddEntry(MakeEntry("twice", "u", "p", "w"));
    std::int32_t added = 0;
    std::int32_t skipped = 0;
    target.Vault.ImportFrom(backup, false, added, skipped);
    EXPECT_EQ(added, 1);
    EXPECT_EQ(skipped, 1);
}

TEST(ImportFrom, ReplaceAllCopiesEveryEntryInOrder)
{
    TOpenVault target({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"});
    TVault backup;
    backup.AddEntry(MakeEntry("z", "u", "p", "w"));
    backup.AddEntry(MakeEntry("a", "u", "p", "w"));
    backup.AddEntry(MakeEntry("Z", "u", "p", "w"));  // the same as the first: copied all the same
    std::int32_t added = 0;
    std::int32_t skipped = -1;
    target.Vault.ImportFrom(backup, true, added, skipped);
    EXPECT_EQ(added, 3);
    EXPECT_EQ(skipped, 0);
    EXPECT_EQ(Titles(target.Vault), "z|a|Z");
}

TEST(ImportFrom, ClosedVaultRefusesBeforeTouchingAnything)
{
    TVault closed;
    closed.AddEntry(MakeEntry("stays"));
    TVault backup;
    backup.AddEntry(MakeEntry("x"));
    std::int32_t added = -1;
    std::int32_t skipped = -1;
    EXPECT_EQ(MessageOf<EVaultError>([&] { closed.ImportFrom(backup, true, added, skipped); }), "No vault is open.");
    EXPECT_EQ(added, 0);
    EXPECT_EQ(skipped, 0);
    EXPECT_EQ(Titles(closed), "stays");
}

}  // namespace
