/*
 * Checks the two steps from program arguments to an answer: ParseCommandLine turns a list of
 * arguments, without the program's own name, into an action and a list of files, and
 * AnswerCommandLine turns that result into output text and an exit code. The table covers which
 * action wins; the single tests below it cover the files kept, the stream each text goes to and
 * the code returned. Both streams are passed in as strings, so no process is started and nothing
 * is printed.
 */
#include "app/CommandLine.h"
#include "KeyhollowVersion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One row of the table. Name becomes the end of the generated test's name, so it must be unique
// and made of letters and digits, as GoogleTest requires.
struct TCommandCase {
    const char* Name;
    std::vector<std::string> Arguments;
    ECommandAction Action;
};

class CommandLineCases : public testing::TestWithParam<TCommandCase> {};

TEST_P(CommandLineCases, ActionFollowsTheArguments)
{
    EXPECT_EQ(ParseCommandLine(GetParam().Arguments).Action, GetParam().Action);
}

// Position decides between help and version, but an unknown option beats both even when it comes
// later: {"--help", "--frobnicate"} gives Fail. An option that takes a value uses up the next
// argument whatever it looks like, so "--help" after "-qwindowtitle" is a title and the action
// stays Run.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, CommandLineCases,
    testing::Values(TCommandCase{"Nothing", {}, ECommandAction::Run},
                    TCommandCase{"VaultPath", {"/home/user/vault.khw"}, ECommandAction::Run},
                    TCommandCase{"LoneDashIsAName", {"-"}, ECommandAction::Run},
                    TCommandCase{"Help", {"--help"}, ECommandAction::ShowHelp},
                    TCommandCase{"ShortHelp", {"-h"}, ECommandAction::ShowHelp},
                    TCommandCase{"Version", {"--version"}, ECommandAction::ShowVersion},
                    TCommandCase{"FirstOfHelpAndVersionWins", {"--version", "--help"}, ECommandAction::ShowVersion},
                    TCommandCase{"HelpAfterAPath", {"vault.khw", "--help"}, ECommandAction::ShowHelp},
                    TCommandCase{"Unknown", {"--frobnicate"}, ECommandAction::Fail},
                    TCommandCase{"UnknownShort", {"-x"}, ECommandAction::Fail},
                    TCommandCase{"UnknownBeatsHelp", {"--help", "--frobnicate"}, ECommandAction::Fail},
                    TCommandCase{"VersionWithAValueIsUnknown", {"--version=2"}, ECommandAction::Fail},
                    TCommandCase{"QtOptionWithItsValue", {"-platform", "offscreen"}, ECommandAction::Run},
                    TCommandCase{"QtOptionWithTwoDashes", {"--style", "fusion"}, ECommandAction::Run},
                    TCommandCase{"QtOptionValueIsNotAnOption", {"-qwindowtitle", "--help"}, ECommandAction::Run},
                    TCommandCase{"QtOptionWithoutValue", {"-platform"}, ECommandAction::Fail},
                    TCommandCase{"QtFlag", {"-reverse"}, ECommandAction::Run},
                    TCommandCase{"DoubleDashEndsOptions", {"--", "--help"}, ECommandAction::Run}),
    [](const testing::TestParamInfo<TCommandCase>& testCase) { return std::string(testCase.param.Name); });

TEST(CommandLine, NamesAreKeptAndOptionsAreNot)
{
    // "offscreen" is dropped along with "-platform", as its value. "--" is dropped too, but makes
    // "-b.khw" a file name in spite of its dash.
    const TCommandLine line = ParseCommandLine({"-platform", "offscreen", "a.khw", "--", "-b.khw"});
    EXPECT_EQ(line.Files, (std::vector<std::string>{"a.khw", "-b.khw"}));
}

TEST(CommandLine, VersionGoesToStandardOutputWithExitZero)
{
    std::string out;
    std::string err;
    EXPECT_EQ(AnswerCommandLine(ParseCommandLine({"--version"}), out, err), 0);
    EXPECT_EQ(out, std::string("Keyhollow ") + KeyhollowVersion + "\n");
    EXPECT_EQ(err, "");
}

TEST(CommandLine, HelpGoesToStandardOutputWithExitZero)
{
    std::string out;
    std::string err;
    EXPECT_EQ(AnswerCommandLine(ParseCommandLine({"--help"}), out, err), 0);
    EXPECT_EQ(out, UsageText());
    EXPECT_NE(out.find("--version"), std::string::npos);
    EXPECT_EQ(err, "");
}

TEST(CommandLine, UnknownOptionNamesItAndShowsTheUsageOnStandardErrorWithExitTwo)
{
    std::string out;
    std::string err;
    EXPECT_EQ(AnswerCommandLine(ParseCommandLine({"--frobnicate"}), out, err), 2);
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "keyhollow: unknown option '--frobnicate'\n" + UsageText());
}

TEST(CommandLine, RunAnswersNothing)
{
    std::string out;
    std::string err;
    // An empty optional means there is nothing to answer and the start goes on; it is distinct
    // from 0, which is an exit code.
    EXPECT_EQ(AnswerCommandLine(ParseCommandLine({"vault.khw"}), out, err), std::nullopt);
    EXPECT_EQ(out + err, "");
}

}  // namespace
