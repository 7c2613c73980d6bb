#include "VaultStore.h"

#include "store/TextRules.h"

#include <algorithm>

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

void TVault::SortByTitle()
{
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const auto& a, const auto& b) { return CompareAsciiNoCase(a->Title, b->Title) < 0; });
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
    WipeBytes(encKey_);
    WipeBytes(macKey_);
    WipeBytes(salt_);
    isOpen_ = false;
}
