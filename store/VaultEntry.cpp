/*
 * Keeps an entry's secret texts from outliving their use: copying, wiping, recording an old
 * password and releasing the object each clear what they discard.
 */
#include "VaultStore.h"

#include "store/TextRules.h"

void TVaultEntry::Assign(const TVaultEntry& source)
{
    // Without this check, self-assignment would wipe the history passwords below before copying
    // them.
    if (&source == this) {
        return;
    }
    Title = source.Title;
    Username = source.Username;
    Password = source.Password;
    Url = source.Url;
    Category = source.Category;
    Notes = source.Notes;
    Icon = source.Icon;
    Color = source.Color;
    Modified = source.Modified;
    // Vector assignment may reuse these items, and a shorter password copied over a longer one
    // would leave its tail behind.
    for (TPasswordHistoryItem& item : History) {
        WipeString(item.Password);
    }
    History = source.History;
    Otp = source.Otp;
    Id = source.Id;
}

void TVaultEntry::Wipe() noexcept
{
    WipeString(Title);
    WipeString(Username);
    WipeString(Password);
    WipeString(Url);
    WipeString(Category);
    WipeString(Notes);
    for (TPasswordHistoryItem& item : History) {
        WipeString(item.Password);
    }
    History.clear();
    History.shrink_to_fit();
    WipeString(Otp);
}

bool RecordPasswordChange(TVaultEntry& entry, std::string_view previousPassword, double until)
{
    if (previousPassword.empty() || ConstantTimeEqual(AsBytes(previousPassword), AsBytes(entry.Password))) {
        return false;
    }
    entry.History.insert(entry.History.begin(), TPasswordHistoryItem(previousPassword, until));
    // With 10 items kept, the insert makes 11, so one pass drops the last, oldest one.
    while (entry.History.size() > MaxPasswordHistory) {
        WipeString(entry.History.back().Password);
        entry.History.pop_back();
    }
    return true;
}

// Must take the same branch as operator delete, since memory has to return to the allocator it
// came from.
void* TVaultEntry::operator new(std::size_t size)
{
#if defined(KH_SECRETS_ON_ORDINARY_HEAP)
    return ::operator new(size);
#else
    return SecureAllocate(size);
#endif
}

void TVaultEntry::operator delete(void* p, std::size_t size) noexcept
{
#if defined(KH_SECRETS_ON_ORDINARY_HEAP)
    SecureZero(p, size);
    ::operator delete(p);
#else
    SecureRelease(p, size);
#endif
}
