// The merge base's table finds every remembered id and nothing else, however the ids look.
#include "MergeBase.h"
#include "StoreTestSupport.h"

#include <map>
#include <random>

namespace {

std::array<std::uint8_t, EntryDigestLength> DigestFor(std::uint64_t n)
{
    std::array<std::uint8_t, EntryDigestLength> digest{};
    for (std::size_t i = 0; i < digest.size(); ++i) {
        digest[i] = static_cast<std::uint8_t>(n >> (8 * (i % 8))) ^ static_cast<std::uint8_t>(i);
    }
    return digest;
}

bool Holds(const TMergeBase& base, const TEntryKey& key, std::uint64_t n)
{
    const std::uint8_t* found = base.Find(key);
    const auto expected = DigestFor(n);
    return found != nullptr && std::equal(expected.begin(), expected.end(), found);
}

TEST(EntryKey, ParsesValidIdsOnlyAndSpellsThemBack)
{
    struct TCase {
        const char* Id;
        bool Valid;
    };
    const TCase cases[] = {
        {"0123456789abcdef0123456789abcdef", true},
        {"00000000000000000000000000000000", true},
        {"ffffffffffffffffffffffffffffffff", true},
        {"0123456789ABCDEF0123456789abcdef", false},   // upper case
        {"0123456789abcdef0123456789abcde", false},    // 31 digits
        {"0123456789abcdef0123456789abcdef0", false},  // 33 digits
        {"0123456789abcdef 123456789abcdef", false},
        {"0123456789abcdefg123456789abcdef", false},
        {"", false},
    };
    for (const TCase& item : cases) {
        SCOPED_TRACE(item.Id);
        TEntryKey key{7, 9};
        EXPECT_EQ(ParseEntryKey(item.Id, key), item.Valid);
        EXPECT_EQ(IsValidEntryId(item.Id), item.Valid);
        if (item.Valid) {
            EXPECT_EQ(EntryKeyText(key), item.Id);
        } else {
            EXPECT_EQ(key, (TEntryKey{7, 9})) << "a failed parse leaves the key alone";
        }
    }
    TEntryKey key;
    ASSERT_TRUE(ParseEntryKey("00000000000000010000000000000002", key));
    EXPECT_EQ(key, (TEntryKey{1, 2}));

    // Every byte value at the first, last and middle places of both halves: only 0-9 and a-f
    // make an id, and each digit lands in its own place.
    for (const std::size_t place : {0, 7, 15, 16, 24, 31}) {
        for (int byte = 0; byte < 256; ++byte) {
            std::string id(32, '5');
            id[place] = static_cast<char>(byte);
            const bool digit = (byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'f');
            TEntryKey parsed{7, 9};
            ASSERT_EQ(ParseEntryKey(id, parsed), digit) << place << ":" << byte;
            if (digit) {
                EXPECT_EQ(EntryKeyText(parsed), id) << place << ":" << byte;
            } else {
                EXPECT_EQ(parsed, (TEntryKey{7, 9}));
            }
        }
    }
}

// Random ids, ids that differ in one half only, ids that are zero or all ones, and the all-zero
// id beside them: each found with its own digest, through growth and replacement, and ids never
// put are not found.
TEST(MergeBase, FindsEveryIdPutAndNoOther)
{
    std::mt19937_64 random(12345);
    std::vector<TEntryKey> keys;
    for (int i = 0; i < 3000; ++i) {
        keys.push_back({random(), random()});
    }
    for (std::uint64_t i = 0; i < 500; ++i) {
        keys.push_back({42, i});              // the same first half
        keys.push_back({i << 40, 0xABCDEF});  // the same second half
    }
    keys.push_back({0, 0});
    keys.push_back({~std::uint64_t{0}, ~std::uint64_t{0}});

    for (const bool reserved : {false, true}) {
        SCOPED_TRACE(reserved ? "room reserved first" : "growing while filled");
        TMergeBase base;
        if (reserved) {
            base.Reserve(keys.size());
        }
        std::map<std::pair<std::uint64_t, std::uint64_t>, std::uint64_t> expected;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            base.Put(keys[i], DigestFor(i).data());
            expected[{keys[i].High, keys[i].Low}] = i;
        }
        // Every tenth id again, with a new digest: replaced, not added.
        for (std::size_t i = 0; i < keys.size(); i += 10) {
            base.Put(keys[i], DigestFor(i + 1000000).data());
            expected[{keys[i].High, keys[i].Low}] = i + 1000000;
        }
        ASSERT_EQ(base.Count(), expected.size());
        for (const auto& [key, n] : expected) {
            ASSERT_TRUE(Holds(base, TEntryKey{key.first, key.second}, n)) << key.first << " " << key.second;
        }
        for (std::size_t i = 0; i < base.Count(); ++i) {
            const TEntryKey& key = base.KeyAt(i);
            const auto digest = DigestFor(expected.at({key.High, key.Low}));
            EXPECT_TRUE(std::equal(digest.begin(), digest.end(), base.DigestAt(i)));
        }
        for (int i = 0; i < 2000; ++i) {
            const TEntryKey stranger{random(), random()};
            EXPECT_FALSE(base.Contains(stranger));
        }
        EXPECT_FALSE(base.Contains({42, 500}));
        EXPECT_FALSE(base.Contains({1, 0xABCDEF}));

        TMergeBase other;
        other.Swap(base);
        EXPECT_EQ(base.Count(), 0u);
        EXPECT_FALSE(base.Contains(keys.front()));
        EXPECT_TRUE(other.Contains(keys.front()));
        other.Clear();
        EXPECT_EQ(other.Count(), 0u);
        EXPECT_FALSE(other.Contains(keys.front()));
        other.Put(keys.back(), DigestFor(1).data());  // usable again after Clear
        EXPECT_TRUE(Holds(other, keys.back(), 1));
    }
}

// A base can take a whole list of keys and digests as they stand (opening a vault), and refuses a
// list with a repeated key, giving both back unchanged.
TEST(MergeBase, TakesAWholeListOfDifferentKeysOnly)
{
    std::mt19937_64 random(777);
    std::vector<TEntryKey> keys;
    TBytes digests;
    for (std::uint64_t i = 0; i < 5000; ++i) {
        keys.push_back({random(), random()});
        const auto digest = DigestFor(i);
        digests.insert(digests.end(), digest.begin(), digest.end());
    }
    std::vector<TEntryKey> repeated = keys;
    repeated.push_back(keys[1234]);
    TBytes repeatedDigests = digests;
    const auto extra = DigestFor(99);
    repeatedDigests.insert(repeatedDigests.end(), extra.begin(), extra.end());

    TMergeBase base;
    base.Put({1, 2}, DigestFor(7).data());
    EXPECT_FALSE(base.TakeAll(repeated, repeatedDigests));
    EXPECT_EQ(base.Count(), 0u);
    EXPECT_EQ(repeated.size(), 5001u);
    EXPECT_EQ(repeatedDigests.size(), 5001 * EntryDigestLength);

    const std::vector<TEntryKey> copy = keys;
    ASSERT_TRUE(base.TakeAll(keys, digests));
    ASSERT_EQ(base.Count(), copy.size());
    for (std::size_t i = 0; i < copy.size(); ++i) {
        ASSERT_TRUE(Holds(base, copy[i], i)) << i;
        ASSERT_TRUE(base.KeyAt(i) == copy[i]);
    }
    EXPECT_FALSE(base.Contains({1, 2}));
    base.Put({1, 2}, DigestFor(7).data());  // grows on from there
    EXPECT_TRUE(Holds(base, {1, 2}, 7));
    EXPECT_TRUE(Holds(base, copy.back(), copy.size() - 1));
}

}  // namespace
