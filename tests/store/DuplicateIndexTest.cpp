// The duplicate index gives the answers of ContainsSame, whatever the number of entries.
#include "DuplicateIndex.h"
#include "StoreTestSupport.h"

namespace {

// Entries to compare with each other: every pair must get the same answer from the index as from
// ContainsSame. Some differ only where a careless encoding would join fields together.
std::vector<std::unique_ptr<TVaultEntry>> Variants()
{
    std::vector<std::unique_ptr<TVaultEntry>> list;
    list.push_back(MakeEntry("Mail", "me", "pw", "https://mail.example", "Work", "notes"));
    list.push_back(MakeEntry("MAIL", "me", "pw", "https://mail.example"));  // title case: the same
    list.push_back(MakeEntry("mail", "me", "pw", "https://mail.example", "Other"));
    list.push_back(MakeEntry("Mail", "Me", "pw", "https://mail.example"));   // username case
    list.push_back(MakeEntry("Mail", "me", "PW", "https://mail.example"));   // password case
    list.push_back(MakeEntry("Mail", "me", "pw", "HTTPS://mail.example"));   // url case
    list.push_back(MakeEntry("Mail ", "me", "pw", "https://mail.example"));  // title length
    list.push_back(MakeEntry("Mai", "lme", "pw", "https://mail.example"));   // the same bytes, split elsewhere
    list.push_back(MakeEntry("Mailme", "", "pw", "https://mail.example"));
    list.push_back(MakeEntry("", "", "", ""));
    list.push_back(MakeEntry("", "", "", "", "Category only"));
    list.push_back(MakeEntry("\xC3\x84rger", "u", "p", "w"));         // Ärger
    list.push_back(MakeEntry("\xC3\xA4rger", "u", "p", "w"));         // ärger: non-ASCII case differs
    list.push_back(MakeEntry(std::string(200, 'x'), "u", "p", "w"));  // a title longer than one fold block
    list.push_back(MakeEntry(std::string(200, 'X'), "u", "p", "w"));
    list.push_back(MakeEntry(std::string(199, 'X') + "y", "u", "p", "w"));
    return list;
}

TEST(DuplicateIndex, AgreesWithContainsSameOnEveryPair)
{
    const auto variants = Variants();
    for (std::size_t i = 0; i < variants.size(); ++i) {
        TVault vault;
        auto copy = std::make_unique<TVaultEntry>();
        copy->Assign(*variants[i]);
        vault.AddEntry(std::move(copy));
        const TDuplicateIndex index(vault);
        for (std::size_t j = 0; j < variants.size(); ++j) {
            EXPECT_EQ(index.Contains(*variants[j]), vault.ContainsSame(*variants[j])) << i << " / " << j;
        }
    }
}

TEST(DuplicateIndex, InsertReportsWhatWasThereAndGrowsWithoutLosingAnything)
{
    TDuplicateIndex index;
    EXPECT_FALSE(index.Contains(*MakeEntry("x")));
    constexpr int Count = 5000;  // many times the first table size
    for (int i = 0; i < Count; ++i) {
        ASSERT_TRUE(index.Insert(*MakeEntry("Entry " + std::to_string(i), "u", "p")));
    }
    EXPECT_EQ(index.Size(), static_cast<std::size_t>(Count));
    for (int i = 0; i < Count; ++i) {
        ASSERT_FALSE(index.Insert(*MakeEntry("ENTRY " + std::to_string(i), "u", "p")));
    }
    EXPECT_FALSE(index.Contains(*MakeEntry("Entry " + std::to_string(Count), "u", "p")));
    EXPECT_EQ(index.Size(), static_cast<std::size_t>(Count));

    index.Clear();
    EXPECT_EQ(index.Size(), 0u);
    EXPECT_FALSE(index.Contains(*MakeEntry("Entry 1", "u", "p")));
    EXPECT_TRUE(index.Insert(*MakeEntry("Entry 1", "u", "p")));
}

}  // namespace
