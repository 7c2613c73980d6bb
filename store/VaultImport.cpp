#include "VaultStore.h"

#include "StoreText.h"

bool TVault::ContainsSame(const TVaultEntry& entry) const
{
    for (const auto& own : Entries_) {
        if (SameAsciiNoCase(own->Title, entry.Title) && own->Username == entry.Username && own->Url == entry.Url &&
            ConstantTimeEqual(AsBytes(own->Password), AsBytes(entry.Password))) {
            return true;
        }
    }
    return false;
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
    if (replaceAll) {
        ClearEntries();
    }
    for (const auto& sourceEntry : source.Entries_) {
        if (!replaceAll && ContainsSame(*sourceEntry)) {
            ++skipped;
            continue;
        }
        auto copy = std::make_unique<TVaultEntry>();
        copy->Assign(*sourceEntry);
        AddEntry(std::move(copy));
        ++added;
    }
}
