#include "VaultStore.h"

void TVaultEntry::Assign(const TVaultEntry& source)
{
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
}

void TVaultEntry::Wipe() noexcept
{
    WipeString(Title);
    WipeString(Username);
    WipeString(Password);
    WipeString(Url);
    WipeString(Category);
    WipeString(Notes);
}
