#include "VaultStore.h"

#include "store/TextRules.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

TVault::~TVault()
{
    Close();
}

std::int32_t TVault::Count() const noexcept
{
    return static_cast<std::int32_t>(entries_.size());
}

TVaultEntry& TVault::Entries(std::int32_t index)
{
    return *entries_.at(static_cast<std::size_t>(index));
}

const TVaultEntry& TVault::Entries(std::int32_t index) const
{
    return *entries_.at(static_cast<std::size_t>(index));
}

std::int32_t TVault::AddEntry(std::unique_ptr<TVaultEntry> entry)
{
    if (!IsValidEntryId(entry->Id)) {
        entry->Id = NewEntryId();
    }
    entries_.push_back(std::move(entry));
    return Count() - 1;
}

void TVault::DeleteEntry(const TVaultEntry* entry)
{
    const auto found =
        std::find_if(entries_.begin(), entries_.end(), [entry](const auto& owned) { return owned.get() == entry; });
    if (found == entries_.end()) {
        return;
    }
    if (!(*found)->Id.empty()) {
        RecordDeletion((*found)->Id);
    }
    (*found)->Wipe();
    entries_.erase(found);
}

namespace {

// A title's place in the sort: its first sixteen folded bytes as two numbers (zeros after the
// end of a shorter title), where its folded bytes after those start, its length and its position.
struct TTitleKey {
    std::uint64_t First;
    std::uint64_t Second;
    std::size_t Start;
    std::uint32_t Length;
    std::uint32_t Position;
};

// Secure memory for `count` keys (they hold the titles' first bytes), wiped and released at the end.
class TTitleKeys {
public:
    explicit TTitleKeys(std::size_t count)
        : bytes_(count * sizeof(TTitleKey)), keys_(static_cast<TTitleKey*>(SecureAllocate(bytes_))), count_(count)
    {
        for (std::size_t i = 0; i < count; ++i) {
            new (keys_ + i) TTitleKey{};
        }
    }
    ~TTitleKeys() { SecureRelease(keys_, bytes_); }
    TTitleKeys(const TTitleKeys&) = delete;
    TTitleKeys& operator=(const TTitleKeys&) = delete;

    TTitleKey* begin() noexcept { return keys_; }
    TTitleKey* end() noexcept { return keys_ + count_; }
    TTitleKey& operator[](std::size_t i) noexcept { return keys_[i]; }

private:
    std::size_t bytes_;
    TTitleKey* keys_;
    std::size_t count_;
};

// Eight bytes as a big-endian number with the ASCII letters a-z folded to upper case, all eight
// at once: a byte below 0x80 whose low seven bits lie in 'a' to 'z' loses 0x20.
std::uint64_t FoldedBigEndian(const std::uint8_t* bytes) noexcept
{
    std::uint64_t x = 0;
    std::memcpy(&x, bytes, sizeof x);
    if constexpr (std::endian::native == std::endian::little) {
        x = __builtin_bswap64(x);
    }
    constexpr std::uint64_t Ones = 0x0101010101010101u;
    const std::uint64_t low7 = x & (0x7F * Ones);
    const std::uint64_t atLeastA = low7 + (0x80 - 'a') * Ones;   // high bit: low7 >= 'a'
    const std::uint64_t pastZ = low7 + (0x80 - 'z' - 1) * Ones;  // high bit: low7 > 'z'
    const std::uint64_t lower = atLeastA & ~pastZ & ~x & (0x80 * Ones);
    return x - (lower >> 2);
}

}  // namespace

void TVault::SortByTitle()
{
    // A vault in title order with a few entries added at the end (as after adding or importing a
    // few) takes each of those to its place by a binary search: no title needs folding again.
    constexpr std::size_t FewAdded = 16;
    const auto before = [](const std::unique_ptr<TVaultEntry>& a, const std::unique_ptr<TVaultEntry>& b) {
        return TitleBefore(a->Title, b->Title);
    };
    std::size_t ordered = entries_.empty() ? 0 : 1;
    while (ordered < entries_.size() && !before(entries_[ordered], entries_[ordered - 1])) {
        ++ordered;
    }
    if (entries_.size() - ordered <= FewAdded) {
        // After every equal title: equal titles stay in vault order, as the stable sort keeps them.
        for (std::size_t i = ordered; i < entries_.size(); ++i) {
            const auto end = entries_.begin() + std::ptrdiff_t(i);
            const auto place = std::upper_bound(entries_.begin(), end, entries_[i], before);
            std::rotate(place, end, end + 1);
        }
        return;
    }
    SortAllByTitle();
}

void TVault::SortAllByTitle()
{
    // Every title is folded once and the sort compares folded bytes: the order of
    // CompareAsciiNoCase, with equal titles kept in vault order as a stable sort keeps them. The
    // first sixteen folded bytes of each title, as two numbers, decide most comparisons; the
    // rest of a title is looked at only when those tie.
    const std::size_t count = entries_.size();
    if (count < 2) {
        return;
    }
    // Entries and their titles lie in separate blocks in no memory order: the walk asks for the
    // entry a few places ahead, and for the title of a nearer one, before they are needed.
    constexpr std::size_t EntryAhead = 16;
    constexpr std::size_t TitleAhead = 8;
    constexpr std::size_t PrefixLength = 16;
    TBytes tails;  // the folded bytes after each title's first sixteen
    tails.reserve(count * PrefixLength);
    TTitleKeys keys(count);
    std::uint8_t prefix[PrefixLength] = {};  // a title's first bytes, zeros after a short one
    for (std::size_t i = 0; i < count; ++i) {
        if (i + EntryAhead < count) {
            __builtin_prefetch(entries_[i + EntryAhead].get());
        }
        if (i + TitleAhead < count) {
            __builtin_prefetch(entries_[i + TitleAhead]->Title.data());
        }
        const std::string_view title = entries_[i]->Title;
        const std::size_t head = std::min(title.size(), PrefixLength);
        std::memcpy(prefix, title.data(), head);
        keys[i] = TTitleKey{FoldedBigEndian(prefix), FoldedBigEndian(prefix + 8), tails.size(),
                            static_cast<std::uint32_t>(title.size()), static_cast<std::uint32_t>(i)};
        std::memset(prefix, 0, head);
        const std::size_t tailStart = tails.size();
        tails.insert(tails.end(), title.begin() + std::ptrdiff_t(head), title.end());
        for (std::size_t k = tailStart; k < tails.size(); ++k) {
            tails[k] = FoldAsciiUpper(char(tails[k]));
        }
    }
    SecureZero(prefix, sizeof prefix);
    std::sort(keys.begin(), keys.end(), [&tails](const TTitleKey& a, const TTitleKey& b) {
        // Prefixes that differ decide: the zeros after a short title can only tie with real zero
        // bytes, and a tie is settled below.
        if (a.First != b.First) {
            return a.First < b.First;
        }
        if (a.Second != b.Second) {
            return a.Second < b.Second;
        }
        const std::uint32_t common = std::min(a.Length, b.Length);
        if (common > PrefixLength) {
            const int byBytes = std::memcmp(tails.data() + a.Start, tails.data() + b.Start, common - PrefixLength);
            if (byBytes != 0) {
                return byBytes < 0;
            }
        }
        if (a.Length != b.Length) {
            return a.Length < b.Length;  // a prefix sorts first
        }
        return a.Position < b.Position;
    });
    std::vector<std::unique_ptr<TVaultEntry>> sorted;
    sorted.reserve(count);
    for (const TTitleKey& key : keys) {
        sorted.push_back(std::move(entries_[key.Position]));
    }
    entries_.swap(sorted);
}

void TVault::GetCategories(std::vector<TSecretString>& list) const
{
    for (TSecretString& old : list) {
        WipeString(old);
    }
    list.clear();
    for (const auto& entry : entries_) {
        const std::string_view category = TrimControlAndSpace(entry->Category);
        if (category.empty()) {
            continue;
        }
        const auto place =
            std::lower_bound(list.begin(), list.end(), category,
                             [](const TSecretString& a, std::string_view b) { return CompareAsciiNoCase(a, b) < 0; });
        if (place != list.end() && CompareAsciiNoCase(*place, category) == 0) {
            continue;  // the first spelling in vault order stays
        }
        list.emplace(place, category);
    }
}

void TVault::CountCategories(std::vector<TCategoryCount>& list, std::int32_t& uncategorized) const
{
    for (TCategoryCount& old : list) {
        WipeString(old.Name);
    }
    list.clear();
    uncategorized = 0;
    // Each distinct category (told apart without regard to ASCII case) once, found by a hash of
    // its folded bytes in an open-addressing table of positions; the names stay in the entries
    // until the end, and the hashes, taken from them, lie in wiped memory.
    struct TSeen {
        std::string_view Name;
        std::int32_t Count;
    };
    std::vector<TSeen> seen;
    std::vector<std::uint64_t, TZeroingAllocator<std::uint64_t>> hashes;
    std::vector<std::uint32_t> table(64, 0);  // position + 1 in `seen`; 0: free
    const auto hashOf = [](std::string_view name) noexcept {
        std::uint64_t hash = 14695981039346656037u;  // FNV-1a
        for (const char c : name) {
            hash = (hash ^ FoldAsciiUpper(c)) * 1099511628211u;
        }
        return hash;
    };
    // The entries lie apart in memory: each is asked for a few places ahead, and its category's
    // text (inside the entry when short) a little later.
    constexpr std::size_t EntryAhead = 8;
    constexpr std::size_t TextAhead = 4;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (i + EntryAhead < entries_.size()) {
            __builtin_prefetch(&entries_[i + EntryAhead]->Category);
        }
        if (i + TextAhead < entries_.size()) {
            __builtin_prefetch(entries_[i + TextAhead]->Category.data());
        }
        const std::string_view category = TrimControlAndSpace(entries_[i]->Category);
        if (category.empty()) {
            ++uncategorized;
            continue;
        }
        const std::uint64_t hash = hashOf(category);
        std::size_t slot = hash & (table.size() - 1);
        while (table[slot] != 0) {
            const std::size_t at = table[slot] - 1;
            if (hashes[at] == hash && SameAsciiNoCase(seen[at].Name, category)) {
                break;
            }
            slot = (slot + 1) & (table.size() - 1);
        }
        if (table[slot] != 0) {
            ++seen[table[slot] - 1].Count;
            continue;
        }
        seen.push_back({category, 1});
        hashes.push_back(hash);
        table[slot] = static_cast<std::uint32_t>(seen.size());
        if (seen.size() * 2 > table.size()) {
            std::vector<std::uint32_t> larger(table.size() * 2, 0);
            for (std::size_t at = 0; at < seen.size(); ++at) {
                std::size_t place = hashes[at] & (larger.size() - 1);
                while (larger[place] != 0) {
                    place = (place + 1) & (larger.size() - 1);
                }
                larger[place] = static_cast<std::uint32_t>(at + 1);
            }
            table.swap(larger);
        }
    }
    std::sort(seen.begin(), seen.end(),
              [](const TSeen& a, const TSeen& b) { return CompareAsciiNoCase(a.Name, b.Name) < 0; });
    list.reserve(seen.size());
    for (const TSeen& category : seen) {
        list.push_back({TSecretString(category.Name), category.Count});
    }
}

bool TVault::IsSortedByTitle() const noexcept
{
    for (std::size_t i = 1; i < entries_.size(); ++i) {
        if (TitleBefore(entries_[i]->Title, entries_[i - 1]->Title)) {
            return false;
        }
    }
    return true;
}

std::int32_t TVault::CountInCategory(std::string_view name) const noexcept
{
    const std::string_view key = TrimControlAndSpace(name);
    std::int32_t count = 0;
    for (const auto& entry : entries_) {
        if (SameAsciiNoCase(TrimControlAndSpace(entry->Category), key)) {
            ++count;
        }
    }
    return count;
}

std::int32_t TVault::RenameCategory(std::string_view oldName, std::string_view newName)
{
    const std::string_view key = TrimControlAndSpace(oldName);
    if (key.empty()) {
        return 0;
    }
    std::int32_t renamed = 0;
    for (const auto& entry : entries_) {
        if (SameAsciiNoCase(TrimControlAndSpace(entry->Category), key)) {
            TSecretString replacement(newName);
            WipeString(entry->Category);
            entry->Category.swap(replacement);
            ++renamed;
        }
    }
    return renamed;
}

std::int32_t TVault::RemoveCategory(std::string_view name) noexcept
{
    const std::string_view key = TrimControlAndSpace(name);
    if (key.empty()) {
        return 0;
    }
    std::int32_t removed = 0;
    for (const auto& entry : entries_) {
        if (SameAsciiNoCase(TrimControlAndSpace(entry->Category), key)) {
            WipeString(entry->Category);
            ++removed;
        }
    }
    return removed;
}

void TVault::ClearEntries() noexcept
{
    for (auto& entry : entries_) {
        entry->Wipe();
    }
    entries_.clear();
}

void TVault::Close() noexcept
{
    ClearEntries();
    ForgetSync();
    // The lists' room goes as well: a locked vault holds nothing of them, and the next open
    // builds them anew.
    std::vector<std::unique_ptr<TVaultEntry>>().swap(entries_);
    {
        TMergeBase released;
        base_.Swap(released);
    }

    WipeBytes(encKey_);
    WipeBytes(macKey_);
    WipeBytes(salt_);
    WipeBytes(spareImage_);
    isOpen_ = false;
}
