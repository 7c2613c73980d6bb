#include "VaultStore.h"

#include "DuplicateIndex.h"
#include "store/TextRules.h"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <unordered_set>

namespace {

// Dates are written with 15 significant digits, so a date read back from a backup may differ
// from the one still in memory in the last bits; two dates are the same when their written
// forms are.
bool SameWrittenDate(double a, double b) noexcept
{
    char textA[32];
    char textB[32];
    const auto endA = std::to_chars(textA, textA + sizeof textA, a, std::chars_format::scientific, 14).ptr;
    const auto endB = std::to_chars(textB, textB + sizeof textB, b, std::chars_format::scientific, 14).ptr;
    return std::string_view(textA, static_cast<std::size_t>(endA - textA)) ==
           std::string_view(textB, static_cast<std::size_t>(endB - textB));
}

// Adds the items of `source` that `target` lacks (same password and date), then keeps the
// newest MaxPasswordHistory, newest first; among equal dates the target's own items come first.
void MergeHistory(std::vector<TPasswordHistoryItem>& target, const std::vector<TPasswordHistoryItem>& source)
{
    bool added = false;
    for (const TPasswordHistoryItem& item : source) {
        const bool known = std::any_of(target.begin(), target.end(), [&item](const TPasswordHistoryItem& own) {
            return SameWrittenDate(own.Until, item.Until) &&
                   ConstantTimeEqual(AsBytes(own.Password), AsBytes(item.Password));
        });
        if (!known) {
            target.push_back(item);
            added = true;
        }
    }
    if (!added) {
        return;
    }
    std::stable_sort(target.begin(), target.end(),
                     [](const TPasswordHistoryItem& a, const TPasswordHistoryItem& b) { return a.Until > b.Until; });
    while (target.size() > MaxPasswordHistory) {
        WipeString(target.back().Password);
        target.pop_back();
    }
}

}  // namespace

bool TVault::ContainsSame(const TVaultEntry& entry) const
{
    return IndexOfSame(entry) >= 0;
}

std::int32_t TVault::IndexOfSame(const TVaultEntry& entry) const
{
    for (std::int32_t i = 0; i < Count(); ++i) {
        const TVaultEntry& own = *entries_[static_cast<std::size_t>(i)];
        if (SameAsciiNoCase(own.Title, entry.Title) && own.Username == entry.Username && own.Url == entry.Url &&
            ConstantTimeEqual(AsBytes(own.Password), AsBytes(entry.Password))) {
            return i;
        }
    }
    return -1;
}

void TVault::ImportFrom(const TVault& source, bool replaceAll, std::int32_t& added, std::int32_t& skipped)
{
    added = 0;
    skipped = 0;
    if (!isOpen_) {
        throw EVaultError("No vault is open.");
    }
    if (&source == this) {
        // Importing a vault into itself: merging finds every entry, replacing keeps them all.
        (replaceAll ? added : skipped) = Count();
        return;
    }

    // All or nothing: everything that can fail (copies, merged histories, the index, room in the
    // list) is prepared first; only steps that cannot fail then change the vault, so an import
    // that fails half-way (out of memory) leaves it as it was.
    //
    // A merge looks each source entry up among this vault's entries and those it adds before it:
    // the same answers as ContainsSame, in time linear in both vaults. A duplicate of an entry of
    // this vault still brings its password history, and its one-time code where this one has none.
    struct TUpdate {
        TVaultEntry* Target;
        std::vector<TPasswordHistoryItem> History;
        TSecretString Otp;
    };
    const std::int32_t ownCount = Count();
    TDuplicateIndex present;
    std::vector<std::unique_ptr<TVaultEntry>> copies;
    std::vector<TUpdate> updates;
    copies.reserve(source.entries_.size());
    std::int32_t duplicates = 0;
    if (!replaceAll) {
        present.Reserve(entries_.size() + source.entries_.size());
        for (std::int32_t i = 0; i < ownCount; ++i) {
            present.Insert(*entries_[std::size_t(i)], i);
        }
    }
    for (const auto& sourceEntry : source.entries_) {
        if (!replaceAll) {
            std::int32_t position = -1;
            if (present.Find(*sourceEntry, position)) {
                ++duplicates;
                TVaultEntry& same =
                    position < ownCount ? *entries_[std::size_t(position)] : *copies[std::size_t(position - ownCount)];
                if (position >= ownCount) {
                    MergeHistory(same.History, sourceEntry->History);  // a copy of ours: no roll-back needed
                    if (same.Otp.empty()) {
                        same.Otp = sourceEntry->Otp;
                    }
                } else if (!sourceEntry->History.empty() || (same.Otp.empty() && !sourceEntry->Otp.empty())) {
                    TUpdate update{&same, same.History, same.Otp.empty() ? sourceEntry->Otp : same.Otp};
                    MergeHistory(update.History, sourceEntry->History);
                    updates.push_back(std::move(update));
                }
                continue;
            }
            present.Insert(*sourceEntry, ownCount + std::int32_t(copies.size()));
        }
        copies.push_back(std::make_unique<TVaultEntry>(*sourceEntry));
    }
    // Imported entries keep their ids, unless one is missing or already taken here (a backup of
    // this very vault holds the same ids): those get new ones.
    std::unordered_set<std::string_view> ids;
    ids.reserve((replaceAll ? 0 : entries_.size()) + copies.size());
    if (!replaceAll) {
        for (const auto& own : entries_) {
            ids.insert(own->Id);
        }
    }
    for (auto& copy : copies) {
        if (!IsValidEntryId(copy->Id) || ids.contains(copy->Id)) {
            copy->Id = NewEntryId();
        }
        ids.insert(copy->Id);
    }
    // Replacing all deletes the entries that do not come back under their ids.
    std::vector<std::string> replacedIds;
    if (replaceAll) {
        for (const auto& own : entries_) {
            if (!own->Id.empty() && !ids.contains(own->Id)) {
                replacedIds.push_back(own->Id);
            }
        }
        deleted_.reserve(deleted_.size() + replacedIds.size());
    }
    const double now = replaceAll ? Now() : 0;
    entries_.reserve((replaceAll ? 0 : entries_.size()) + copies.size());

    for (TUpdate& update : updates) {
        update.Target->History.swap(update.History);
        update.Target->Otp.swap(update.Otp);
    }
    if (replaceAll) {
        ClearEntries();
        for (std::string& id : replacedIds) {
            deleted_.push_back(TDeletedEntry{std::move(id), now});  // room reserved: cannot throw
        }
    }
    for (auto& copy : copies) {
        entries_.push_back(std::move(copy));  // capacity reserved: cannot throw
    }
    added = std::int32_t(copies.size());
    skipped = duplicates;
}
