#include "VaultStore.h"

#include "StoreText.h"

#include <algorithm>
#include <charconv>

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
        const TVaultEntry& own = *Entries_[static_cast<std::size_t>(i)];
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
        if (!replaceAll) {
            if (const std::int32_t index = IndexOfSame(*sourceEntry); index >= 0) {
                TVaultEntry& same = Entries(index);
                MergeHistory(same.History, sourceEntry->History);
                if (same.Otp.empty()) {
                    same.Otp = sourceEntry->Otp;
                }
                ++skipped;
                continue;
            }
        }
        auto copy = std::make_unique<TVaultEntry>();
        copy->Assign(*sourceEntry);
        AddEntry(std::move(copy));
        ++added;
    }
}
