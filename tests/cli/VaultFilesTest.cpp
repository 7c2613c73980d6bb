// Which vault the tool opens and how it fails: a wrong password, a damaged file (left exactly as
// it was), the password from a descriptor or standard input, the window's last vault.
#include "CliTestSupport.h"

namespace {

using TVaultFiles = TCliFixture;

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// The files of the folder and their bytes, to show that a failed run wrote nothing.
std::map<std::string, std::string> FolderSnapshot(const std::filesystem::path& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& item : std::filesystem::directory_iterator(folder)) {
        files[item.path().filename().string()] = ReadFileText(item.path().string());
    }
    return files;
}

TEST_F(TVaultFiles, WrongPasswordExitsWithThreeAndWritesNothing)
{
    const auto before = FolderSnapshot(folder_.Path());
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"ls"}, {"add", "New"}, {"rm", "Mail", "--yes"}, {"passwd"}}) {
        const TRunResult run = Run(arguments, "not the password\nanother password\n");
        EXPECT_EQ(run.ExitCode, 3) << arguments[0];
        EXPECT_TRUE(run.Out.empty());
        EXPECT_TRUE(Contains(run.Err, "Wrong master password")) << run.Err;
    }
    EXPECT_EQ(FolderSnapshot(folder_.Path()), before);
}

TEST_F(TVaultFiles, DamagedFileGivesAClearMessageAndStaysByteForByte)
{
    const std::string original = ReadFileText(vaultFile_);
    struct TCase {
        const char* Name;
        std::string Bytes;
        int ExitCode;
        const char* Message;
    };
    std::string flipped = original;
    flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x01);
    std::string badIterations = original;
    badIterations[5] = badIterations[6] = badIterations[7] = badIterations[8] = '\0';
    const TCase cases[] = {
        {"truncated", original.substr(0, 40), 1, "This file is not a Keyhollow file (too short)."},
        {"other file", "PK\x03\x04" + original.substr(4), 1, "This file is not a Keyhollow file."},
        {"bad header", badIterations, 1, "The vault header is corrupted."},
        {"changed content", flipped, 3, "the vault file has been modified or damaged."},
    };
    for (const TCase& c : cases) {
        WriteFileText(vaultFile_, c.Bytes);
        std::filesystem::remove(vaultFile_ + ".bak");
        const auto before = FolderSnapshot(folder_.Path());
        for (const std::vector<std::string>& arguments :
             {std::vector<std::string>{"ls"}, {"add", "New", "--generate"}, {"edit", "Mail", "--url", "x"}}) {
            const TRunResult run = Run(arguments);
            EXPECT_EQ(run.ExitCode, c.ExitCode) << c.Name;
            EXPECT_TRUE(Contains(run.Err, c.Message)) << c.Name << ": " << run.Err;
            EXPECT_TRUE(run.Out.empty()) << c.Name;
        }
        EXPECT_EQ(FolderSnapshot(folder_.Path()), before) << c.Name;
    }
}

TEST_F(TVaultFiles, PasswordFromADescriptorOrStandardInput)
{
    TRunOptions options;
    options.PasswordFd3 = std::string(MasterPassword);  // no line break at the end: the end of input ends it
    TRunResult run = RunWith({"--password-fd", "3", "show", "Mail", "--field", "username"}, options);
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Out, "dave\n");
    EXPECT_TRUE(run.Err.empty()) << run.Err;  // no prompt without a terminal

    options.PasswordFd3 = std::string(MasterPassword) + "\r\n";  // a CR LF line
    EXPECT_EQ(RunWith({"--password-fd=3", "show", "Mail", "--field", "username"}, options).Out, "dave\n");

    // Standard input is left free for the data when the password comes from the descriptor.
    options.PasswordFd3 = "wrong\n";
    options.Stdin = std::string(MasterPassword) + "\n";
    EXPECT_EQ(RunWith({"--password-fd", "3", "ls"}, options).ExitCode, 3);

    run = Run({"ls"}, "");
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_TRUE(Contains(run.Err, "No password was given.")) << run.Err;
}

TEST_F(TVaultFiles, WithoutVaultOptionTheWindowsLastVaultIsUsed)
{
    const std::filesystem::path dataHome = folder_.Path() / "data";
    std::filesystem::create_directories(dataHome / "Keyhollow");
    WriteFileText((dataHome / "Keyhollow" / "settings.ini").string(),
                  "[UI]\nDark=1\n\n[Vault]\nLastFile=" + vaultFile_ + "\n\n[Backup]\nLastDir=/tmp\n");
    TRunOptions options;
    options.Stdin = std::string(MasterPassword) + "\n";
    options.Environment = {"XDG_DATA_HOME=" + dataHome.string()};
    TRunResult run = RunCli({"show", "Mail", "--field", "username"}, options, folder_.Path().string());
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Out, "dave\n");

    // No settings: vault.khw in the settings folder, under HOME when XDG_DATA_HOME is not set.
    options.Environment.clear();
    run = RunCli({"ls"}, options, folder_.Path().string());
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_TRUE(
        Contains(run.Err, "There is no vault at " + folder_.Path().string() + "/.local/share/Keyhollow/vault.khw."))
        << run.Err;
}

}  // namespace
