// The vault's text rules (trimming, ASCII-only folding, the title order) and the category
// operations built on them.
#include "store/TextRules.h"
#include "store/VaultStore.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

namespace {

TEST(TextRulesTest, TrimAndFoldTouchOnlyControlBytesAndAsciiLetters)
{
    EXPECT_EQ(TrimControlAndSpace(" \t\x01Work \r\n"), "Work");
    EXPECT_EQ(TrimControlAndSpace("   "), "");
    EXPECT_EQ(std::string_view(AsciiLowered("GIT Ä é")), "git Ä é");
    EXPECT_TRUE(SameAsciiNoCase("WoRK", "work"));
    EXPECT_FALSE(SameAsciiNoCase("work", "works"));
    EXPECT_FALSE(SameAsciiNoCase("\xC3\xA9", "\xC3\x89"));  // é and É
}

TEST(TextRulesTest, ContainsFindsTheNeedleInEitherAsciiCase)
{
    struct TCase {
        std::string_view text;
        std::string_view needle;
        bool found;
    };
    const TCase cases[] = {
        {"GitHub", "git", true},
        {"GitHub", "hub", true},
        {"GitHub", "github!", false},
        {"aAaAab", "aab", true},
        {"aAaAa", "aab", false},
        {"xyz", "", true},
        {"", "a", false},
        {"ab", "b", true},
        {"[]^_`", "_`", true},
        {"ZZZ", "zzz", true},
        {"a\xC3\x89", "\xC3\x89", true},
        {"\xC3\x89", "\xC3\xA9", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + std::string(c.needle));
        EXPECT_EQ(ContainsIgnoringAsciiCase(c.text, c.needle), c.found);
    }
}

// The search jumps between candidate first bytes in either case; it must find exactly what a
// plain fold-and-compare finds, at the start, in the middle, at the end and nowhere.
TEST(TextRulesTest, ContainsAgreesWithAPlainFoldAndCompare)
{
    std::mt19937 random(11);
    static constexpr char Alphabet[] = {'a', 'A', 'b', 'B', '_', '\xC3'};
    const auto randomText = [&](std::size_t length) {
        std::string text;
        for (std::size_t i = 0; i < length; ++i) {
            text.push_back(Alphabet[random() % sizeof Alphabet]);
        }
        return text;
    };
    for (int round = 0; round < 4000; ++round) {
        const std::string text = randomText(random() % 150);
        const std::string needle = std::string(AsciiLowered(randomText(1 + random() % 4)));
        const std::string foldedText = std::string(AsciiLowered(text));
        const bool expected = foldedText.find(needle) != std::string::npos;
        ASSERT_EQ(ContainsIgnoringAsciiCase(text, needle), expected) << text << " / " << needle;
    }
}

TEST(TextRulesTest, SortedByTitleAgreesWithTheVaultSort)
{
    TVault vault;
    for (const char* title : {"_under", "beta", "Alpha", "a", "ALPHA2", "zeta", "Zeta", "alpha"}) {
        auto entry = std::make_unique<TVaultEntry>();
        entry->Title = title;
        vault.AddEntry(std::move(entry));
    }
    EXPECT_FALSE(vault.IsSortedByTitle());
    vault.SortByTitle();
    EXPECT_TRUE(vault.IsSortedByTitle());
    // Folding to upper case puts letters before "_" (0x5F); folding to lower would not.
    EXPECT_EQ(std::string_view(vault.Entries(vault.Count() - 1).Title), "_under");
}

TEST(TextRulesTest, CategoryOperationsMatchTrimmedNamesWithoutRegardToAsciiCase)
{
    TVault vault;
    for (const char* category : {"Work", " work ", "WORK", "Home", "", "  ", "W\xC3\xB6rk"}) {
        auto entry = std::make_unique<TVaultEntry>();
        entry->Category = category;
        vault.AddEntry(std::move(entry));
    }
    EXPECT_EQ(vault.CountInCategory("work"), 3);
    EXPECT_EQ(vault.CountInCategory(" HOME"), 1);
    EXPECT_EQ(vault.CountInCategory(""), 2);             // no category
    EXPECT_EQ(vault.CountInCategory("W\xC3\x96RK"), 0);  // only ASCII letters fold

    EXPECT_EQ(vault.RenameCategory("WORK", "Job"), 3);
    EXPECT_EQ(vault.CountInCategory("job"), 3);
    EXPECT_EQ(std::string_view(vault.Entries(1).Category), "Job");  // exactly as given
    EXPECT_EQ(vault.RenameCategory("", "Job"), 0);                  // the uncategorized are no category

    EXPECT_EQ(vault.RemoveCategory("job"), 3);
    EXPECT_EQ(vault.CountInCategory(""), 5);
    EXPECT_EQ(vault.Count(), 7);
}

}  // namespace
