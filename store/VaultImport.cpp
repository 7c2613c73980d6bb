#include "VaultStore.h"

#include "DuplicateIndex.h"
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
    // A merge looks each source entry up among this vault's entries, including those it added
    // before: the same answers as ContainsSame, in time linear in both vaults.
    TDuplicateIndex present;
    if (replaceAll) {
        ClearEntries();
    } else {
        present.Reserve(Entries_.size() + source.Entries_.size());
        for (const auto& own : Entries_) {
            present.Insert(*own);
        }
    }
    for (const auto& sourceEntry : source.Entries_) {
        if (!replaceAll && !present.Insert(*sourceEntry)) {
            ++skipped;
            continue;
        }
        auto copy = std::make_unique<TVaultEntry>();
        copy->Assign(*sourceEntry);
        AddEntry(std::move(copy));
        ++added;
    }
}
