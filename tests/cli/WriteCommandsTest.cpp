// The commands that change the vault: the change is saved through the store, so that the vault
// opens with it, and the previous file stays as .bak.
#include "CliTestSupport.h"
#include "Interchange.h"

#include <sys/stat.h>

namespace {

using TWriteCommands = TCliFixture;

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// Matches the title exactly, case included, and gives the first hit or nullptr. The pointer refers
// to the vault's own entry rather than a copy, so after the vault is opened again the entry has to
// be looked up afresh, as the tests below do.
const TVaultEntry* FindTitle(const TVault& vault, std::string_view title)
{
    for (std::int32_t i = 0; i < vault.Count(); ++i) {
        if (vault.Entries(i).Title == title) {
            return &vault.Entries(i);
        }
    }
    return nullptr;
}

TEST_F(TWriteCommands, AddSavesAnEntryTheVaultOpensWith)
{
    // Read before the command runs, because the .bak file must later equal these bytes exactly.
    const std::string before = ReadFileText(vaultFile_);
    // The blanks around the title are there to be trimmed: both the message and the saved entry
    // have plain "Router".
    TRunResult run = Run({"add", "  Router  ", "--username", "admin", "--url", "http://192.168.1.1", "--category",
                          "Home", "--notes", "in the hall", "--generate", "32", "--no-symbols"});
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    // Standard output stays empty, so the generated password does not appear there; the
    // confirmation goes to standard error.
    EXPECT_TRUE(run.Out.empty());
    EXPECT_TRUE(Contains(run.Err, "Added \"Router\".")) << run.Err;
    EXPECT_EQ(ReadFileText(vaultFile_ + ".bak"), before);

    TVault vault;
    OpenVault(vault);
    const TVaultEntry* added = FindTitle(vault, "Router");
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(Text(added->Username), "admin");
    EXPECT_EQ(Text(added->Url), "http://192.168.1.1");
    EXPECT_EQ(Text(added->Category), "Home");
    EXPECT_EQ(Text(added->Notes), "in the hall");
    EXPECT_EQ(added->Password.size(), 32u);
    EXPECT_GT(added->Modified, 40000.0);
    // The fixture's vault starts with five entries (the backup test lists their titles), and
    // Router makes six.
    EXPECT_EQ(vault.Count(), 6);

    // The new password from the descriptor: the master password's line, then the entry's.
    TRunOptions options;
    options.PasswordFd3 = std::string(MasterPassword) + "\nnew entry password\n";
    run = RunWith({"--password-fd", "3", "add", "Printer", "--password"}, options);
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    OpenVault(vault);
    ASSERT_NE(FindTitle(vault, "Printer"), nullptr);
    // EXPECT_TRUE on a comparison prints only the expression when it fails, where EXPECT_EQ would
    // print both passwords. The other password checks use the same form.
    EXPECT_TRUE(FindTitle(vault, "Printer")->Password == "new entry password");

    // A title that is taken (ASCII case ignored) is refused and nothing is written.
    const std::string saved = ReadFileText(vaultFile_);
    // The vault already holds "GitHub", which differs from this title only in case. The file is
    // compared with its state after Printer was added, so even a rewrite with other bytes would
    // show.
    run = Run({"add", "github"});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_TRUE(Contains(run.Err, "already exists")) << run.Err;
    EXPECT_EQ(ReadFileText(vaultFile_), saved);
}

TEST_F(TWriteCommands, EditChangesTheFieldsGivenAndKeepsThePasswordHistory)
{
    TRunOptions options;
    options.PasswordFd3 = std::string(MasterPassword) + "\nfresh-Secret-9\n";
    // "hub" is only a part of a title, and it is enough because GitHub alone contains it. Here
    // --password-fd follows the command, while the other tests put it first, so both places are
    // covered.
    TRunResult run = RunWith(
        {"edit", "hub", "--password", "--title", "GitHub Work", "--category", "Code", "--password-fd", "3"}, options);
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    TVault vault;
    OpenVault(vault);
    const TVaultEntry* edited = FindTitle(vault, "GitHub Work");
    ASSERT_NE(edited, nullptr);
    EXPECT_TRUE(edited->Password == "fresh-Secret-9");
    // The replaced password moves into the history: one change, one item, holding the old value.
    ASSERT_EQ(edited->History.size(), 1u);
    EXPECT_TRUE(edited->History[0].Password == "gh-Secret-1");
    EXPECT_EQ(Text(edited->Category), "Code");
    EXPECT_EQ(Text(edited->Username), "alice");  // not given, not changed
    EXPECT_EQ(Text(edited->Notes), "line one\nline two");

    // Renaming onto another entry's title is refused.
    run = Run({"edit", "GitLab", "--title", "GITHUB WORK"});
    // "GITHUB WORK" clashes with the title given above although the case differs, so renaming
    // follows the same rule as adding.
    EXPECT_EQ(run.ExitCode, 1);
    // "git" fits both GitHub Work and GitLab, and an ambiguous name ends with 5. A name that fits
    // no entry ends with 4.
    EXPECT_EQ(Run({"edit", "git", "--username", "x"}).ExitCode, 5);
    EXPECT_EQ(Run({"edit", "nothing", "--username", "x"}).ExitCode, 4);
}

TEST_F(TWriteCommands, RemoveNeedsYesWithoutATerminal)
{
    const std::string before = ReadFileText(vaultFile_);
    // Without --yes and with no terminal to ask on, the command must stop with 2 and leave the
    // file as it was.
    TRunResult run = Run({"rm", "GitLab"});
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_EQ(ReadFileText(vaultFile_), before);

    run = Run({"rm", "GitLab", "--yes"});
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_TRUE(Contains(run.Err, "Removed \"GitLab\".")) << run.Err;
    TVault vault;
    OpenVault(vault);
    EXPECT_EQ(vault.Count(), 4);
    EXPECT_EQ(FindTitle(vault, "GitLab"), nullptr);
    // The entry is gone from the saved file, so a second removal finds nothing and ends with 4
    // even with --yes.
    EXPECT_EQ(Run({"rm", "GitLab", "--yes"}).ExitCode, 4);
}

TEST_F(TWriteCommands, ChangeMasterPassword)
{
    TRunOptions options;
    options.PasswordFd3 = std::string(MasterPassword) + "\nshort\n";
    TRunResult run = RunWith({"--password-fd", "3", "passwd"}, options);
    // "short" has 5 characters, below the minimum of 10.
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_TRUE(Contains(run.Err, "at least 10 characters")) << run.Err;

    // The first line is still the old master password, since the refused attempt must not have
    // changed it.
    options.PasswordFd3 = std::string(MasterPassword) + "\na new master password\n";
    run = RunWith({"--password-fd", "3", "passwd"}, options);
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    TVault vault;
    OpenVault(vault, "a new master password");
    EXPECT_EQ(vault.Count(), 5);
    EXPECT_EQ(vault.Iterations(), DefaultIterations);
    // Opening with the new password worked above; an ordinary run, which names no new password,
    // now ends with 3.
    EXPECT_EQ(Run({"ls"}).ExitCode, 3);
}

TEST_F(TWriteCommands, BackupWritesACopyThatOpens)
{
    const std::string target = folder_.File("copy.khw");
    TRunResult run = Run({"backup", target});
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    TVault copy;
    // The copy opens with the same master password and keeps the entries in their order.
    copy.Open(target, MasterPassword);
    EXPECT_EQ(Titles(copy), "GitHub|GitLab|Bank|Mail|Mail Archive");

    // Into a folder: under the window's backup name.
    std::filesystem::create_directory(folder_.Path() / "backups");
    run = Run({"backup", folder_.File("backups")});
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    int files = 0;
    for (const auto& item : std::filesystem::directory_iterator(folder_.Path() / "backups")) {
        // rfind with position 0 can match only at the start of the name, so the result is 0 for a
        // name with this prefix and npos for any other.
        EXPECT_EQ(item.path().filename().string().rfind("Keyhollow-backup-", 0), 0u);
        ++files;
    }
    // Without this count the loop would also pass on an empty folder.
    EXPECT_EQ(files, 1);
    EXPECT_EQ(Run({"backup", vaultFile_}).ExitCode, 1);  // not onto the vault itself
}

TEST_F(TWriteCommands, ImportAddsTheNewRowsOfAKnownLayout)
{
    const std::string csv = folder_.File("chrome.csv");
    WriteFileText(csv, "name,url,username,password\n"
                       "GitHub,https://github.com,alice,gh-Secret-1\n"  // already in the vault
                       "Wiki,https://wiki.example,frank,wiki-Secret-6\n"
                       "Forum,https://forum.example,gina,forum-Secret-7\n");
    TRunResult run = Run({"import", csv});
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_TRUE(Contains(run.Err, "Imported 2 entries from a Chrome, Chromium or Edge export; 1 was already in the "
                                  "vault."))
        << run.Err;
    TVault vault;
    OpenVault(vault);
    // Three rows are read and GitHub is skipped as already present, so 5 + 2 = 7.
    EXPECT_EQ(vault.Count(), 7);
    ASSERT_NE(FindTitle(vault, "Wiki"), nullptr);
    EXPECT_TRUE(FindTitle(vault, "Wiki")->Password == "wiki-Secret-6");

    // An unknown layout: a clear message before any password is asked, the vault untouched.
    const std::string before = ReadFileText(vaultFile_);
    WriteFileText(csv, "site;login;secret\nx;y;z\n");
    run = Run({"import", csv}, "");
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_TRUE(Contains(run.Err, "are not those of a known export")) << run.Err;
    EXPECT_EQ(ReadFileText(vaultFile_), before);
    EXPECT_EQ(Run({"import", folder_.File("missing.csv")}).ExitCode, 1);
    // The quote before "open quote" is never closed, so the file ends inside a quoted field.
    WriteFileText(csv, "name,url,username,password\n\"open quote,x,y,z\n");
    run = Run({"import", csv}, "");
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_TRUE(Contains(run.Err, csv + ": The file is not valid CSV")) << run.Err;
    EXPECT_EQ(ReadFileText(vaultFile_), before);
}

TEST_F(TWriteCommands, ExportWarnsAndWritesAPrivateFile)
{
    const std::string csv = folder_.File("out.csv");
    TRunResult run = Run({"export", csv});
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_TRUE(run.Out.empty());
    EXPECT_TRUE(Contains(run.Err, "holds every password of the vault in plain text")) << run.Err;
    struct stat info {};
    ASSERT_EQ(::stat(csv.c_str(), &info), 0);
    // The mask drops the file type bits from st_mode. What remains must be 0600: read and write
    // for the owner, nothing for group or others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const TCsvTable table = ReadCsvFile(csv);
    // The written file is recognized as a KeePassXC layout by the same function that tells known
    // layouts apart.
    EXPECT_EQ(RecognizeCsvLayout(table), TCsvLayout::clKeePassXC);
    // One header row and the five entries give 6.
    EXPECT_EQ(table.RowCount(), 6);

    // Never over the vault or its .bak copy.
    const std::string before = ReadFileText(vaultFile_);
    EXPECT_EQ(Run({"export", vaultFile_}).ExitCode, 1);
    EXPECT_EQ(ReadFileText(vaultFile_), before);
}

}  // namespace
