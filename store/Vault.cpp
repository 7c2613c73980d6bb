#include "VaultStore.h"

#include "StoreText.h"

#include <algorithm>

TVault::~TVault()
{
    Close();
}

std::int32_t TVault::Count() const noexcept
{
    return static_cast<std::int32_t>(Entries_.size());
}

TVaultEntry& TVault::Entries(std::int32_t index)
{
    return *Entries_.at(static_cast<std::size_t>(index));
}

const TVaultEntry& TVault::Entries(std::int32_t index) const
{
    return *Entries_.at(static_cast<std::size_t>(index));
}

std::int32_t TVault::AddEntry(std::unique_ptr<TVaultEntry> entry)
{
    Entries_.push_back(std::move(entry));
    return Count() - 1;
}

void TVault::DeleteEntry(const TVaultEntry* entry)
{
    const auto found =
        std::find_if(Entries_.begin(), Entries_.end(), [entry](const auto& owned) { return owned.get() == entry; });
    if (found == Entries_.end()) {
        return;
    }
    (*found)->Wipe();
    Entries_.erase(found);
}

void TVault::SortByTitle()
{
    std::stable_sort(Entries_.begin(), Entries_.end(),
                     [](const auto& a, const auto& b) { return CompareAsciiNoCase(a->Title, b->Title) < 0; });
}

void TVault::GetCategories(std::vector<TSecretString>& list) const
{
    for (TSecretString& old : list) {
        WipeString(old);
    }
    list.clear();
    for (const auto& entry : Entries_) {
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

void TVault::ClearEntries() noexcept
{
    for (auto& entry : Entries_) {
        entry->Wipe();
    }
    Entries_.clear();
}

void TVault::Close() noexcept
{
    ClearEntries();
    WipeBytes(EncKey_);
    WipeBytes(MacKey_);
    WipeBytes(Salt_);
    IsOpen_ = false;
}
