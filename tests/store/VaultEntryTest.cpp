// Entries and the vault's in-memory operations.
#include "StoreTestSupport.h"

#include "store/TextRules.h"

#include <algorithm>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

// Short texts live inside the entry object, so the object itself is taken from secure memory.
TEST(VaultEntry, TheObjectLivesInSecureMemory)
{
#if defined(KH_SECRETS_ON_ORDINARY_HEAP)
    GTEST_SKIP() << "AddressSanitizer builds keep secrets on the ordinary heap";
#else
    const std::size_t before = SecureMemoryInUse();
    auto entry = std::make_unique<TVaultEntry>();
    entry->Password = "short";  // inside the object
    EXPECT_GE(SecureMemoryInUse() - before, sizeof(TVaultEntry));
    entry.reset();
    EXPECT_EQ(SecureMemoryInUse(), before);
#endif
}

TEST(VaultEntry, AssignCopiesAllNineFields)
{
    TVaultEntry source;
    source.Title = "Bank";
    source.Username = "anna";
    source.Password = "s3cret-password-longer-than-sso";
    source.Url = "https://bank.example";
    source.Category = "Money";
    source.Notes = "line 1\nline 2";
    source.Icon = "bank";
    source.Color = "#112233";
    source.Modified = 45123.25;

    TVaultEntry copy;
    copy.Assign(source);
    EXPECT_EQ(Text(copy.Title), "Bank");
    EXPECT_EQ(Text(copy.Username), "anna");
    EXPECT_EQ(Text(copy.Password), "s3cret-password-longer-than-sso");
    EXPECT_EQ(Text(copy.Url), "https://bank.example");
    EXPECT_EQ(Text(copy.Category), "Money");
    EXPECT_EQ(Text(copy.Notes), "line 1\nline 2");
    EXPECT_EQ(Text(copy.Icon), "bank");
    EXPECT_EQ(Text(copy.Color), "#112233");
    EXPECT_EQ(copy.Modified, 45123.25);
}

TEST(VaultEntry, WipeClearsTheSixTextsAndKeepsIconColorAndDate)
{
    auto entry = MakeEntry("t", "u", "p", "w", "c", "n");
    entry->Icon = "key";
    entry->Color = "#abcdef";
    entry->Modified = 2.5;
    entry->Wipe();
    EXPECT_TRUE(entry->Title.empty() && entry->Username.empty() && entry->Password.empty() && entry->Url.empty() &&
                entry->Category.empty() && entry->Notes.empty());
    EXPECT_EQ(Text(entry->Icon), "key");
    EXPECT_EQ(Text(entry->Color), "#abcdef");
    EXPECT_EQ(entry->Modified, 2.5);
}

TEST(Vault, NewVaultIsClosedAndEmpty)
{
    TVault vault;
    EXPECT_EQ(vault.Count(), 0);
    EXPECT_FALSE(vault.IsOpen());
    EXPECT_TRUE(vault.FileName().empty());
    EXPECT_TRUE(vault.Salt().empty() && vault.EncKey().empty() && vault.MacKey().empty());
    EXPECT_EQ(vault.Iterations(), 0u);
}

TEST(Vault, AddIndexAndDeleteByIdentity)
{
    TVault vault;
    EXPECT_EQ(vault.AddEntry(MakeEntry("a")), 0);
    EXPECT_EQ(vault.AddEntry(MakeEntry("b")), 1);
    EXPECT_EQ(vault.AddEntry(MakeEntry("a")), 2);  // duplicates are allowed
    EXPECT_EQ(Titles(vault), "a|b|a");
    EXPECT_THROW(vault.Entries(3), std::out_of_range);

    TVaultEntry stranger;
    stranger.Title = "b";
    vault.DeleteEntry(&stranger);  // equal fields, different object: nothing happens
    vault.DeleteEntry(nullptr);
    EXPECT_EQ(Titles(vault), "a|b|a");

    vault.DeleteEntry(&vault.Entries(2));
    EXPECT_EQ(Titles(vault), "a|b");
    vault.DeleteEntry(&vault.Entries(0));
    EXPECT_EQ(Titles(vault), "b");
}

TEST(Vault, SortByTitleFoldsAsciiLettersOnly)
{
    TVault vault;
    for (const char* title : {"cherry", "Banana", "apple", "app", "", "_under", "\xC3\x84rger", "zebra", "Zulu"}) {
        vault.AddEntry(MakeEntry(title));
    }
    vault.SortByTitle();
    // Letters compare as upper case, so '_' (0x5F) sorts after every letter; bytes of non-ASCII
    // letters (0xC3) come after all ASCII; a prefix comes first.
    EXPECT_EQ(Titles(vault), "|app|apple|Banana|cherry|zebra|Zulu|_under|\xC3\x84rger");
}

TEST(Vault, SortByTitleTreatsCaseVariantsAsEqual)
{
    TVault vault;
    vault.AddEntry(MakeEntry("b"));
    vault.AddEntry(MakeEntry("MAIL"));
    vault.AddEntry(MakeEntry("a"));
    vault.AddEntry(MakeEntry("mail"));
    vault.SortByTitle();
    EXPECT_EQ(Text(vault.Entries(0).Title), "a");
    EXPECT_EQ(Text(vault.Entries(1).Title), "b");
    // Their relative order is not defined; both come after "b".
    const std::string third = Text(vault.Entries(2).Title);
    const std::string fourth = Text(vault.Entries(3).Title);
    EXPECT_TRUE((third == "MAIL" && fourth == "mail") || (third == "mail" && fourth == "MAIL"));
}

// The sort folds each title once and compares the first eight folded bytes as one number: titles
// that tie there, are prefixes of each other, hold zero bytes (the padding of short titles) or
// bytes above 0x7F must still come out in the order of TitleBefore, equal ones in vault order.
// Both ways to sort: a vault in any order, and one already in order with a few titles added at
// the end (some equal to titles before them, which must stay after those).
TEST(Vault, SortByTitleGivesTheTitleOrderAroundTheFoldedPrefix)
{
    // The bytes next to the letters ('`' and '{' beside a-z, '@' and '[' beside A-Z) and bytes
    // above 0x7F whose low seven bits are letters (0xE1, 0xFA) must not fold.
    static constexpr char Alphabet[] = {'a', 'A', 'b',  'z',    'Z',    '_',    '`',    '{',
                                        '@', '[', '\0', '\x01', '\xC3', '\xE1', '\xFA', '\xFF'};
    for (const int added : {-1, 0, 1, 5, 16, 17, 200}) {  // -1: no order at all
        std::mt19937 random(2024);
        const auto randomTitle = [&random] {
            std::string title = random() % 3 == 0 ? "Account " : random() % 2 == 0 ? "Account number 1" : "";
            const std::size_t length = random() % 13;
            for (std::size_t k = 0; k < length; ++k) {
                title.push_back(Alphabet[random() % sizeof Alphabet]);
            }
            return title;
        };
        TVault vault;
        for (int i = 0; i < 3000; ++i) {
            vault.AddEntry(MakeEntry(randomTitle()));
        }
        if (added >= 0) {
            vault.SortByTitle();
            for (int i = 0; i < added; ++i) {
                const std::string title =
                    i % 2 == 0 ? std::string(vault.Entries(std::int32_t(random() % 3000)).Title) : randomTitle();
                vault.AddEntry(MakeEntry(title));
            }
        }
        std::vector<const TVaultEntry*> expected;
        for (std::int32_t i = 0; i < vault.Count(); ++i) {
            expected.push_back(&vault.Entries(i));
        }
        std::stable_sort(expected.begin(), expected.end(),
                         [](const TVaultEntry* a, const TVaultEntry* b) { return TitleBefore(a->Title, b->Title); });
        vault.SortByTitle();
        ASSERT_EQ(std::size_t(vault.Count()), expected.size());
        std::size_t misplaced = 0;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            misplaced += &vault.Entries(std::int32_t(i)) != expected[i];
        }
        EXPECT_EQ(misplaced, 0u) << added << " added";
        EXPECT_TRUE(vault.IsSortedByTitle());
    }
}

TEST(Vault, GetCategoriesTrimsAndKeepsTheFirstSpelling)
{
    TVault vault;
    vault.AddEntry(MakeEntry("1", "", "", "", " Work"));
    vault.AddEntry(MakeEntry("2", "", "", "", "work"));
    vault.AddEntry(MakeEntry("3", "", "", "", ""));
    vault.AddEntry(MakeEntry("4", "", "", "", "Bank"));
    vault.AddEntry(MakeEntry("5", "", "", "", "\t \n"));
    vault.AddEntry(MakeEntry("6", "", "", "", "\xC3\xA4pfel"));
    vault.AddEntry(MakeEntry("7", "", "", "", "\xC3\x84pfel"));  // other case of a non-ASCII letter: distinct
    vault.AddEntry(MakeEntry("8", "", "", "", "BANK "));

    std::vector<TSecretString> list{TSecretString("stale")};
    vault.GetCategories(list);
    std::vector<std::string> names;
    for (const auto& name : list) {
        names.push_back(Text(name));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Bank", "Work", "\xC3\x84pfel", "\xC3\xA4pfel"}));
    EXPECT_EQ(Text(vault.Entries(0).Category), " Work");  // entries keep their spaces
}

// One counting pass gives what the navigation used to ask for one category at a time: the names
// of GetCategories in their order and the counts of CountInCategory, over categories that differ
// in ASCII case, in surrounding blanks, in non-ASCII case, and that are empty or blank.
TEST(Vault, CountCategoriesAgreesWithGetCategoriesAndCountInCategory)
{
    static const char* const Spellings[] = {"Work",         "work",         " WORK\t",     "Bank", "bank ", "",  " \n",
                                            "\xC3\xA4pfel", "\xC3\x84pfel", "W\xC3\x96RK", "Home", "home2", "Z", "z"};
    std::mt19937 random(7);
    TVault vault;
    for (int i = 0; i < 500; ++i) {
        vault.AddEntry(MakeEntry(std::to_string(i), "", "", "", Spellings[random() % std::size(Spellings)]));
    }
    for (int i = 0; i < 300; ++i) {  // enough categories to grow the table several times
        vault.AddEntry(MakeEntry("c" + std::to_string(i), "", "", "", "Category " + std::to_string(i % 150)));
    }
    std::vector<TSecretString> names;
    vault.GetCategories(names);
    std::vector<TCategoryCount> counted{{TSecretString("stale"), 9}};
    std::int32_t uncategorized = -1;
    vault.CountCategories(counted, uncategorized);
    ASSERT_EQ(counted.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(Text(counted[i].Name), Text(names[i])) << i;
        EXPECT_EQ(counted[i].Count, vault.CountInCategory(names[i])) << Text(names[i]);
    }
    EXPECT_EQ(uncategorized, vault.CountInCategory(""));
}

TEST(Vault, CloseWipesEntriesKeysAndSaltButKeepsFileNameAndIterations)
{
    TTempFolder folder;
    TVault vault;
    CreateTestVault(vault, folder.File("v.khw"), "pw");
    vault.AddEntry(MakeEntry("a"));
    ASSERT_TRUE(vault.IsOpen());
    ASSERT_EQ(vault.EncKey().size(), 32u);

    vault.Close();
    EXPECT_EQ(vault.Count(), 0);
    EXPECT_FALSE(vault.IsOpen());
    EXPECT_TRUE(vault.Salt().empty() && vault.EncKey().empty() && vault.MacKey().empty());
    EXPECT_EQ(vault.FileName(), folder.File("v.khw"));
    EXPECT_EQ(vault.Iterations(), TestIterations);
}

}  // namespace

namespace {

// The passwords of the entry's history, newest first, joined by "|", and their dates.
std::string HistoryPasswords(const TVaultEntry& entry)
{
    std::string result;
    for (const TPasswordHistoryItem& item : entry.History) {
        result += (result.empty() ? "" : "|") + Text(item.Password);
    }
    return result;
}

std::vector<double> HistoryDates(const TVaultEntry& entry)
{
    std::vector<double> dates;
    for (const TPasswordHistoryItem& item : entry.History) {
        dates.push_back(item.Until);
    }
    return dates;
}

TEST(VaultEntry, AssignCopiesHistoryAndOneTimeCode)
{
    TVaultEntry source;
    source.Password = "now";
    source.History = {{"before", 45001.5}, {"long ago, a password longer than a short text", 45000.25}};
    source.Otp = "otpauth://totp/Bank?secret=JBSWY3DPEHPK3PXP";

    TVaultEntry copy;
    copy.History = {{"stale", 1}, {"stale 2", 2}, {"stale 3", 3}};
    copy.Otp = "otpauth://totp/old?secret=AAAA";
    copy.Assign(source);
    EXPECT_EQ(HistoryPasswords(copy), "before|long ago, a password longer than a short text");
    EXPECT_EQ(HistoryDates(copy), (std::vector<double>{45001.5, 45000.25}));
    EXPECT_TRUE(copy.Otp == source.Otp);

    source.History.clear();
    source.Otp.clear();
    copy.Assign(source);
    EXPECT_TRUE(copy.History.empty());
    EXPECT_TRUE(copy.Otp.empty());
}

TEST(VaultEntry, WipeClearsHistoryAndOneTimeCode)
{
    TVaultEntry entry;
    entry.History = {{"old", 1}, {"older", 0.5}};
    entry.Otp = "otpauth://totp/x?secret=JBSWY3DPEHPK3PXP";
    entry.Modified = 3;
    entry.Wipe();
    EXPECT_TRUE(entry.History.empty());
    EXPECT_TRUE(entry.Otp.empty());
    EXPECT_EQ(entry.Modified, 3);
}

// The entry dialog's part of a save: the new values go into the entry, then the change is recorded
// with the save's time.
struct TSave {
    const char* Password;
    const char* Username;
    double When;
};

TEST(RecordPasswordChange, TableOfSaves)
{
    struct TCase {
        const char* name;
        const char* initialPassword;
        std::vector<TSave> saves;
        const char* expectedHistory;
        std::vector<double> expectedDates;
    };
    const TCase cases[] = {
        {"password changed", "one", {{"two", "u", 10}}, "one", {10}},
        {"other field changed", "one", {{"one", "someone else", 10}}, "", {}},
        {"changed twice, newest first", "one", {{"two", "u", 10}, {"three", "u", 20}}, "two|one", {20, 10}},
        {"changed, then only the username", "one", {{"two", "u", 10}, {"two", "v", 20}}, "one", {10}},
        {"back to an earlier password", "one", {{"two", "u", 10}, {"one", "u", 20}}, "two|one", {20, 10}},
        {"first password set: nothing earlier to keep", "", {{"first", "u", 10}}, "", {}},
        {"password cleared", "one", {{"", "u", 10}}, "one", {10}},
        {"only a letter's case changed", "secret", {{"Secret", "u", 10}}, "secret", {10}},
        {"eleven changes keep the newest ten",
         "p0",
         {{"p1", "u", 1},
          {"p2", "u", 2},
          {"p3", "u", 3},
          {"p4", "u", 4},
          {"p5", "u", 5},
          {"p6", "u", 6},
          {"p7", "u", 7},
          {"p8", "u", 8},
          {"p9", "u", 9},
          {"p10", "u", 10},
          {"p11", "u", 11}},
         "p10|p9|p8|p7|p6|p5|p4|p3|p2|p1",
         {11, 10, 9, 8, 7, 6, 5, 4, 3, 2}},
    };
    for (const TCase& c : cases) {
        TVaultEntry entry;
        entry.Password = c.initialPassword;
        entry.Username = "u";
        for (const TSave& save : c.saves) {
            const TSecretString previous = entry.Password;
            entry.Password = save.Password;
            entry.Username = save.Username;
            entry.Modified = save.When;
            RecordPasswordChange(entry, previous, save.When);
        }
        EXPECT_EQ(HistoryPasswords(entry), c.expectedHistory) << c.name;
        EXPECT_EQ(HistoryDates(entry), c.expectedDates) << c.name;
        EXPECT_LE(entry.History.size(), MaxPasswordHistory) << c.name;
    }
}

TEST(RecordPasswordChange, ReportsWhetherItRecorded)
{
    TVaultEntry entry;
    entry.Password = "new";
    EXPECT_TRUE(RecordPasswordChange(entry, "old", 1));
    EXPECT_FALSE(RecordPasswordChange(entry, "new", 2));
    EXPECT_FALSE(RecordPasswordChange(entry, "", 3));
    EXPECT_EQ(HistoryPasswords(entry), "old");
}

}  // namespace
