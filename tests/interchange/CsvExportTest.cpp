// Export: the KeePassXC layout, read back to the same entries, in a file only its owner may read.
#include "InterchangeTestSupport.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Entries whose texts need every rule of the writer: quotes, commas, both kinds of line break,
// blanks, characters beyond ASCII, empty fields.
void FillVault(TVault& vault)
{
    auto add = [&](std::unique_ptr<TVaultEntry> entry, double modified) {
        entry->Modified = modified;
        vault.AddEntry(std::move(entry));
    };
    add(MakeEntry("Mail", "me@mail.example", "p,a\"ss\"", "https://mail.example", "Work", "line 1\nline 2"),
        LocalDays(2024, 2, 29, 18, 0, 0, 125));
    add(MakeEntry("\xC3\x84rger \xE6\x97\xA5\xE6\x9C\xAC", "", "  spaced  ", "", "", "crlf\r\nnotes, \"quoted\"\r\n"),
        LocalDays(1999, 12, 31, 23, 59, 59, 999));
    add(MakeEntry("Router", "admin", "", "http://192.168.1.1", "Home \xF0\x9F\x8F\xA0", ""),
        LocalDays(2024, 10, 27, 2, 30));  // an hour that happens twice in Central Europe
    add(MakeEntry("Empty notes", "u", "\"", "w", "", ""), LocalDays(2030, 1, 1));
}

TEST(CsvExport, WritesTheKeePassXCLayoutEveryFieldQuoted)
{
    TVault vault;
    vault.AddEntry(MakeEntry("Mail", "me", "p\"w", "https://x", "Work", "a\nb"));
    vault.Entries(0).Modified = LocalDays(2024, 2, 29, 18);
    vault.AddEntry(MakeEntry("Plain"));  // Modified 0: not set
    EXPECT_EQ(
        Text(CsvExportText(vault)),
        "\"Group\",\"Title\",\"Username\",\"Password\",\"URL\",\"Notes\",\"TOTP\",\"Icon\",\"Last "
        "Modified\",\"Created\"\r\n"
        "\"Root/Work\",\"Mail\",\"me\",\"p\"\"w\",\"https://x\",\"a\nb\",\"\",\"\",\"2024-02-29T18:00:00\",\"\"\r\n"
        "\"Root\",\"Plain\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"\r\n");
}

TEST(CsvExport, RoundTripGivesIdenticalEntries)
{
    TTimeZone zone(CentralEurope);
    TTempFolder folder;
    TVault vault;
    CreateTestVault(vault, folder.File("vault.khw"), "pw");
    FillVault(vault);

    const std::string path = folder.File("export.csv");
    ExportCsvFile(vault, path);
    const TCsvTable table = ReadCsvFile(path);
    ASSERT_EQ(RecognizeCsvLayout(table), TCsvLayout::clKeePassXC);
    const TImportedEntries entries = EntriesFromLayout(table, TCsvLayout::clKeePassXC, 1.0);
    ASSERT_EQ(entries.size(), static_cast<std::size_t>(vault.Count()));
    for (std::int32_t i = 0; i < vault.Count(); ++i) {
        const TVaultEntry& original = vault.Entries(i);
        ExpectEntry(*entries[static_cast<std::size_t>(i)],
                    {Text(original.Title), Text(original.Username), Text(original.Password), Text(original.Url),
                     Text(original.Category), Text(original.Notes), original.Modified});
    }

    // Importing the export into the vault it came from adds nothing.
    const TImportPlan plan = PlanImport(vault, EntriesFromLayout(table, TCsvLayout::clKeePassXC, 1.0));
    EXPECT_TRUE(plan.Entries.empty());
    EXPECT_EQ(plan.Skipped, vault.Count());
}

TEST(CsvExport, TheFileIsPrivateEvenUnderAnOpenUmask)
{
    TTempFolder folder;
    TVault vault;
    FillVault(vault);
    const std::string path = folder.File("export.csv");
    const mode_t oldMask = ::umask(0);
    ExportCsvFile(vault, path);
    ::umask(oldMask);

    struct stat info {};
    ASSERT_EQ(::lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_TRUE(ReadFileText(path) == Text(CsvExportText(vault)));
}

TEST(CsvExport, ReplacesTheTargetAndNeverWritesThroughALink)
{
    TTempFolder folder;
    TVault vault;
    FillVault(vault);

    // An existing file is replaced by a new private one.
    const std::string path = folder.File("export.csv");
    WriteFileText(path, "old");
    ::chmod(path.c_str(), 0644);
    ExportCsvFile(vault, path);
    struct stat info {};
    ASSERT_EQ(::lstat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_NE(ReadFileText(path), "old");

    // A link at the target is replaced; the file it pointed to stays as it was.
    const std::string victim = folder.File("victim.txt");
    WriteFileText(victim, "untouched");
    const std::string link = folder.File("link.csv");
    ASSERT_EQ(::symlink(victim.c_str(), link.c_str()), 0);
    ExportCsvFile(vault, link);
    EXPECT_EQ(ReadFileText(victim), "untouched");
    ASSERT_EQ(::lstat(link.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));

    // Nothing else is left in the folder.
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& item : std::filesystem::directory_iterator(folder.Path())) {
        ++files;
    }
    EXPECT_EQ(files, 3u);
}

TEST(CsvExport, AFailureLeavesNoFileBehind)
{
    TTempFolder folder;
    TVault vault;
    FillVault(vault);
    const std::string path = folder.File("missing-folder/export.csv");
    EXPECT_THROW(ExportCsvFile(vault, path), EFileError);
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
}

TEST(CsvExport, WhenTheRenameFailsTheTargetStaysAndTheNewFileIsRemoved)
{
    TTempFolder folder;
    TVault vault;
    FillVault(vault);
    // A folder by the target's name cannot be replaced by a file.
    const std::string target = folder.File("export.csv");
    std::filesystem::create_directory(target);
    WriteFileText(target + "/inside.txt", "kept");
    EXPECT_THROW(ExportCsvFile(vault, target), EFileError);
    EXPECT_EQ(ReadFileText(target + "/inside.txt"), "kept");
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& item : std::filesystem::directory_iterator(folder.Path())) {
        ++files;
    }
    EXPECT_EQ(files, 1u);
}

}  // namespace
