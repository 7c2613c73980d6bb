/*
 * Maps entries to caller-supplied positions through an open-addressing hash table held in three
 * parallel arrays that share a slot number. Inserting and finding both reduce the entry to a
 * digest, and FindSlot then probes for it. Probing ends only at a match or a free slot, so
 * InsertKey reserves room before it searches. Capacity stays a power of two because slot numbers
 * are wrapped with a bit mask.
 */
#include "DuplicateIndex.h"

#include "store/TextRules.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::size_t DigestSize = sizeof(TSHA256Digest);
constexpr std::size_t MinCapacity = 16;

// Writes the length as eight bytes, lowest first: 258 becomes 2, 1 and six zeros. Without the
// prefix, the neighbouring fields "ab", "c" and "a", "bc" would hash alike.
void AddLength(TSHA256Context& context, std::size_t length) noexcept
{
    std::uint8_t prefix[8];
    for (int i = 0; i < 8; ++i) {
        prefix[i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(length) >> (8 * i));
    }
    SHA256Update(context, prefix, sizeof prefix);
}

void AddField(TSHA256Context& context, std::string_view text) noexcept
{
    AddLength(context, text.size());
    SHA256Update(context, AsBytes(text).data(), static_cast<std::int64_t>(text.size()));
}

// The title goes in folded, a block at a time through a buffer that is wiped afterwards.
void AddFoldedField(TSHA256Context& context, std::string_view text) noexcept
{
    // Folding replaces bytes one for one, so the unfolded length also fits the folded text.
    AddLength(context, text.size());
    std::uint8_t block[64];
    for (std::size_t start = 0; start < text.size(); start += sizeof block) {
        const std::size_t length = std::min(sizeof block, text.size() - start);
        for (std::size_t i = 0; i < length; ++i) {
            block[i] = FoldAsciiUpper(text[start + i]);
        }
        SHA256Update(context, block, static_cast<std::int64_t>(length));
    }
    SecureZero(block, sizeof block);
}

std::size_t HomeSlot(const TSHA256Digest& key, std::size_t capacity) noexcept
{
    std::uint64_t value = 0;
    for (int i = 0; i < 8; ++i) {
        value = (value << 8) | key[static_cast<std::size_t>(i)];
    }
    // The mask equals a modulo only for a power of two; with capacity 16 it keeps the low four
    // bits of key[7].
    return static_cast<std::size_t>(value) & (capacity - 1);
}

}  // namespace

TSHA256Digest DuplicateKey(const TVaultEntry& entry) noexcept
{
    TSHA256Context context;
    SHA256Init(context);
    AddFoldedField(context, entry.Title);
    AddField(context, entry.Username);
    AddField(context, entry.Password);
    AddField(context, entry.Url);
    TSHA256Digest digest;
    SHA256Final(context, digest);
    return digest;
}

TDuplicateIndex::TDuplicateIndex(const TVault& vault)
{
    Reserve(static_cast<std::size_t>(vault.Count()));
    for (std::int32_t i = 0; i < vault.Count(); ++i) {
        // When the vault holds the same entry twice, the first position stays.
        Insert(vault.Entries(i), i);
    }
}

void TDuplicateIndex::Reserve(std::size_t count)
{
    std::size_t capacity = MinCapacity;
    // Nine entries need 32 slots, since 16 / 2 is below 9; eight still fit in 16.
    while (capacity / 2 < count) {  // at most half full
        capacity *= 2;
    }
    if (capacity > used_.size()) {
        Rebuild(capacity);
    }
}

bool TDuplicateIndex::Insert(const TVaultEntry& entry, std::int32_t position)
{
    TSHA256Digest key = DuplicateKey(entry);
    const bool added = InsertKey(key, position);
    SecureZero(key.data(), key.size());
    return added;
}

bool TDuplicateIndex::Contains(const TVaultEntry& entry) const
{
    std::int32_t position = 0;
    return Find(entry, position);
}

bool TDuplicateIndex::Find(const TVaultEntry& entry, std::int32_t& position) const
{
    // An index without slots must not reach FindSlot, which would read used_ out of range.
    if (count_ == 0) {
        return false;
    }
    TSHA256Digest key = DuplicateKey(entry);
    bool found = false;
    const std::size_t slot = FindSlot(key, found);
    SecureZero(key.data(), key.size());
    if (found) {
        // When nothing is found, the caller's position keeps its old value.
        position = positions_[slot];
    }
    return found;
}

void TDuplicateIndex::Clear() noexcept
{
    WipeBytes(digests_);
    used_.clear();
    positions_.clear();
    count_ = 0;
}

bool TDuplicateIndex::InsertKey(const TSHA256Digest& key, std::int32_t position)
{
    // Must come before FindSlot, because a rebuild moves digests and would make the slot number
    // stale.
    Reserve(count_ + 1);
    bool found = false;
    const std::size_t slot = FindSlot(key, found);
    if (found) {
        return false;
    }
    std::memcpy(digests_.data() + slot * DigestSize, key.data(), DigestSize);
    used_[slot] = 1;
    positions_[slot] = position;
    ++count_;
    return true;
}

std::size_t TDuplicateIndex::FindSlot(const TSHA256Digest& key, bool& found) const noexcept
{
    // Linear probing in a table that is never more than half full.
    const std::size_t capacity = used_.size();
    std::size_t slot = HomeSlot(key, capacity);
    while (used_[slot] != 0) {
        if (ConstantTimeEqual({digests_.data() + slot * DigestSize, DigestSize}, key)) {
            found = true;
            return slot;
        }
        // Wraps past the end: with capacity 16, slot 15 is followed by slot 0.
        slot = (slot + 1) & (capacity - 1);
    }
    found = false;
    return slot;
}

void TDuplicateIndex::Rebuild(std::size_t capacity)
{
    TBytes oldDigests;
    oldDigests.swap(digests_);
    std::vector<std::uint8_t> oldUsed;
    oldUsed.swap(used_);
    std::vector<std::int32_t> oldPositions;
    oldPositions.swap(positions_);

    digests_.assign(capacity * DigestSize, 0);
    used_.assign(capacity, 0);
    positions_.assign(capacity, -1);
    for (std::size_t i = 0; i < oldUsed.size(); ++i) {
        if (oldUsed[i] == 0) {
            continue;
        }
        TSHA256Digest key;
        std::memcpy(key.data(), oldDigests.data() + i * DigestSize, DigestSize);
        bool found = false;
        // Slots depend on capacity, so each digest is placed anew: a key[7] of 21 means home slot
        // 5 of 16, but 21 of 32. Stored digests are distinct, so this finds a free slot, and
        // count_ stays as it was.
        const std::size_t slot = FindSlot(key, found);
        std::memcpy(digests_.data() + slot * DigestSize, key.data(), DigestSize);
        used_[slot] = 1;
        positions_[slot] = oldPositions[i];
        SecureZero(key.data(), key.size());
    }
    WipeBytes(oldDigests);
}
