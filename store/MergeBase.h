// TMergeBase: the common version of a three-way merge, that is the file as the vault last read or
// wrote it, kept as each entry id with a keyed digest of that entry's content then.
//
// A flat table: the ids as 16 binary bytes in one array, the digests in one block of wiped memory
// beside it (they are derived from passwords), and an open-addressing index of 32-bit positions.
// Remembering 100 000 entries takes three allocations in all, where a map of id texts took two
// for each entry. The merge finds its entries by id through the same kind of table (TEntryIndex).
#pragma once

#include "VaultCrypto.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The length of a keyed digest of an entry's content: the first 128 bits of a keyed SHA-256.
// Two different contents of one vault share a digest with a probability far below that of a
// disk error, and without the key no one can make them do so or test a guess against one.
inline constexpr std::size_t EntryDigestLength = 16;

// An entry id's 32 hexadecimal digits as the two numbers they spell.
struct TEntryKey {
    std::uint64_t High = 0;
    std::uint64_t Low = 0;

    bool operator==(const TEntryKey&) const noexcept = default;
};

// False (the key unchanged) when the text is no valid id (see IsValidEntryId).
bool ParseEntryKey(std::string_view id, TEntryKey& key) noexcept;
// The id's text: 32 lowercase hexadecimal digits.
std::string EntryKeyText(const TEntryKey& key);

// Entry ids in the order they were added, found through an open-addressing index of 32-bit
// positions.
class TEntryKeyTable {
public:
    static constexpr std::size_t NotFound = ~std::size_t{0};

    void Clear() noexcept;
    // Makes room for `count` ids in all, so that adding them does not grow the table again.
    void Reserve(std::size_t count);
    // The key's position, or NotFound.
    std::size_t Find(const TEntryKey& key) const noexcept;
    // Adds the key unless it is there already; returns its position and whether it was added.
    std::pair<std::size_t, bool> Insert(const TEntryKey& key);

    // Empties the table and takes `keys` (their block itself, no copy) as its ids in that order,
    // when they are all different; else stays empty, gives the keys back and returns false.
    bool TakeAll(std::vector<TEntryKey>& keys);

    std::size_t Count() const noexcept { return keys_.size(); }
    const TEntryKey& KeyAt(std::size_t index) const noexcept { return keys_[index]; }
    void Swap(TEntryKeyTable& other) noexcept;

private:
    std::size_t SlotOf(const TEntryKey& key) const noexcept;
    // Builds the index anew with room for `count` ids.
    void Rehash(std::size_t count);

    std::vector<TEntryKey> keys_;
    std::vector<std::uint32_t> slots_;  // position in keys_ + 1; 0: free. A power of two long.
    std::uint64_t seed_ = 0;            // random: ids a writer chose with care do not pile up
};

// Positions by entry id, for the merge's lists of entries.
class TEntryIndex {
public:
    void Reserve(std::size_t count)
    {
        table_.Reserve(count);
        positions_.reserve(count);
    }
    // Adds the id with its position; false (nothing added) when the id is there already.
    bool Insert(const TEntryKey& key, std::size_t position);
    // The id's position, or TEntryKeyTable::NotFound.
    std::size_t Find(const TEntryKey& key) const noexcept;
    bool Contains(const TEntryKey& key) const noexcept { return Find(key) != TEntryKeyTable::NotFound; }

private:
    TEntryKeyTable table_;
    std::vector<std::size_t> positions_;
};

class TMergeBase {
public:
    TMergeBase() = default;
    ~TMergeBase() { Clear(); }
    TMergeBase(const TMergeBase&) = delete;
    TMergeBase& operator=(const TMergeBase&) = delete;

    // Wipes the digests and forgets every id.
    void Clear() noexcept;
    // Makes room for `count` ids in all, so that adding them does not grow the table again.
    void Reserve(std::size_t count);
    // Remembers the digest (EntryDigestLength bytes) for the id, replacing the one it had.
    void Put(const TEntryKey& key, const std::uint8_t* digest);
    // The id's digest, or nullptr when the id is not remembered.
    const std::uint8_t* Find(const TEntryKey& key) const noexcept;
    bool Contains(const TEntryKey& key) const noexcept { return Find(key) != nullptr; }

    // The remembered ids and their digests, in the order they were first put.
    std::size_t Count() const noexcept { return table_.Count(); }
    const TEntryKey& KeyAt(std::size_t index) const noexcept { return table_.KeyAt(index); }
    const std::uint8_t* DigestAt(std::size_t index) const noexcept
    {
        return digests_.data() + index * EntryDigestLength;
    }

    void Swap(TMergeBase& other) noexcept;
    // Empties the base and takes keys[i] with digest i of `digests` (EntryDigestLength bytes
    // each), both blocks themselves rather than copies, when the keys are all different; else
    // stays empty, gives both back and returns false.
    bool TakeAll(std::vector<TEntryKey>& keys, TBytes& digests);
    // Empties the base and takes the table's ids with digest i of `digests` for the table's id i,
    // both blocks themselves: for ids already indexed.
    void TakeTable(TEntryKeyTable& table, TBytes& digests) noexcept;
    // Takes a new digest for every id at once: Count() digests in the order of KeyAt, moved in
    // (the block given back holds the old ones, to be wiped as it is released).
    void ReplaceDigests(TBytes& digests) noexcept;

private:
    TEntryKeyTable table_;
    TBytes digests_;  // Count() digests, one after the other
};
