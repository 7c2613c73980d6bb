// The commands that read the vault or need none: their output on standard output, their messages
// on standard error and their exit codes.
#include "CliTestSupport.h"
#include "KeyhollowVersion.h"
#include "OtpUri.h"

#include <chrono>

namespace {

using TReadCommands = TCliFixture;

// An empty part counts as found, since find gives position 0 for it, so a check with an empty
// expected text would pass whatever the tool printed.
bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// No password of the fixture shows up in the text.
bool HoldsNoPassword(const std::string& text)
{
    // The list is written out by hand: a password that the fixture gains has to be added here too,
    // or a leak of it would go unnoticed. The search is for the exact text, so an escaped or cut
    // password is not recognised.
    for (const char* password :
         {"gh-Secret-1", "gl-Secret-2", "b@nk Secret 3", "mail-Secret-4", "archive-Secret-5", MasterPassword}) {
        if (Contains(text, password)) {
            return false;
        }
    }
    return true;
}

// A plain TEST with a bare temporary home: there is no vault to open, so what passes here works
// before one exists.
TEST(CliConventions, VersionHelpAndUsageErrors)
{
    TTempFolder home;
    const std::string homePath = home.Path().string();
    TRunResult run = RunCli({"--version"}, {}, homePath);
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Out, std::string("keyhollow-cli ") + KeyhollowVersion + "\n");

    run = RunCli({"--help"}, {}, homePath);
    EXPECT_EQ(run.ExitCode, 0);
    // Inside the loop run still holds the general help; the help of a single command goes into a
    // variable of its own, so the check after the loop can read run.Out again.
    for (const char* command : {"ls", "show", "add", "edit", "rm", "generate", "totp", "categories", "backup", "passwd",
                                "import", "export", "health"}) {
        EXPECT_TRUE(Contains(run.Out, std::string("  ") + command)) << command;
        const TRunResult help = RunCli({command, "--help"}, {}, homePath);
        EXPECT_EQ(help.ExitCode, 0) << command;
        // rfind with position 0 can match only at the very start, so this is a "starts with" test:
        // the result is 0 or npos.
        EXPECT_EQ(help.Out.rfind(std::string("Usage: keyhollow-cli [--vault PATH] [--password-fd N] ") + command, 0),
                  0u)
            << command;
        // The two ways to ask for a command's help must print the same text, byte for byte.
        EXPECT_EQ(RunCli({"help", command}, {}, homePath).Out, help.Out) << command;
    }
    EXPECT_TRUE(Contains(run.Out, "Exit codes: 0 ok, 1 error, 2 usage, 3 wrong master password"));

    // Usage faults: exit 2, a message on standard error, nothing on standard output.
    const std::vector<std::vector<std::string>> faults = {{},
                                                          {"frobnicate"},
                                                          {"ls", "--frobnicate"},
                                                          {"show"},
                                                          {"show", "a", "b"},
                                                          {"generate", "--length", "7"},
                                                          {"generate", "--length", "129"},
                                                          {"generate", "--length", "ten"},
                                                          {"generate", "--json"},
                                                          {"ls", "--vault"},
                                                          {"ls", "--password-fd", "77"},
                                                          {"add", "x", "--password", "--generate"},
                                                          {"edit", "x"},
                                                          {"rm", "x"},
                                                          {"show", "x", "--field", "colour"}};
    // The first case, an empty list, is the tool run without arguments. Length 7 is refused here
    // while GenerateNeedsNoVault gets 8 characters for 8, which pins the lower limit. "rm x" is a
    // fault because standard input is a pipe; on a terminal the same command asks instead.
    for (const auto& arguments : faults) {
        std::string joined;
        for (const std::string& argument : arguments) {
            joined += argument + " ";
        }
        // The home holds no vault, and a missing vault gives exit 1. Exit 2 therefore shows that
        // the arguments are judged before a vault is looked for.
        run = RunCli(arguments, {}, homePath);
        EXPECT_EQ(run.ExitCode, 2) << joined << run.Err;
        EXPECT_TRUE(run.Out.empty()) << joined;
        EXPECT_TRUE(Contains(run.Err, "keyhollow-cli: ")) << joined;
    }
}

TEST(CliConventions, GenerateNeedsNoVault)
{
    TTempFolder home;
    TRunResult run = RunCli({"generate"}, {}, home.Path().string());
    EXPECT_EQ(run.ExitCode, 0);
    // The size has to be an ASSERT: back() on an empty string is undefined, so the test must stop
    // here if nothing was printed.
    ASSERT_EQ(run.Out.size(), 21u);  // the default 20 characters and a line break
    EXPECT_EQ(run.Out.back(), '\n');

    run = RunCli({"generate", "--length", "64", "--no-symbols"}, {}, home.Path().string());
    EXPECT_EQ(run.ExitCode, 0);
    ASSERT_EQ(run.Out.size(), 65u);
    // Only the first 64 characters are looked up; the line break at index 64 is not part of the
    // alphabet.
    for (const char c : run.Out.substr(0, 64)) {
        EXPECT_NE(GeneratorBaseAlphabet.find(c), std::string_view::npos) << c;
    }
    // The joined form --length=8 must work like the two-word form: 8 characters and the line break
    // make 9.
    run = RunCli({"generate", "--length=8"}, {}, home.Path().string());
    EXPECT_EQ(run.Out.size(), 9u);
    // Two runs of 20 random characters practically never agree, so equal outputs would point to a
    // generator that starts from the same state each time.
    EXPECT_NE(RunCli({"generate"}, {}, home.Path().string()).Out, RunCli({"generate"}, {}, home.Path().string()).Out);
}

TEST_F(TReadCommands, ListsInTitleOrderWithoutPasswords)
{
    TRunResult run = Run({"ls"});
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    // The columns are title, username and category. An entry without a category keeps its last
    // tab, so scripts can split each line into three fields.
    EXPECT_EQ(run.Out, "Bank\tcarol\tFinance\n"
                       "GitHub\talice\tWork\n"
                       "GitLab\tbob\tWork\n"
                       "Mail\tdave\t\n"
                       "Mail Archive\terin\t\n");
    EXPECT_TRUE(HoldsNoPassword(run.Out + run.Err));

    EXPECT_EQ(Run({"ls", "GIT"}).Out, "GitHub\talice\tWork\nGitLab\tbob\tWork\n");
    EXPECT_EQ(Run({"ls", "line two"}).Out, "GitHub\talice\tWork\n");  // notes are searched
    // The category is matched without regard to case or to blanks around it: " finance " finds
    // "Finance".
    EXPECT_EQ(Run({"ls", "--category", " finance "}).Out, "Bank\tcarol\tFinance\n");
    // A search without a hit is a success with empty output, unlike show, which exits with 4 when
    // no title matches.
    run = Run({"ls", "nothing like it"});
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Out, "");

    // --json stands before the command here and after it further down; both places must be
    // accepted.
    run = Run({"--json", "ls", "--category", "Work"});
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Out,
              "[{\"title\":\"GitHub\",\"username\":\"alice\",\"url\":\"https://github.com\",\"category\":\"Work\"},"
              "{\"title\":\"GitLab\",\"username\":\"bob\",\"url\":\"https://gitlab.com\",\"category\":\"Work\"}]\n");
    // An empty result is still valid JSON, so a reader of the output needs no special case for it.
    EXPECT_EQ(Run({"ls", "--json", "nothing like it"}).Out, "[]\n");
}

TEST_F(TReadCommands, ShowsOneEntryAndItsPasswordOnlyWhenAsked)
{
    TRunResult run = Run({"show", "github"});
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_TRUE(Contains(run.Out, "Title:     GitHub\n"));
    EXPECT_TRUE(Contains(run.Out, "Username:  alice\n"));
    EXPECT_TRUE(Contains(run.Out, "Website:   https://github.com\n"));
    EXPECT_TRUE(Contains(run.Out, "Notes:\n  line one\n  line two\n"));
    EXPECT_TRUE(HoldsNoPassword(run.Out + run.Err));

    // Into a pipe: exactly the password and a line break.
    run = Run({"show", "GitHub", "--field", "password"});
    EXPECT_EQ(run.ExitCode, 0);
    // Comparing inside EXPECT_TRUE keeps the tool's actual output out of the failure message;
    // EXPECT_EQ would print it.
    EXPECT_TRUE(run.Out == "gh-Secret-1\n");
    run = Run({"show", "Bank", "--field", "password"});
    EXPECT_TRUE(run.Out == "b@nk Secret 3\n");
    // A single field comes raw: the notes lose the two-blank indent they have in the full view.
    EXPECT_EQ(Run({"show", "GitHub", "--field", "notes"}).Out, "line one\nline two\n");
    EXPECT_EQ(Run({"show", "GitHub", "--field", "url"}).Out, "https://github.com\n");

    run = Run({"show", "GitHub", "--json"});
    EXPECT_EQ(run.ExitCode, 0);
    // Without --field the JSON says only that a password exists. The line break in the notes must
    // appear as the two characters \n, or the JSON would be invalid.
    EXPECT_EQ(run.Out,
              "{\"title\":\"GitHub\",\"username\":\"alice\",\"url\":\"https://github.com\",\"category\":\"Work\","
              "\"notes\":\"line one\\nline two\",\"modified\":null,\"hasPassword\":true,"
              "\"hasOneTimeCode\":false,\"passwordHistory\":0}\n");
    // With --field the object shrinks to that one field, and naming the password is what releases
    // it.
    run = Run({"show", "Bank", "--json", "--field", "password"});
    EXPECT_TRUE(run.Out == "{\"password\":\"b@nk Secret 3\"}\n");
}

TEST_F(TReadCommands, TitlesMatchExactlyFirstThenAsAUniqueSubstring)
{
    struct TCase {
        const char* Title;
        int ExitCode;
        const char* Username;  // the entry found
    };
    // Exit 5 stands for several matches and 4 for none. "mail" is contained in two titles but
    // equals one, so it succeeds; "a" equals none and is contained in Bank, Mail and Mail Archive,
    // so it fails.
    const TCase cases[] = {
        {"gitlab", 0, "bob\n"},  // exact, ASCII case ignored
        {"HUB", 0, "alice\n"},   // a unique substring
        {"mail", 0, "dave\n"},   // exact beats the substring of "Mail Archive"
        {"archive", 0, "erin\n"},
        {"git", 5, ""},  // several
        {"a", 5, ""},
        {"Paypal", 4, ""},  // none
    };
    for (const TCase& c : cases) {
        const TRunResult run = Run({"show", c.Title, "--field", "username"});
        EXPECT_EQ(run.ExitCode, c.ExitCode) << c.Title << run.Err;
        EXPECT_EQ(run.Out, c.Username) << c.Title;
    }
    // The candidates are listed on standard error, one per indented line, which leaves standard
    // output empty for scripts.
    const TRunResult ambiguous = Run({"show", "git"});
    EXPECT_TRUE(Contains(ambiguous.Err, "2 entries match \"git\"")) << ambiguous.Err;
    EXPECT_TRUE(Contains(ambiguous.Err, "\n  GitHub")) << ambiguous.Err;
    EXPECT_TRUE(Contains(ambiguous.Err, "\n  GitLab")) << ambiguous.Err;
    EXPECT_TRUE(Contains(Run({"show", "Paypal"}).Err, "No entry matches \"Paypal\"."));
}

TEST_F(TReadCommands, CurrentOneTimeCode)
{
    const TOtpParameters parameters = ParseOtpUri(BankOtp);
    // One-time codes count from the Unix epoch, so this needs the system clock; a steady clock has
    // no fixed relation to it.
    const auto now = [] {
        return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    };
    // The code is worked out before and after the run because the time step may turn over in
    // between. With the usual 30-second step, a start at second 29 and a read at second 31 makes
    // the tool print the later code.
    const std::string before = Text(OtpCodeAt(parameters, now())) + "\n";
    const TRunResult run = Run({"totp", "bank"});
    const std::string after = Text(OtpCodeAt(parameters, now())) + "\n";
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_TRUE(run.Out == before || run.Out == after);

    // The entry is found but has no code, so this is the general error 1 and not the 4 of a
    // missing entry.
    const TRunResult none = Run({"totp", "GitHub"});
    EXPECT_EQ(none.ExitCode, 1);
    EXPECT_TRUE(none.Out.empty());
    EXPECT_TRUE(Contains(none.Err, "\"GitHub\" has no one-time code.")) << none.Err;
}

TEST_F(TReadCommands, Categories)
{
    TRunResult run = Run({"categories"});
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    // Only three of the five entries are counted: Mail and Mail Archive have no category and get
    // no line of their own.
    EXPECT_EQ(run.Out, "Finance\t1\nWork\t2\n");
    run = Run({"categories", "--json"});
    EXPECT_EQ(run.Out, "[{\"name\":\"Finance\",\"count\":1},{\"name\":\"Work\",\"count\":2}]\n");
}

TEST_F(TReadCommands, HealthListsWeakAndReusedPasswords)
{
    {
        // The new entries must be saved before the tool runs, since it reads the file; the block
        // also ends this vault object first.
        TVault vault;
        OpenVault(vault);
        vault.AddEntry(MakeEntry("Forum", "f", "abc"));                     // weak
        vault.AddEntry(MakeEntry("Shop", "s", "Reused-Passphrase-2024!"));  // reused twice
        vault.AddEntry(MakeEntry("Shop Two", "t", "Reused-Passphrase-2024!"));
        vault.Save();
    }
    TRunResult run = Run({"health"});
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_TRUE(Contains(run.Out, "Forum\tWeak\n")) << run.Out;
    EXPECT_TRUE(Contains(run.Out, "Shop\tReused in 2\n")) << run.Out;
    EXPECT_TRUE(Contains(run.Out, "Shop Two\tReused in 2\n")) << run.Out;
    EXPECT_FALSE(Contains(run.Out, "GitHub")) << run.Out;
    EXPECT_TRUE(HoldsNoPassword(run.Out + run.Err));
    // HoldsNoPassword knows only the fixture's passwords, so the one added above needs its own
    // check.
    EXPECT_FALSE(Contains(run.Out + run.Err, "Reused-Passphrase-2024!"));
    EXPECT_TRUE(Contains(run.Err, "entries need attention")) << run.Err;

    run = Run({"health", "--json"});
    EXPECT_EQ(run.ExitCode, 0);
    // reusedIn counts the entry itself: Shop and Shop Two make 2.
    EXPECT_TRUE(Contains(run.Out, "{\"title\":\"Shop\",\"noPassword\":false,\"weak\":false,\"reusedIn\":2,"))
        << run.Out;
    // Five fixture entries and the three added above make 8.
    EXPECT_TRUE(Contains(run.Out, "\"entriesChecked\":8,")) << run.Out;

    run = Run({"health", "--breaches", folder_.File("missing.txt")});
    EXPECT_EQ(run.ExitCode, 1);
}

}  // namespace

namespace {

// The man page and the completion file name every command and carry the project's version.
TEST(CliConventions, ManPageAndCompletionKnowEveryCommand)
{
    const std::string manPage = ReadFileText(KEYHOLLOW_SOURCE_DIR "/cli/keyhollow-cli.1");
    const std::string completion = ReadFileText(KEYHOLLOW_SOURCE_DIR "/cli/keyhollow-cli.bash");
    ASSERT_FALSE(manPage.empty());
    ASSERT_FALSE(completion.empty());
    // The closing quote is part of the search, so a version that merely begins with the current
    // one does not pass.
    EXPECT_NE(manPage.find(std::string("\"Keyhollow ") + KeyhollowVersion + "\""), std::string::npos);
    // This list repeats the one in VersionHelpAndUsageErrors; a new command has to be added to
    // both.
    for (const char* command : {"ls", "show", "add", "edit", "rm", "generate", "totp", "categories", "backup", "passwd",
                                "import", "export", "health"}) {
        const bool described = manPage.find(std::string("\n.B ") + command) != std::string::npos ||
                               manPage.find(std::string("\n.BI ") + command) != std::string::npos ||
                               manPage.find(std::string("\n.BR ") + command) != std::string::npos;
        EXPECT_TRUE(described) << command;
        const std::size_t list = completion.find("local commands=\"");
        ASSERT_NE(list, std::string::npos);
        // 16 is the length of the searched text up to and including its opening quote, so the cut
        // runs from there to the closing quote. The blanks added at both ends let the first and
        // last command match as whole words too.
        const std::string commands =
            " " + completion.substr(list + 16, completion.find('"', list + 16) - list - 16) + " ";
        EXPECT_NE(commands.find(std::string(" ") + command + " "), std::string::npos) << command;
    }
    for (const char* code : {".B 0\n", ".B 1\n", ".B 2\n", ".B 3\n", ".B 4\n", ".B 5\n"}) {
        EXPECT_NE(manPage.find(code), std::string::npos) << code;
    }
}

}  // namespace

namespace {

// The completion function's answers, one "words => replies" line per case, from bash with the
// bash-completion helpers loaded as an interactive shell has them.
TEST(CliConventions, BashCompletion)
{
    const char* helpers = "/usr/share/bash-completion/bash_completion";
    if (!std::filesystem::exists(helpers)) {
        GTEST_SKIP() << "bash-completion is not installed";
    }
    TTempFolder folder;
    const std::string script = folder.File("complete.sh");
    // The script sets by hand what bash sets on a Tab press. For "keyhollow-cli show x --field p"
    // there are five words, so COMP_CWORD is 4, the current word is "p" and the one before it
    // "--field". The helpers are sourced before the completion file.
    WriteFileText(script, std::string("source ") + helpers +
                              "\nsource " KEYHOLLOW_SOURCE_DIR "/cli/keyhollow-cli.bash\n" +
                              R"(complete_words() {
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
    COMPREPLY=(); _keyhollow_cli keyhollow-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
    echo "$* => ${COMPREPLY[*]}"
}
complete_words keyhollow-cli s
complete_words keyhollow-cli --vault x.khw ca
complete_words keyhollow-cli show x --f
complete_words keyhollow-cli show x --field p
complete_words keyhollow-cli rm x --
complete_words keyhollow-cli help he
)");
    // Standard error is merged in, so a complaint from bash spoils the comparison below and shows
    // up in its message.
    FILE* pipe = ::popen(("bash " + script + " 2>&1").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[512];
    // fgets hands over at most 511 characters at a time; a longer line arrives in pieces that the
    // appending joins again.
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        output += buffer;
    }
    EXPECT_EQ(::pclose(pipe), 0);
    // The second case shows that --vault and its value are skipped when the command word is looked
    // for. The fourth completes a field name, because the word before it is --field.
    EXPECT_EQ(output, "keyhollow-cli s => show\n"
                      "keyhollow-cli --vault x.khw ca => categories\n"
                      "keyhollow-cli show x --f => --field\n"
                      "keyhollow-cli show x --field p => password\n"
                      "keyhollow-cli rm x -- => --yes --vault --password-fd --no-color --help --version\n"
                      "keyhollow-cli help he => health help\n");
}

}  // namespace
