// Import of another vault's entries: merging and replacing.
#include "StoreTestSupport.h"

namespace {

// An open vault (keys made up, no file) holding the given entries.
struct TOpenVault {
    // Members are destroyed in reverse order, so the vault goes first, while the folder that holds
    // its path still exists.
    TTempFolder Folder;
    TVault Vault;
    // The entries differ only in title and come out in the order given. Without arguments the
    // vault is open but empty, which the tests that add their own entries rely on.
    explicit TOpenVault(std::initializer_list<const char*> titles = {})
    {
        CreateTestVault(Vault, Folder.File("target.khw"), "pw");
        for (const char* title : titles) {
            Vault.AddEntry(MakeEntry(title, "user", "secret", "https://site.example"));
        }
    }
};

// Two entries are the same when title, username, password and url agree. Only the title is
// compared without regard to ASCII letter case; category and notes play no part.
TEST(ImportFrom, MergeSkipsExactlyTheSameEntries)
{
    TOpenVault target;
    target.Vault.AddEntry(MakeEntry("Mail", "me", "pw1", "https://mail.example", "Work", "notes"));

    TVault backup;
    // Differs from the target's entry in title case, category and notes, and is still the same
    // entry.
    backup.AddEntry(MakeEntry("MAIL", "me", "pw1", "https://mail.example", "Other", "other notes"));  // skipped
    backup.AddEntry(MakeEntry("Mail", "me", "pw2", "https://mail.example"));   // password differs
    backup.AddEntry(MakeEntry("Mail", "Me", "pw1", "https://mail.example"));   // username case
    backup.AddEntry(MakeEntry("Mail", "me", "pw1", "https://mail.example/"));  // url differs
    backup.AddEntry(MakeEntry("Mail ", "me", "pw1", "https://mail.example"));  // title length
    auto dated = MakeEntry("Dated", "x", "y", "z");
    dated->Modified = 45000.75;
    dated->Icon = "star";
    backup.AddEntry(std::move(dated));

    // Starting at -1 shows that the call sets both counters itself rather than adding to what the
    // caller passed in.
    std::int32_t added = -1;
    std::int32_t skipped = -1;
    target.Vault.ImportFrom(backup, false, added, skipped);
    // Of six backup entries one is skipped, so the target grows from 1 to 6 and "Dated", added
    // last, stands at index 5.
    EXPECT_EQ(added, 5);
    EXPECT_EQ(skipped, 1);
    EXPECT_EQ(Titles(target.Vault), "Mail|Mail|Mail|Mail|Mail |Dated");
    EXPECT_EQ(target.Vault.Entries(5).Modified, 45000.75);  // the backup's date is kept
    EXPECT_EQ(Text(target.Vault.Entries(5).Icon), "star");
    EXPECT_EQ(backup.Count(), 6);  // the source keeps its entries
}

// Case folding stops at ASCII. The two letters differ only in their second UTF-8 byte, 0x84
// against 0xA4. That is the same 0x20 gap as between ASCII cases, so folding by bit without a
// range check would wrongly join them.
TEST(ImportFrom, NonAsciiCaseMakesDifferentTitles)
{
    TOpenVault target;
    // A hex escape runs on as long as hex digits follow. The "r" ends it here; a letter from a to
    // f would be swallowed into the escape.
    target.Vault.AddEntry(MakeEntry("\xC3\x84rger", "u", "p", "w"));  // Ärger
    TVault backup;
    backup.AddEntry(MakeEntry("\xC3\xA4rger", "u", "p", "w"));  // ärger
    std::int32_t added = 0;
    std::int32_t skipped = 0;
    target.Vault.ImportFrom(backup, false, added, skipped);
    EXPECT_EQ(added, 1);
    EXPECT_EQ(skipped, 0);
}

TEST(ImportFrom, MergeOfABackupOfTheSameVaultAddsNothing)
{
    TOpenVault target({"a", "b", "c"});
    TVault backup;
    for (std::int32_t i = 0; i < target.Vault.Count(); ++i) {
        // AddEntry takes ownership of the entry it is given, so the backup needs objects of its
        // own instead of the target's.
        auto copy = std::make_unique<TVaultEntry>();
        copy->Assign(target.Vault.Entries(i));
        backup.AddEntry(std::move(copy));
    }
    std::int32_t added = 0;
    std::int32_t skipped = 0;
    target.Vault.ImportFrom(backup, false, added, skipped);
    EXPECT_EQ(added, 0);
    EXPECT_EQ(skipped, 3);

    // Source and target are one list here. Each entry finds itself and is skipped, so the list
    // does not grow while it is being read.
    target.Vault.ImportFrom(target.Vault, false, added, skipped);  // itself
    EXPECT_EQ(added, 0);
    EXPECT_EQ(skipped, 3);
    // Replacing must not drop the old entries before they have been copied, because they are also
    // the source. Clearing first would leave an empty vault and added at 0.
    target.Vault.ImportFrom(target.Vault, true, added, skipped);
    EXPECT_EQ(added, 3);
    EXPECT_EQ(Titles(target.Vault), "a|b|c");
}

// Entries added earlier in the same import count as present for the later ones: "Twice" is added,
// then "twice" matches it and is skipped.
TEST(ImportFrom, MergeSkipsADuplicateInsideTheBackup)
{
    TOpenVault target;
    TVault backup;
    backup.AddEntry(MakeEntry("Twice", "u", "p", "w"));
    backup.AddEntry(MakeEntry("twice", "u", "p", "w"));
    std::int32_t added = 0;
    std::int32_t skipped = 0;
    target.Vault.ImportFrom(backup, false, added, skipped);
    EXPECT_EQ(added, 1);
    EXPECT_EQ(skipped, 1);
}

TEST(ImportFrom, ReplaceAllCopiesEveryEntryInOrder)
{
    // Ten old entries against three new ones: a leftover from the longer list would show up in the
    // titles.
    TOpenVault target({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"});
    TVault backup;
    backup.AddEntry(MakeEntry("z", "u", "p", "w"));
    backup.AddEntry(MakeEntry("a", "u", "p", "w"));
    backup.AddEntry(MakeEntry("Z", "u", "p", "w"));  // the same as the first: copied all the same
    std::int32_t added = 0;
    // Replacing never skips, so the call has to write the 0 itself; the -1 would otherwise remain.
    std::int32_t skipped = -1;
    target.Vault.ImportFrom(backup, true, added, skipped);
    EXPECT_EQ(added, 3);
    EXPECT_EQ(skipped, 0);
    EXPECT_EQ(Titles(target.Vault), "z|a|Z");
}

// The counters go from -1 to 0 although the call throws, so they are reset before the check for an
// open vault. That check in turn comes before the replace drops entries.
TEST(ImportFrom, ClosedVaultRefusesBeforeTouchingAnything)
{
    TVault closed;
    // AddEntry works on a closed vault; only the import demands an open one.
    closed.AddEntry(MakeEntry("stays"));
    TVault backup;
    backup.AddEntry(MakeEntry("x"));
    std::int32_t added = -1;
    std::int32_t skipped = -1;
    EXPECT_EQ(MessageOf<EVaultError>([&] { closed.ImportFrom(backup, true, added, skipped); }), "No vault is open.");
    EXPECT_EQ(added, 0);
    EXPECT_EQ(skipped, 0);
    EXPECT_EQ(Titles(closed), "stays");
}

}  // namespace

namespace {

// Writes the items in stored order as password@date, joined by "|"; an empty history gives "". The
// date is cut to its whole part, so 2.9 would read as 2 and differences within a day do not show.
std::string HistoryOf(const TVaultEntry& entry)
{
    std::string result;
    for (const TPasswordHistoryItem& item : entry.History) {
        result +=
            (result.empty() ? "" : "|") + Text(item.Password) + "@" + std::to_string(static_cast<int>(item.Until));
    }
    return result;
}

TEST(ImportFrom, AddedEntriesCarryHistoryAndOtp)
{
    // Both modes build new entries from the source, so both have to carry these fields over.
    for (const bool replaceAll : {false, true}) {
        TOpenVault target;
        TVault backup;
        auto entry = MakeEntry("Bank", "anna", "now");
        entry->History = {{"before", 2}, {"long before", 1}};
        entry->Otp = "otpauth://totp/Bank?secret=JBFHX9CSUMMI2IFV";
        backup.AddEntry(std::move(entry));
        std::int32_t added = 0;
        std::int32_t skipped = 0;
        target.Vault.ImportFrom(backup, replaceAll, added, skipped);
        // Stops the test here if nothing was added, since the lines below read entry 0.
        ASSERT_EQ(added, 1);
        EXPECT_EQ(HistoryOf(target.Vault.Entries(0)), "before@2|long before@1");
        EXPECT_EQ(Text(target.Vault.Entries(0).Otp), "otpauth://totp/Bank?secret=JBFHX9CSUMMI2IFV");
    }
}

// A merge that finds an entry the same joins the two histories: the union by password and date,
// newest first, at most ten.
TEST(ImportFrom, MergeJoinsTheHistoriesOfTheSameEntry)
{
    // `own` is the history already in the target, `imported` the one in the backup, and `expected`
    // the joined result in the format of HistoryOf.
    struct TCase {
        const char* name;
        std::vector<TPasswordHistoryItem> own;
        std::vector<TPasswordHistoryItem> imported;
        const char* expected;
    };
    // Both ends are included, so items(20, 14) gives seven items, newest first.
    const auto items = [](int from, int to) {  // "p<n>"@n for n from `from` down to `to`
        std::vector<TPasswordHistoryItem> list;
        for (int n = from; n >= to; --n) {
            list.emplace_back("p" + std::to_string(n), n);
        }
        return list;
    };
    // In the last case 7 own and 9 imported items share p16, p15 and p14, which leaves a union of
    // 13. The newest ten are p20 to p11, and p10 to p8 fall away.
    const TCase cases[] = {
        {"same history", {{"a", 2}, {"b", 1}}, {{"a", 2}, {"b", 1}}, "a@2|b@1"},
        {"imported only", {}, {{"a", 2}}, "a@2"},
        {"own only", {{"a", 2}}, {}, "a@2"},
        {"interleaved by date", {{"c", 5}, {"a", 1}}, {{"d", 7}, {"b", 3}}, "d@7|c@5|b@3|a@1"},
        {"same password, other date: both", {{"a", 2}}, {{"a", 4}}, "a@4|a@2"},
        {"same date, other password: both, own first", {{"a", 2}}, {{"b", 2}}, "a@2|b@2"},
        {"union of more than ten keeps the newest ten", items(20, 14), items(16, 8),
         "p20@20|p19@19|p18@18|p17@17|p16@16|p15@15|p14@14|p13@13|p12@12|p11@11"},
    };
    for (const TCase& c : cases) {
        TOpenVault target;
        auto own = MakeEntry("Mail", "me", "current", "https://mail.example");
        own->History = c.own;
        target.Vault.AddEntry(std::move(own));
        TVault backup;
        // The title differs in case on purpose: the histories must join under the same rule by
        // which a merge recognises an entry.
        auto imported = MakeEntry("MAIL", "me", "current", "https://mail.example");
        imported->History = c.imported;
        backup.AddEntry(std::move(imported));

        std::int32_t added = -1;
        std::int32_t skipped = -1;
        target.Vault.ImportFrom(backup, false, added, skipped);
        EXPECT_EQ(added, 0) << c.name;
        // The entry counts as skipped even where its history grew, because the counter tells of
        // matched entries, not of unchanged ones.
        EXPECT_EQ(skipped, 1) << c.name;
        ASSERT_EQ(target.Vault.Count(), 1) << c.name;
        EXPECT_EQ(HistoryOf(target.Vault.Entries(0)), c.expected) << c.name;
    }
}

// Dates travel through the file with 15 significant digits: an item read back from a backup is the
// same as the one still in memory.
TEST(ImportFrom, MergeKnowsAnItemWhoseDateWentThroughABackup)
{
    TOpenVault target;
    auto own = MakeEntry("Mail", "me", "current");
    // The literal has 17 significant digits. Cut to 15 it becomes 46000.1234567890, a slightly
    // different double.
    own->History = {{"old", 46000.123456789012}};
    target.Vault.AddEntry(std::move(own));
    TVault backup;
    backup.LoadContentJson(target.Vault.ContentToJson());
    // Proves that the round trip really changed the date; with equal values the check below would
    // pass without testing anything.
    ASSERT_NE(backup.Entries(0).History[0].Until, 46000.123456789012);

    std::int32_t added = 0;
    std::int32_t skipped = 0;
    target.Vault.ImportFrom(backup, false, added, skipped);
    // An exact comparison of dates would see two items here, and the history would gain a near
    // copy with every merge of a backup.
    EXPECT_EQ(target.Vault.Entries(0).History.size(), 1u);
}

// An imported code fills a gap but does not overwrite: "NoCode" takes the imported value while
// "HasCode" keeps its own. Both count as skipped.
TEST(ImportFrom, MergeFillsAnEmptyOtpAndKeepsAnExistingOne)
{
    TOpenVault target;
    target.Vault.AddEntry(MakeEntry("NoCode", "u", "p"));
    auto withCode = MakeEntry("HasCode", "u", "p");
    withCode->Otp = "otpauth://totp/own?secret=AAAA";
    target.Vault.AddEntry(std::move(withCode));
    TVault backup;
    for (const char* title : {"NoCode", "HasCode"}) {
        auto entry = MakeEntry(title, "u", "p");
        entry->Otp = "otpauth://totp/imported?secret=BBBB";
        backup.AddEntry(std::move(entry));
    }
    std::int32_t added = 0;
    std::int32_t skipped = 0;
    target.Vault.ImportFrom(backup, false, added, skipped);
    EXPECT_EQ(skipped, 2);
    EXPECT_EQ(Text(target.Vault.Entries(0).Otp), "otpauth://totp/imported?secret=BBBB");
    EXPECT_EQ(Text(target.Vault.Entries(1).Otp), "otpauth://totp/own?secret=AAAA");
}

}  // namespace
