// TDuplicateIndex: finds entries that are "the same" in the sense of TVault::ContainsSame (title
// with ASCII letters folded, username, password and url byte for byte) in constant time per
// lookup, so that merging n entries into a vault of m takes time in proportion to n + m.
//
// Each entry is represented by a SHA-256 digest of a length-prefixed encoding of those four
// fields, the title folded to ASCII upper case. The digests are held in wiped memory: they are
// derived from passwords. Two different entries share a digest only by a SHA-256 collision.
#pragma once

#include "VaultStore.h"

#include <cstddef>
#include <vector>

// The digest that stands for the entry's title, username, password and url.
TSHA256Digest DuplicateKey(const TVaultEntry& entry) noexcept;

class TDuplicateIndex {
public:
    TDuplicateIndex() = default;
    // Indexes every entry of the vault.
    explicit TDuplicateIndex(const TVault& vault);
    ~TDuplicateIndex() { Clear(); }
    TDuplicateIndex(const TDuplicateIndex&) = delete;
    TDuplicateIndex& operator=(const TDuplicateIndex&) = delete;

    // Makes room for `count` digests in all, so that adding them does not grow the table again.
    void Reserve(std::size_t count);
    // Adds the entry with a position of the caller's (its place in a list, say); returns false
    // (and changes nothing) when the same entry is indexed already.
    bool Insert(const TVaultEntry& entry, std::int32_t position = -1);
    bool Contains(const TVaultEntry& entry) const;
    // Whether the same entry is indexed, and then the position it was inserted with.
    bool Find(const TVaultEntry& entry, std::int32_t& position) const;
    std::size_t Size() const noexcept { return count_; }
    // Wipes every digest and empties the index.
    void Clear() noexcept;

private:
    bool InsertKey(const TSHA256Digest& key, std::int32_t position);
    // The slot that holds `key`, or the empty slot where it belongs.
    std::size_t FindSlot(const TSHA256Digest& key, bool& found) const noexcept;
    void Rebuild(std::size_t capacity);

    TBytes digests_;                  // capacity * 32 bytes, one digest per slot
    std::vector<std::uint8_t> used_;  // 1 for a slot that holds a digest
    std::vector<std::int32_t> positions_;
    std::size_t count_ = 0;
};
