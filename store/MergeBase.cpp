/*
 * Turns 32-digit entry ids into pairs of 64-bit numbers and finds them again through a seeded hash
 * index with linear probing. The table gives each new id the next position, counted from 0.
 * TEntryIndex and TMergeBase look an id up there and use the position found as an index into an
 * array of their own, a list position or a 16-byte digest. Those arrays must therefore grow in
 * step with the table, which is why room is made before an id is inserted.
 */
#include "MergeBase.h"

#include <algorithm>
#include <cstring>
#include <utility>

#if (defined(__SSE2__) || defined(_M_X64)) && defined(__GNUC__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#include <emmintrin.h>
#define KH_KEY_SSE2 1
#endif

namespace {

// The final mix of SplitMix64.
std::uint64_t Mix(std::uint64_t value) noexcept
{
    // Each of the three steps can be undone, so two different values never mix to the same result.
    value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9u;
    value = (value ^ (value >> 27)) * 0x94D049BB133111EBu;
    return value ^ (value >> 31);
}

}  // namespace

// Uppercase digits are refused. The key is written only after all 32 characters have passed, so a
// failed parse leaves it as it was.
bool ParseEntryKey(std::string_view id, TEntryKey& key) noexcept
{
    if (id.size() != 32) {
        return false;
    }
#if defined(KH_KEY_SSE2)
    // Sixteen digits at a time: each byte checked and turned into its value, then the pairs of
    // values joined into bytes, which read big-endian give the two numbers.
    const __m128i zero = _mm_set1_epi8('0');
    const __m128i letterA = _mm_set1_epi8('a');
    const __m128i nine = _mm_set1_epi8(9);
    const __m128i five = _mm_set1_epi8(5);
    const __m128i ten = _mm_set1_epi8(10);
    const __m128i lowByte = _mm_set1_epi16(0x00FF);
    __m128i joined[2];
    int valid = 0xFFFF;
    for (int half = 0; half < 2; ++half) {
        const __m128i text = _mm_loadu_si128(reinterpret_cast<const __m128i*>(id.data() + 16 * half));
        const __m128i decimal = _mm_sub_epi8(text, zero);    // below 10 for '0' to '9' (unsigned)
        const __m128i letter = _mm_sub_epi8(text, letterA);  // below 6 for 'a' to 'f'
        // SSE2 has no unsigned byte comparison, so min(x, 9) == x stands for x <= 9. A character
        // below '0' wraps round in the subtraction: '/' becomes 255 and fails.
        const __m128i isDecimal = _mm_cmpeq_epi8(_mm_min_epu8(decimal, nine), decimal);
        const __m128i isLetter = _mm_cmpeq_epi8(_mm_min_epu8(letter, five), letter);
        valid &= _mm_movemask_epi8(_mm_or_si128(isDecimal, isLetter));
        // For 'c', letter is 2 and the value 12. A character of neither kind gets a meaningless
        // value here, which the check of valid discards.
        const __m128i values =
            _mm_or_si128(_mm_and_si128(isDecimal, decimal), _mm_andnot_si128(isDecimal, _mm_add_epi8(letter, ten)));
        // In each 16-bit lane the first digit is the low byte: first * 16 + second.
        joined[half] = _mm_or_si128(_mm_slli_epi16(_mm_and_si128(values, lowByte), 4), _mm_srli_epi16(values, 8));
    }
    if (valid != 0xFFFF) {
        return false;
    }
    // Valid digits leave at most 0xFF in a 16-bit lane, so the saturating pack changes no value.
    const __m128i bytes = _mm_packus_epi16(joined[0], joined[1]);
    std::uint64_t words[2];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(words), bytes);
    key.High = __builtin_bswap64(words[0]);
    key.Low = __builtin_bswap64(words[1]);
    return true;
#else
    // Without a branch per digit: every digit's value is taken as if it were valid, and one flag
    // gathers whether all of them were.
    std::uint64_t words[2] = {0, 0};
    bool valid = true;
    for (std::size_t i = 0; i < 32; ++i) {
        const auto c = static_cast<std::uint8_t>(id[i]);
        const bool decimal = std::uint8_t(c - '0') < 10;
        const bool letter = std::uint8_t(c - 'a') < 6;
        valid &= decimal | letter;
        const std::uint64_t digit = (c & 0xF) + (letter ? 9 : 0);  // 'a' is 0x61: 1 + 9
        // The first 16 digits fill words[0] and the rest words[1]; each shift moves the earlier
        // digits up, so the first ends in the top four bits.
        words[i / 16] = (words[i / 16] << 4) | digit;
    }
    if (!valid) {
        return false;
    }
    key.High = words[0];
    key.Low = words[1];
    return true;
#endif
}

std::string EntryKeyText(const TEntryKey& key)
{
    static constexpr char Digits[] = "0123456789abcdef";
    std::string text(32, '0');
    // Works from the lowest digit to the left: a High of 0x1F puts 'f' at text[15] and '1' at
    // text[14].
    for (int i = 0; i < 16; ++i) {
        text[std::size_t(15 - i)] = Digits[(key.High >> (4 * i)) & 0xF];
        text[std::size_t(31 - i)] = Digits[(key.Low >> (4 * i)) & 0xF];
    }
    return text;
}

void TEntryKeyTable::Clear() noexcept
{
    // The seed stays. With no slots left, Find answers NotFound at once and the next Insert builds
    // a new index.
    keys_.clear();
    slots_.clear();
}

void TEntryKeyTable::Swap(TEntryKeyTable& other) noexcept
{
    keys_.swap(other.keys_);
    slots_.swap(other.slots_);
    // The seed must travel with the slots, because every id's place in them was computed from it.
    std::swap(seed_, other.seed_);
}

// The mask works only for a power-of-two length above zero, so callers make sure that the index
// exists first.
std::size_t TEntryKeyTable::SlotOf(const TEntryKey& key) const noexcept
{
    // Both halves pass through the mix, the second after the first: no choice of ids makes the
    // halves cancel, whatever the seed.
    return Mix(Mix(key.High ^ seed_) ^ key.Low) & (slots_.size() - 1);
}

bool TEntryKeyTable::TakeAll(std::vector<TEntryKey>& keys)
{
    Clear();
    Rehash(keys.size());  // while still empty: the seed, and an index with room for every key
    // Swapped in only after the index is allocated: if that throws, the caller still has its keys.
    keys_.swap(keys);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = 0; i < keys_.size(); ++i) {
        std::size_t slot = SlotOf(keys_[i]);
        for (; slots_[slot] != 0; slot = (slot + 1) & mask) {
            if (keys_[slots_[slot] - 1] == keys_[i]) {
                // The keys go back before Clear, which would otherwise erase them.
                keys_.swap(keys);
                Clear();
                return false;
            }
        }
        slots_[slot] = std::uint32_t(i + 1);
    }
    return true;
}

void TEntryKeyTable::Rehash(std::size_t count)
{
    std::size_t capacity = 16;
    // For 100 ids the need is 150, so the capacity goes from 16 up to 256. Free slots always
    // remain, and they are what ends a probe.
    while (capacity < count + count / 2) {  // at most two thirds full
        capacity *= 2;
    }
    if (seed_ == 0) {
        RandomFill(reinterpret_cast<std::uint8_t*>(&seed_), sizeof seed_);
    }
    slots_.assign(capacity, 0);
    for (std::size_t i = 0; i < keys_.size(); ++i) {
        std::size_t slot = SlotOf(keys_[i]);
        // No comparison of keys is needed, since those in keys_ already differ.
        while (slots_[slot] != 0) {
            slot = (slot + 1) & (capacity - 1);
        }
        slots_[slot] = std::uint32_t(i + 1);
    }
}

void TEntryKeyTable::Reserve(std::size_t count)
{
    if (count > keys_.size()) {
        keys_.reserve(count);
    }
    // The index already fits the ids held, so a count that passes this test is larger than theirs
    // and Rehash never shrinks it.
    if (count + count / 2 > slots_.size()) {
        Rehash(count);
    }
}

std::size_t TEntryKeyTable::Find(const TEntryKey& key) const noexcept
{
    if (slots_.empty()) {
        return NotFound;
    }
    const std::size_t mask = slots_.size() - 1;
    // Ids are never removed singly, so the first free slot on the path proves the key absent.
    for (std::size_t slot = SlotOf(key); slots_[slot] != 0; slot = (slot + 1) & mask) {
        const std::size_t index = slots_[slot] - 1;
        if (keys_[index] == key) {
            return index;
        }
    }
    return NotFound;
}

std::pair<std::size_t, bool> TEntryKeyTable::Insert(const TEntryKey& key)
{
    // Growing comes before the slot is computed, as it moves every id. An empty table reserves 16
    // ids, which gives 32 slots; the 22nd id needs 33 and makes it grow again.
    if (keys_.size() + 1 + (keys_.size() + 1) / 2 > slots_.size()) {
        Reserve(std::max<std::size_t>(16, keys_.size() * 2));
    }
    const std::size_t mask = slots_.size() - 1;
    std::size_t slot = SlotOf(key);
    for (; slots_[slot] != 0; slot = (slot + 1) & mask) {
        const std::size_t index = slots_[slot] - 1;
        if (keys_[index] == key) {
            return {index, false};
        }
    }
    // Appended before the slot is marked: if this throws, no slot names a position that does not
    // exist.
    keys_.push_back(key);
    slots_[slot] = std::uint32_t(keys_.size());
    return {keys_.size() - 1, true};
}

bool TEntryIndex::Insert(const TEntryKey& key, std::size_t position)
{
    // Room is made first, so that the push_back below cannot throw and leave an id in the table
    // without its position.
    if (positions_.size() == positions_.capacity()) {
        positions_.reserve(std::max<std::size_t>(16, positions_.capacity() * 2));
    }
    if (!table_.Insert(key).second) {
        return false;
    }
    positions_.push_back(position);
    return true;
}

std::size_t TEntryIndex::Find(const TEntryKey& key) const noexcept
{
    const std::size_t index = table_.Find(key);
    return index == TEntryKeyTable::NotFound ? index : positions_[index];
}

void TMergeBase::Clear() noexcept
{
    WipeBytes(digests_);
    table_.Clear();
}

void TMergeBase::Swap(TMergeBase& other) noexcept
{
    table_.Swap(other.table_);
    digests_.swap(other.digests_);
}

void TMergeBase::Reserve(std::size_t count)
{
    table_.Reserve(count);
    digests_.reserve(count * EntryDigestLength);
}

void TMergeBase::Put(const TEntryKey& key, const std::uint8_t* digest)
{
    if (digests_.size() == digests_.capacity()) {
        // Grows by doubling; the old block is wiped as it is released.
        digests_.reserve(std::max<std::size_t>(16 * EntryDigestLength, digests_.capacity() * 2));
    }
    // A new id's index equals the number of digests held so far, so its digest belongs at the end
    // of the block.
    const auto [index, added] = table_.Insert(key);
    if (added) {
        digests_.insert(digests_.end(), digest, digest + EntryDigestLength);  // within the room: cannot fail
    } else {
        // A known id keeps its place in the order; index 3 overwrites bytes 48 to 63.
        std::memcpy(digests_.data() + index * EntryDigestLength, digest, EntryDigestLength);
    }
}

const std::uint8_t* TMergeBase::Find(const TEntryKey& key) const noexcept
{
    const std::size_t index = table_.Find(key);
    return index == TEntryKeyTable::NotFound ? nullptr : DigestAt(index);
}

bool TMergeBase::TakeAll(std::vector<TEntryKey>& keys, TBytes& digests)
{
    Clear();
    // When the keys contain a duplicate, the digests have not been touched yet and stay with the
    // caller.
    if (!table_.TakeAll(keys)) {
        return false;
    }
    digests_.swap(digests);
    return true;
}

void TMergeBase::TakeTable(TEntryKeyTable& table, TBytes& digests) noexcept
{
    Clear();
    // The ids come from a table and so already differ; the index moves along with them and nothing
    // is hashed again.
    table_.Swap(table);
    digests_.swap(digests);
}

void TMergeBase::ReplaceDigests(TBytes& digests) noexcept
{
    // The ids and their index stay as they are, so digest i must belong to KeyAt(i).
    digests_.swap(digests);
}
