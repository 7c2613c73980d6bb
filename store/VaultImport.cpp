#include "VaultStore.h"

#include "store/TextRules.h"

#include <algorithm>

namespace {

bool SameEntry(const TVaultEntry& a, const TVaultEntry& b)
{
    return SameAsciiNoCase(a.Title, b.Title) && a.Username == b.Username && a.Url == b.Url &&
           ConstantTimeEqual(AsBytes(a.Password), AsBytes(b.Password));
}

bool AnySame(const std::vector<std::unique_ptr<TVaultEntry>>& entries, const TVaultEntry& entry)
{
    return std::any_of(entries.begin(), entries.end(), [&](const auto& own) { return SameEntry(*own, entry); });
}

}  // namespace

bool TVault::ContainsSame(const TVaultEntry& entry) const
{
    return AnySame(Entries_, entry);
}

void TVault::ImportFrom(const TVault& source, bool replaceAll, std::int32_t& added, std::int32_t& skipped)
{
    added = 0;
    skipped = 0;
    if (!IsOpen_) {
        throw EVaultError("No vault is open.");
    }
    if (&source == this) {
        // Importing a vault into itself: merging finds every entry, replacing keeps them all.
        (replaceAll ? added : skipped) = Count();
        return;
    }
    // All or nothing: the copies are made first, and only steps that cannot fail change the
    // vault, so an import that fails half-way (out of memory) leaves it as it was.
    std::vector<std::unique_ptr<TVaultEntry>> copies;
    copies.reserve(source.Entries_.size());
    std::int32_t duplicates = 0;
    for (const auto& sourceEntry : source.Entries_) {
        if (!replaceAll && (ContainsSame(*sourceEntry) || AnySame(copies, *sourceEntry))) {
            ++duplicates;
            continue;
        }
        copies.push_back(std::make_unique<TVaultEntry>(*sourceEntry));
    }
    Entries_.reserve((replaceAll ? 0 : Entries_.size()) + copies.size());
    if (replaceAll) {
        ClearEntries();
    }
    for (auto& copy : copies) {
        Entries_.push_back(std::move(copy));  // capacity reserved: cannot throw
    }
    added = std::int32_t(copies.size());
    skipped = duplicates;
}
