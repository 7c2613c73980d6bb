// The tool's building blocks without a process: JSON and terminal text, the settings reader.
#include "CliSupport.h"
#include "StoreTestSupport.h"

namespace {

TEST(CliText, JsonStringsAreEscapedAndAlwaysValidUtf8)
{
    struct TCase {
        // A std::string, not a char pointer, because one input holds a nul byte in its middle;
        // that case passes its length, 13, so the text is not cut at "nul".
        std::string Input;
        std::string Json;
    };
    const TCase cases[] = {
        {"", "\"\""},
        {"plain", "\"plain\""},
        {"quote \" backslash \\", "\"quote \\\" backslash \\\\\""},
        {"tab\tline\ncr\r", "\"tab\\tline\\ncr\\r\""},
        {std::string("nul\0esc\x1b del\x7f", 13), "\"nul\\u0000esc\\u001b del\\u007f\""},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x94\x91", "\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x94\x91\""},
        {"bad \xC3 end", "\"bad \xEF\xBF\xBD end\""},                                  // a cut sequence
        {"over \xC0\xAF long", "\"over \xEF\xBF\xBD\xEF\xBF\xBD long\""},              // an overlong '/'
        {"sur \xED\xA0\x80", "\"sur \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},          // a surrogate
        {"\xF4\x90\x80\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},  // beyond U+10FFFF
    };
    // Each invalid byte becomes one U+FFFD: the surrogate ED A0 80 gives three and the cut C3
    // gives one, with the space after it kept.
    for (const TCase& c : cases) {
        TSecretString out;
        AppendJsonString(out, c.Input);
        EXPECT_EQ(Text(out), c.Json) << c.Input;
    }
}

TEST(CliText, TerminalSafeTextCannotSteerTheTerminal)
{
    // The escape byte becomes a space and the rest stays as harmless text.
    EXPECT_EQ(Text(TerminalSafe("a\x1b[31mred\x1b[0m")), "a [31mred [0m");
    EXPECT_EQ(Text(TerminalSafe("two\nlines\ttab\r")), "two lines tab ");
    EXPECT_EQ(Text(TerminalSafe("two\nlines", true)), "two\nlines");
    // The literal is split because a hex escape takes in all hex digits that follow: "\x9B31m"
    // would read 31 as part of the number. The two bytes C2 9B form one character, so one space
    // replaces them, next to the space already there.
    EXPECT_EQ(Text(TerminalSafe("c1 \xC2\x9B"
                                "31m")),
              "c1  31m");  // CSI as a C1 control
    EXPECT_EQ(Text(TerminalSafe("caf\xC3\xA9 \xFF")), "caf\xC3\xA9 \xEF\xBF\xBD");
}

TEST(CliText, ModifiedDates)
{
    EXPECT_EQ(FormatModified(0), "");
    // Whole days count from 1899-12-30 and the fraction is the time of day: .5 is 12:00. Exactly 0
    // means no date.
    EXPECT_EQ(FormatModified(45000.5), "2023-03-15 12:00");
    EXPECT_EQ(FormatModified(45000.5, true), "2023-03-15T12:00:00");
    EXPECT_EQ(FormatModified(1), "1899-12-31 00:00");
    // The fraction is less than a millisecond short of midnight; rounding it up would carry into
    // the year 10000.
    EXPECT_EQ(FormatModified(2958465.99999999), "9999-12-31 23:59");
    EXPECT_EQ(FormatModified(-1e300), "");
    EXPECT_EQ(FormatModified(std::numeric_limits<double>::quiet_NaN()), "");
}

TEST(CliSettings, LastFileFollowsTheWindowsReader)
{
    struct TCase {
        const char* Ini;
        const char* LastFile;
    };
    const TCase cases[] = {
        {"[Vault]\nLastFile=/home/a/v.khw\n", "/home/a/v.khw"},
        {"[Vault]\r\n  LastFile =  /home/a/with space.khw  \r\n", "/home/a/with space.khw"},
        {"[UI]\nLastFile=/wrong\n[Vault]\nLastFile=/right\n", "/right"},
        {"[Vault]\n;LastFile=/comment\n#LastFile=/comment\nLastFile=/kept\n", "/kept"},
        {"[Vault]\nLastFile=/first\nLastFile=/second\n", "/second"},
        {"LastFile=/outside a section\n", ""},
        {"[ Vault ]\nLastFile=/spaced section\n", "/spaced section"},
        {"[Vault]\nlastfile=/other case\n", ""},
        {"", ""},
    };
    // Spaces around section, key and value are dropped, the key's case matters, and the last of
    // several LastFile lines wins.
    for (const TCase& c : cases) {
        EXPECT_EQ(LastFileFromIni(c.Ini), c.LastFile) << c.Ini;
    }
}

}  // namespace
