/*
 * Checks which entries a category key and a search query let through, how a day count is written
 * as a date, and in what order a filtered list comes out. The first test runs a table of cases on
 * single entries and needs no vault. The last one fills a vault and filters it twice, and the
 * results are pointers to the vault's own entries, not copies.
 */
#include "mainwindow/Browsing.h"

#include <gtest/gtest.h>

namespace {

// Username, icon and colour are the same for each entry, so a query can aim at them: "someone"
// must find an entry, "abcdef" must not, as the colour is not searched.
TVaultEntry MakeEntry(const char* title, const char* category, const char* url, const char* notes, const char* password)
{
    TVaultEntry entry;
    entry.Title = title;
    entry.Category = category;
    entry.Url = url;
    entry.Notes = notes;
    entry.Password = password;
    entry.Username = "someone";
    entry.Icon = "github";
    entry.Color = "#ABCDEF";
    return entry;
}

TEST(BrowsingTest, EntryListedByKeyAndQuery)
{
    const TVaultEntry github = MakeEntry("Code host", " WORK ", "https://GitHub.com/me", "", "secret");
    const TVaultEntry notes = MakeEntry("Laptop", "", "", "uses git daily", "x");
    const TVaultEntry hidden = MakeEntry("Bank", "Money", "", "", "gitpass");
    const TVaultEntry accented = MakeEntry("caf\xC3\xA9", "", "", "", "");
    struct TCase {
        const TVaultEntry* entry;
        std::string_view key;
        std::string_view query;
        bool listed;
    };
    // An empty key lists all categories, "#none" those without one. The entry's category is
    // trimmed and compared without case (" WORK " matches "Work"), but the key is not trimmed:
    // "money " finds nothing. "gitpass" is a password, so "git" must not find it. Case folding
    // covers ASCII only: C3 89 does not find C3 A9.
    const TCase cases[] = {
        {&github, "", "", true},
        {&github, "Work", "", true},
        {&github, "#none", "", false},
        {&notes, "#none", "", true},
        {&notes, "Work", "", false},
        {&github, "", "git", true},
        {&notes, "", "git", true},
        {&hidden, "", "git", false},
        {&github, "", "work", true},
        {&github, "", "someone", true},
        {&github, "", "abcdef", false},
        {&github, "", "github.com/me", true},
        {&accented, "", "caf\xC3\xA9", true},
        {&accented, "", "caf\xC3\x89", false},
        {&hidden, "Money", "", true},
        {&hidden, "money ", "", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.entry->Title.begin(), c.entry->Title.end()) + " / " + std::string(c.key) + " / " +
                     std::string(c.query));
        EXPECT_EQ(EntryListed(*c.entry, c.key, c.query), c.listed);
    }
}

TEST(BrowsingTest, DayCountsFormatAsDayMonthYearAndTime)
{
    // 45356 is 5 March 2024; 0.588194... is 14:07.
    EXPECT_EQ(FormatDayCount(45356.0, false), "5 Mar 2024");
    EXPECT_EQ(FormatDayCount(45356.0 + (14 * 60 + 7) / 1440.0, true), "5 Mar 2024, 14:07");
    EXPECT_EQ(FormatDayCount(45356.5, true), "5 Mar 2024, 12:00");
    // Minutes are cut, not rounded: 59.9999 minutes after midnight stays 00:59.
    EXPECT_EQ(FormatDayCount(45356.0 + 59.9999 / 1440.0, true), "5 Mar 2024, 00:59");
}

}  // namespace

namespace {

TEST(BrowsingTest, CollectListedSortsOnlyWhenOutOfOrder)
{
    TVault vault;
    for (const char* title : {"beta", "Alpha", "gamma"}) {
        auto entry = std::make_unique<TVaultEntry>();
        entry->Title = title;
        entry->Category = "Work";
        vault.AddEntry(std::move(entry));
    }
    std::vector<TVaultEntry*> listed;
    // All three titles contain an "a", so the whole vault is listed and has to be put in order
    // first; the vault itself stays sorted afterwards.
    CollectListed(vault, "work", "a", listed);
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(std::string_view(listed[0]->Title), "Alpha");
    EXPECT_EQ(std::string_view(listed[2]->Title), "gamma");
    EXPECT_TRUE(vault.IsSortedByTitle());

    // The list is replaced, not added to. After the sort, "gamma" is entry 2.
    CollectListed(vault, "", "mm", listed);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0], &vault.Entries(2));
}

}  // namespace
