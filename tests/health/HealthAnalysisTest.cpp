// The analysis: findings per entry, the counts, and the labels. Every password here is test
// data, never a real secret; passwords are compared with EXPECT_TRUE so that no failure prints one.
#include "HealthTestSupport.h"

#include <functional>
#include <map>
#include <random>

namespace {

// Builds small vaults with known passwords and dates, runs the password health analysis on them
// and compares findings, labels and totals with expected values. Several tests start from the
// table in UsualVault, which EntryOf and EntriesOf turn into vault entries; others write a breach
// list file on the spot, or bring one report up to date change by change. Now is a fixed moment,
// noon on 15 June 2025, so ages do not depend on the day the tests run.
const double Now = DayCountOf(2025, 6, 15) + 0.5;
const double LastWeek = DayCountOf(2025, 6, 8);

// One row of a test table: what an entry holds and the labels its analysis should give. Labels are
// compared as whole vectors, so their order counts as well: Weak comes before Reused, and Breached
// or Changed after both.
struct TEntryCase {
    const char* Title;
    std::string Password;
    // A day count as DayCountOf gives it, with 0 for a date that is not set.
    double Modified;
    std::vector<std::string> Labels;
    std::vector<double> HistoryDates = {};  // newest first
};

TVaultEntry EntryOf(const TEntryCase& c)
{
    TVaultEntry entry;
    entry.Title = c.Title;
    entry.Password = c.Password;
    entry.Modified = c.Modified;
    for (std::size_t i = 0; i < c.HistoryDates.size(); ++i) {
        // Three rows of UsualVault get the same "earlier password 0" in their history and none of
        // them expects a Reused label, so the table also shows that history passwords do not count
        // as reuse.
        entry.History.emplace_back("earlier password " + std::to_string(i), c.HistoryDates[i]);
    }
    return entry;
}

// Keeps the order of the rows, so position i in a report belongs to row i of the table.
std::vector<TVaultEntry> EntriesOf(const std::vector<TEntryCase>& table)
{
    std::vector<TVaultEntry> entries;
    for (const TEntryCase& c : table) {
        entries.push_back(EntryOf(c));
    }
    return entries;
}

// A vault of the usual findings, one of each kind and a few together.
const std::vector<TEntryCase>& UsualVault()
{
    // Built on first use and then shared by the tests. They name rows by position, such as
    // Entries[5] for "old by date", so a new row belongs at the end. One with a finding also
    // changes the expected totals of 10 and 11, and titles have to stay unique because the breach
    // test looks rows up by title.
    static const std::vector<TEntryCase> table = {
        {"weak", "abc123", LastWeek, {"Weak"}},
        {"strong", "Tr0ub4dor&3xYz!q", LastWeek, {}},
        {"reused 1", "N8#kq2!Lm@v7Zp", LastWeek, {"Reused in 3"}},
        {"reused 2", "N8#kq2!Lm@v7Zp", DayCountOf(2025, 1, 2), {"Reused in 3"}},
        {"reused 3", "N8#kq2!Lm@v7Zp", LastWeek, {"Reused in 3"}},
        {"old by date", "hV4$wQ9!rT2#pL6z", DayCountOf(2023, 5, 1), {"Changed 2 years ago"}},
        // Edited last week (say, its notes), but the password was last replaced long ago.
        {"old by history",
         "Bm5*sD8#fG1!hJ4q",
         LastWeek,
         {"Changed 3 years ago"},
         {DayCountOf(2022, 3, 1), DayCountOf(2021, 1, 1)}},
        // Its date is old, but its history says the password was replaced recently.
        {"recent by history", "Xc2^vN6&bM9*zA3w", DayCountOf(2020, 1, 1), {}, {DayCountOf(2025, 2, 1)}},
        // A history item without a date gives way to Modified.
        {"history without a date", "Qw4!eR7@tY1#uI5o", DayCountOf(2023, 1, 1), {"Changed 2 years ago"}, {0.0}},
        {"a year and a month", "Zq8!mR3$tY6&uP1x", DayCountOf(2024, 5, 14), {"Changed 1 year ago"}},
        {"eleven months", "Kd7@nB2%cX5^eW9s", DayCountOf(2024, 7, 1), {}},
        {"date not set", "Gf3&jH8*kL2(mN7q", 0, {}},
        {"empty", "", DayCountOf(2020, 1, 1), {"No password"}},
        {"weak, reused and old", "1234", DayCountOf(2022, 1, 1), {"Weak", "Reused in 2", "Changed 3 years ago"}},
        {"weak and reused", "1234", LastWeek, {"Weak", "Reused in 2"}},
        {"a prefix of a reused one is not reused", "N8#kq2!Lm@v7Z", LastWeek, {}},
    };
    return table;
}

// Ages are counted in whole months up to Now and worded in whole years: 14 May 2024 is 13 months
// back and reads "1 year", while 1 July 2024 is only 11 months back and gets no label.
TEST(HealthAnalysis, FindsWeakReusedAndOldPasswords)
{
    const std::vector<TEntryCase>& table = UsualVault();
    const std::vector<TVaultEntry> entries = EntriesOf(table);
    const THealthReport report = AnalyzePasswordHealth(entries, Now);

    // Fatal on a mismatch, because the loop indexes the report by the table's size.
    ASSERT_EQ(report.Entries.size(), table.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
        const TEntryHealth& health = report.Entries[i];
        EXPECT_EQ(health.Index, std::int32_t(i));
        EXPECT_EQ(HealthLabels(health), table[i].Labels) << table[i].Title;
        // A label is not always a finding: the empty entry carries "No password", yet HasFinding
        // is false for it and it goes into WithoutPassword instead.
        EXPECT_EQ(health.HasFinding(), !table[i].Labels.empty() && !health.NoPassword) << table[i].Title;
        EXPECT_FALSE(health.Breached) << table[i].Title;
    }
    // weak; reused x3; old by date; old by history; history without a date; a year and a month;
    // the two "1234" entries.
    EXPECT_EQ(report.WithFindings, 10);
    EXPECT_EQ(report.WithoutPassword, 1);
    // Without a list the breach check counts as not done, which differs from done with nothing
    // found.
    EXPECT_FALSE(report.BreachesChecked);
    EXPECT_TRUE(report.BreachError.empty());
}

TEST(HealthAnalysis, AnEmptyPasswordIsListedApartAndNeverWeak)
{
    std::vector<TVaultEntry> entries(2);
    // More than 24 years before Now, so this entry would be old if its date alone decided.
    entries[0].Modified = DayCountOf(2001, 1, 1);
    const THealthReport report = AnalyzePasswordHealth(entries, Now);
    for (const TEntryHealth& health : report.Entries) {
        EXPECT_TRUE(health.NoPassword);
        // Two empty passwords are not "reused", and an empty one is neither weak nor old.
        EXPECT_FALSE(health.Weak);
        EXPECT_EQ(health.ReusedIn, 0);
        EXPECT_FALSE(health.Old);
        EXPECT_FALSE(health.HasFinding());
        EXPECT_EQ(HealthLabels(health), std::vector<std::string>{"No password"});
    }
    EXPECT_EQ(report.WithFindings, 0);
    EXPECT_EQ(report.WithoutPassword, 2);
}

TEST(HealthAnalysis, KeepsTheDetailsBehindTheLabels)
{
    const std::vector<TVaultEntry> entries = EntriesOf(UsualVault());
    const THealthReport report = AnalyzePasswordHealth(entries, Now);
    const TEntryHealth& weak = report.Entries[0];
    EXPECT_EQ(weak.Score, PasswordScore("abc123"));
    const TEntryHealth& old = report.Entries[5];
    EXPECT_EQ(old.ChangedOn, DayCountOf(2023, 5, 1));
    // From 1 May 2023, 25 months end on 1 June 2025; the 26th would end on 1 July, after Now.
    EXPECT_EQ(old.MonthsSinceChange, 25);
    EXPECT_TRUE(old.Old);
    const TEntryHealth& oldByHistory = report.Entries[6];
    // The newest history date wins over Modified, which is last week in this row. The older item
    // from 2021 plays no part.
    EXPECT_EQ(oldByHistory.ChangedOn, DayCountOf(2022, 3, 1));
    EXPECT_EQ(report.Entries[7].ChangedOn, DayCountOf(2025, 2, 1));
    // The only history item has the date 0.0, so the row's Modified is used.
    EXPECT_EQ(report.Entries[8].ChangedOn, DayCountOf(2023, 1, 1));
    const TEntryHealth& elevenMonths = report.Entries[10];
    EXPECT_EQ(elevenMonths.MonthsSinceChange, 11);
    EXPECT_FALSE(elevenMonths.Old);
    EXPECT_EQ(report.Entries[11].ChangedOn, 0.0);
}

// Runs both forms of AnalyzePasswordHealth on the same rows. A vault without entries has to give
// an empty report.
TEST(HealthAnalysis, TheVaultAndAListOfEntriesGiveTheSameReport)
{
    const std::vector<TEntryCase>& table = UsualVault();
    TVault vault;
    for (const TEntryCase& c : table) {
        vault.AddEntry(std::make_unique<TVaultEntry>(EntryOf(c)));
    }
    const THealthReport fromVault = AnalyzePasswordHealth(vault, Now);
    const THealthReport fromList = AnalyzePasswordHealth(EntriesOf(table), Now);
    ASSERT_EQ(fromVault.Entries.size(), fromList.Entries.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(HealthLabels(fromVault.Entries[i]), HealthLabels(fromList.Entries[i])) << table[i].Title;
    }
    EXPECT_EQ(fromVault.WithFindings, fromList.WithFindings);
    EXPECT_EQ(AnalyzePasswordHealth(TVault(), Now).Entries.size(), 0u);
}

// Only the moment passed in changes here. Exactly one year, 1 March 2024 to 1 March 2025, is not
// yet old, but 0.01 of a day more, about 14 minutes, is. On 1 April 2027 the age is 37 whole
// months, worded as 3 years.
TEST(HealthAnalysis, TheClockDecidesWhatIsOld)
{
    const std::vector<TVaultEntry> entries = EntriesOf({{"dated", "Tr0ub4dor&3xYz!q", DayCountOf(2024, 3, 1), {}}});
    EXPECT_FALSE(AnalyzePasswordHealth(entries, DayCountOf(2025, 3, 1)).Entries[0].Old);
    EXPECT_TRUE(AnalyzePasswordHealth(entries, DayCountOf(2025, 3, 1) + 0.01).Entries[0].Old);
    EXPECT_EQ(HealthLabels(AnalyzePasswordHealth(entries, DayCountOf(2027, 4, 1)).Entries[0]),
              std::vector<std::string>{"Changed 3 years ago"});
}

// The analysis decides "old" from the whole months it counts; around twelve months, at month
// ends and leap days, it must agree with the calendar rule itself.
TEST(HealthAnalysis, OldAgreesWithTheCalendarAroundAYear)
{
    for (const double since : {DayCountOf(2024, 2, 29) + 0.25, DayCountOf(2023, 1, 31), DayCountOf(2024, 3, 31) + 0.75,
                               DayCountOf(2023, 12, 31) + 0.5, DayCountOf(2024, 6, 15)}) {
        const std::vector<TVaultEntry> entries = EntriesOf({{"dated", "Tr0ub4dor&3xYz!q", since, {}}});
        // Quarter days are exact in binary, so the steps do not drift and one of them lands
        // exactly on the anniversary. For 15 June 2024 that is since + 365, which is not old; the
        // next step, six hours later, is.
        for (double now = since + 330; now < since + 420; now += 0.25) {
            // A copy, because the report is a temporary that ends with this statement and a
            // reference to its element would dangle.
            const TEntryHealth health = AnalyzePasswordHealth(entries, now).Entries[0];
            ASSERT_EQ(health.Old, MoreThanAYearBetween(since, now)) << since << " " << now;
            ASSERT_EQ(health.MonthsSinceChange, MonthsBetween(since, now));
        }
    }
}

// A list holding the weak password, the reused one and the strong one, among random hashes.
std::string WriteBreachList(const TTempFolder& folder)
{
    std::vector<THashLine> lines = RandomLines(5000, 11);
    // The three known passwords get different counts, so a test can tell which line a lookup
    // found.
    lines.push_back({HashOf("abc123"), 4500});
    lines.push_back({HashOf("N8#kq2!Lm@v7Zp"), 2});
    lines.push_back({HashOf("Tr0ub4dor&3xYz!q"), 7});
    // RandomLines returns its lines sorted, but the three known ones were appended after them, so
    // all 5003 have to be sorted again.
    SortByHash(lines);
    const std::string path = folder.File("breached.txt");
    WriteHashFile(path, lines);
    return path;
}

TEST(HealthAnalysis, MarksPasswordsFoundInTheBreachedList)
{
    TTempFolder folder;
    TBreachList list(WriteBreachList(folder));
    const std::vector<TEntryCase>& table = UsualVault();
    const THealthReport report = AnalyzePasswordHealth(EntriesOf(table), Now, &list);
    EXPECT_TRUE(report.BreachesChecked);
    EXPECT_TRUE(report.BreachError.empty());

    // Holds only the rows whose labels change with a list, each with its complete labels. The
    // other rows are expected to keep those of the table.
    const std::map<std::string, std::vector<std::string>> breached = {
        {"weak", {"Weak", "Breached"}},
        {"strong", {"Breached"}},
        {"reused 1", {"Reused in 3", "Breached"}},
        {"reused 2", {"Reused in 3", "Breached"}},
        {"reused 3", {"Reused in 3", "Breached"}},
    };
    for (std::size_t i = 0; i < table.size(); ++i) {
        const auto found = breached.find(table[i].Title);
        const TEntryHealth& health = report.Entries[i];
        EXPECT_EQ(HealthLabels(health), found != breached.end() ? found->second : table[i].Labels) << table[i].Title;
        EXPECT_EQ(health.Breached, found != breached.end()) << table[i].Title;
    }
    EXPECT_EQ(report.Entries[0].BreachCount, 4500);
    EXPECT_EQ(report.Entries[1].BreachCount, 7);
    EXPECT_EQ(report.Entries[3].BreachCount, 2);
    // The strong entry joins those with a finding.
    EXPECT_EQ(report.WithFindings, 11);
}

// Shows the single lookup by counting blocks: those read while 50 equal passwords are analysed
// have to equal those of the last lookup alone. A further lookup that read from the file would
// make the difference larger.
TEST(HealthAnalysis, LooksUpEachDistinctPasswordOnce)
{
    TTempFolder folder;
    TBreachList list(WriteBreachList(folder));
    std::vector<TVaultEntry> entries(50);
    for (TVaultEntry& entry : entries) {
        entry.Password = "N8#kq2!Lm@v7Zp";
    }
    // Taken after the list is opened, so blocks read while opening it do not count.
    const std::int64_t before = list.BlocksRead();
    const THealthReport report = AnalyzePasswordHealth(entries, Now, &list);
    EXPECT_TRUE(report.Entries[49].Breached);
    EXPECT_EQ(list.BlocksRead() - before, list.LastLookupBlocks());
}

// The list is opened while its file is still good, so the failure comes during the analysis. The
// report then carries an error text and keeps the labels and the total of a run without a list, 10
// and not 11.
TEST(HealthAnalysis, AListThatFailsLeavesTheOtherFindings)
{
    TTempFolder folder;
    const std::string path = WriteBreachList(folder);
    TBreachList list(path);
    // The file is overwritten in place after it was chosen.
    const auto size = std::size_t(list.FileSize());
    {
        // This mode writes over the existing bytes, where "wb" would first cut the file to
        // nothing. With as much junk as there was text, the file keeps its size.
        std::FILE* file = std::fopen(path.c_str(), "r+b");
        ASSERT_NE(file, nullptr);
        const std::string junk(size, 'x');
        ASSERT_EQ(std::fwrite(junk.data(), 1, junk.size(), file), junk.size());
        // Closing flushes the junk, so the analysis reads it and not the old text.
        ASSERT_EQ(std::fclose(file), 0);
    }
    const std::vector<TEntryCase>& table = UsualVault();
    const THealthReport report = AnalyzePasswordHealth(EntriesOf(table), Now, &list);
    EXPECT_FALSE(report.BreachesChecked);
    EXPECT_NE(report.BreachError.find("is not in the expected form"), std::string::npos) << report.BreachError;
    for (std::size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(HealthLabels(report.Entries[i]), table[i].Labels) << table[i].Title;
    }
    EXPECT_EQ(report.WithFindings, 10);
}

// Many entries drawn from a small pool, including passwords one byte apart, a NUL inside and
// long ones: every entry's ReusedIn is the number of entries with exactly its bytes.
// Large vaults are analysed in two halves at once: the sizes straddle that, and empty passwords
// in the mix shift every later digest away from its entry's position.
TEST(HealthAnalysis, ReuseCountsMatchExactBytesInAShuffledVault)
{
    // Ends up with 405 passwords: 200 pairs that differ by a final "!", two with a NUL inside, two
    // long ones and the empty one.
    std::vector<std::string> pool;
    for (int i = 0; i < 200; ++i) {
        pool.push_back("shared-password-" + std::to_string(i));
        pool.push_back("shared-password-" + std::to_string(i) + "!");
    }
    pool.push_back(std::string("nul\0inside", 10));
    // Eleven characters take in the literal's own closing NUL, so this differs from the one before
    // only by a trailing NUL. Read as C strings, both would be just "nul".
    pool.push_back(std::string("nul\0inside", 11));
    pool.push_back(std::string(300, 'x'));
    // Differs from the one before only in the last of 300 bytes, so comparing shortened passwords
    // would merge the two.
    pool.push_back(std::string(299, 'x') + "y");
    pool.push_back("");

    for (const std::size_t size : {std::size_t(3000), std::size_t(30001)}) {
        // Seeded anew for each size, so a failure can be repeated.
        std::mt19937 random(20261216);
        std::uniform_int_distribution<std::size_t> pick(0, pool.size() - 1);
        std::vector<TVaultEntry> entries(size);
        std::map<std::string, std::int32_t> uses;
        for (TVaultEntry& entry : entries) {
            const std::string& password = pool[pick(random)];
            // The iterator range carries the length, so a NUL inside does not cut the password
            // short.
            entry.Password.assign(password.begin(), password.end());
            ++uses[password];
        }
        const THealthReport report = AnalyzePasswordHealth(entries, Now);
        ASSERT_EQ(report.Entries.size(), size);
        // Indexing the map adds a zero count if the empty password was not drawn, so the
        // comparison holds then too.
        EXPECT_EQ(report.WithoutPassword, uses[""]);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const std::string password(entries[i].Password.begin(), entries[i].Password.end());
            const TEntryHealth& health = report.Entries[i];
            // A password used once has ReusedIn 0, not 1, and empty ones have 0 however many there
            // are. Three uses of the same bytes give 3 in each of those entries.
            const std::int32_t expected = password.empty() || uses[password] < 2 ? 0 : uses[password];
            ASSERT_EQ(health.Index, std::int32_t(i));
            ASSERT_EQ(health.ReusedIn, expected) << "entry " << i << " of " << size;
            ASSERT_EQ(health.NoPassword, password.empty()) << "entry " << i;
            ASSERT_EQ(health.Score, PasswordScore(password)) << "entry " << i;
        }
    }
}

// Every finding and total of two reports, entry by entry.
void ExpectSameFindings(const THealthReport& actual, const THealthReport& expected, const std::string& step)
{
    // A mismatch leaves this function before the loop can index past the shorter report; the
    // calling test itself goes on.
    ASSERT_EQ(actual.Entries.size(), expected.Entries.size()) << step;
    for (std::size_t i = 0; i < expected.Entries.size(); ++i) {
        const TEntryHealth& a = actual.Entries[i];
        const TEntryHealth& e = expected.Entries[i];
        EXPECT_EQ(a.Index, e.Index) << step << ", entry " << i;
        EXPECT_EQ(a.NoPassword, e.NoPassword) << step << ", entry " << i;
        EXPECT_EQ(a.Score, e.Score) << step << ", entry " << i;
        EXPECT_EQ(a.ReusedIn, e.ReusedIn) << step << ", entry " << i;
        EXPECT_EQ(a.ChangedOn, e.ChangedOn) << step << ", entry " << i;
        EXPECT_EQ(a.Old, e.Old) << step << ", entry " << i;
        // Also covers what has no comparison of its own here, such as Weak and the wording of the
        // age.
        EXPECT_EQ(HealthLabels(a), HealthLabels(e)) << step << ", entry " << i;
    }
    EXPECT_EQ(actual.WithFindings, expected.WithFindings) << step;
    EXPECT_EQ(actual.WithoutPassword, expected.WithoutPassword) << step;
}

// An address serves as an entry's identity while sorting and deleting shift the positions. After a
// deletion one of these pointers may no longer point to an entry, so they may be compared but not
// followed.
std::vector<const TVaultEntry*> Addresses(const TVault& vault)
{
    std::vector<const TVaultEntry*> addresses;
    for (std::int32_t i = 0; i < vault.Count(); ++i) {
        addresses.push_back(&vault.Entries(i));
    }
    return addresses;
}

// Where each entry of the vault was before a change, by its address; -1 for one new since.
std::vector<std::int32_t> PositionsBefore(const std::vector<const TVaultEntry*>& before, const TVault& vault)
{
    std::vector<std::int32_t> from;
    for (std::int32_t i = 0; i < vault.Count(); ++i) {
        // An address freed by a deletion can be used again for a new entry, which would then pass
        // for the old one. No step of the test below both deletes and adds.
        const auto found = std::find(before.begin(), before.end(), &vault.Entries(i));
        from.push_back(found == before.end() ? -1 : std::int32_t(found - before.begin()));
    }
    return from;
}

// Changes one after another, the same report brought up to date after each, against a whole new
// analysis after each: passwords joining, leaving and changing groups, emptied and set, dates,
// entries added and deleted, the vault sorted.
TEST(HealthAnalysis, AReportBroughtUpToDateGivesWhatAWholeAnalysisGives)
{
    TVault vault;
    for (const TEntryCase& c : UsualVault()) {
        vault.AddEntry(std::make_unique<TVaultEntry>(EntryOf(c)));
    }
    struct TChange {
        const char* Step;
        std::function<std::int32_t(TVault&)> Apply;  // returns the edited entry's position, or -1
    };
    // The closures capture their arguments by value and look the entry up only when the step runs,
    // so an index means the position in the vault as the earlier steps left it.
    const auto edit = [](std::int32_t index, std::function<void(TVaultEntry&)> change) {
        return [index, change](TVault& v) {
            change(v.Entries(index));
            return index;
        };
    };
    const auto add = [](const char* password) {
        return [password](TVault& v) {
            v.AddEntry(std::make_unique<TVaultEntry>(EntryOf({"added", password, LastWeek, {}})));
            return v.Count() - 1;
        };
    };
    const auto remove = [](std::int32_t index) {
        return [index](TVault& v) {
            v.DeleteEntry(&v.Entries(index));
            // No remaining entry was edited. The update learns of the deletion from the earlier
            // position that is absent from the PositionsBefore list.
            return -1;
        };
    };
    // Each step builds on those before it, so their order matters. The "1234" group starts at
    // positions 13 and 14, gains 1 and 12 and then the added 16, which makes five when position 1
    // is deleted. After that the later entries sit one place lower, so remove(5) takes out the row
    // that began at 6.
    const std::vector<TChange> changes = {
        {"a reused password made unique (the group of three shrinks)",
         edit(2, [](TVaultEntry& e) { e.Password = "Unique!Pass#9876"; })},
        {"its group of two shrinks to none", edit(3, [](TVaultEntry& e) { e.Password = "Another$Unique5432"; })},
        {"a strong password joins the weak pair", edit(1, [](TVaultEntry& e) { e.Password = "1234"; })},
        {"the weak password emptied", edit(0, [](TVaultEntry& e) { e.Password.clear(); })},
        {"the empty one given a shared password", edit(12, [](TVaultEntry& e) { e.Password = "1234"; })},
        {"only the date: an old password made recent", edit(5, [](TVaultEntry& e) { e.Modified = LastWeek; })},
        {"a history that makes it old",
         edit(11, [](TVaultEntry& e) { e.History.emplace_back("before", DayCountOf(2021, 2, 2)); })},
        {"the same password written again", edit(13, [](TVaultEntry& e) { e.Password = "1234"; })},
        {"two groups meet", edit(4, [](TVaultEntry& e) { e.Password = "Another$Unique5432"; })},
        {"an entry added with a shared password", add("1234")},
        {"an entry added without one", add("")},
        {"a member of a group of five deleted", remove(1)},
        {"a unique one deleted", remove(5)},
        {"sorted by title",
         [](TVault& v) {
             v.SortByTitle();
             return -1;
         }},
        {"an edit after the sort", edit(0, [](TVaultEntry& e) { e.Password = "N8#kq2!Lm@v7Zp"; })},
        {"the last of a pair deleted", remove(0)},
    };
    // One report is carried through the whole list, so an error left by one step can still show
    // after later ones.
    THealthReport report = AnalyzePasswordHealth(vault, Now);
    for (const TChange& change : changes) {
        const std::vector<const TVaultEntry*> before = Addresses(vault);
        const std::int32_t changed = change.Apply(vault);
        // The addresses are taken before the change and the positions worked out after it. The
        // update changes report in place.
        ASSERT_TRUE(UpdateHealthReport(vault, PositionsBefore(before, vault), changed, Now, report)) << change.Step;
        ExpectSameFindings(report, AnalyzePasswordHealth(vault, Now), change.Step);
    }

    // What a kept report cannot be brought up to date for.
    const std::vector<std::int32_t> same = PositionsBefore(Addresses(vault), vault);
    EXPECT_FALSE(UpdateHealthReport(vault, same, 0, Now + 1, report))
        << "another day: other entries may have grown old";
    // Count() is one past the last valid position.
    EXPECT_FALSE(UpdateHealthReport(vault, same, vault.Count(), Now, report));
    std::vector<std::int32_t> twice = same;
    twice[1] = twice[0];
    EXPECT_FALSE(UpdateHealthReport(vault, twice, -1, Now, report)) << "one earlier entry in two places";
    // One position fewer than the vault has entries.
    EXPECT_FALSE(UpdateHealthReport(vault, std::vector<std::int32_t>(same.begin() + 1, same.end()), -1, Now, report));
    const std::vector<const TVaultEntry*> before = Addresses(vault);
    // Gives 17 entries marked -1 at once, where no step above had more than one.
    for (int i = 0; i < 17; ++i) {
        add("many")(vault);
    }
    EXPECT_FALSE(UpdateHealthReport(vault, PositionsBefore(before, vault), -1, Now, report)) << "many added";
    // An empty report does not fit a vault with entries, and the refused update has to leave it
    // empty.
    THealthReport empty;
    EXPECT_FALSE(UpdateHealthReport(vault, PositionsBefore(before, vault), -1, Now, empty));
    ExpectSameFindings(AnalyzePasswordHealth(TVault(), Now), empty, "nothing changed");
}

}  // namespace
