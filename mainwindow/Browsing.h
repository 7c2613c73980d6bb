// The rules the main window browses by: trimmed texts, ASCII-only case folding, the category
// filter and the live search over an entry's fields, and the date texts of the details pane and
// the status strip. Pure functions, tested and measured apart from the window.
#pragma once

#include "store/VaultStore.h"

#include <QString>

#include <string_view>
#include <vector>

// The navigation key of the entries without a category.
inline constexpr std::string_view NoCategoryKey = "#none";

// The text without leading and trailing spaces and control characters (bytes up to 32).
std::string_view TrimmedText(std::string_view text);
// A copy with the ASCII letters A-Z in lower case; every other byte unchanged.
TSecretString AsciiLowered(std::string_view text);
// Equal after mapping A-Z to a-z; every other character compared exactly.
bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b);
// True when `loweredNeedle` (already ASCII-lowered) occurs in the text with its ASCII letters
// lowered. An empty needle occurs everywhere.
bool ContainsIgnoringAsciiCase(std::string_view text, std::string_view loweredNeedle);

// True when the vault's entries already stand in the order TVault::SortByTitle gives them (bytes
// with a-z folded to upper case, a prefix first), so that the sort, a stable one, would not move
// anything.
bool SortedByTitle(const TVault& vault);

// Whether the entry is listed under the navigation key (empty: every entry; "#none": those
// without a category; else the category equal to the key ignoring ASCII case) and matches the
// lowered query in its title, user name, address, category or notes. The password, icon and colour
// are never searched.
bool EntryListed(const TVaultEntry& entry, std::string_view key, std::string_view loweredQuery);

// Sorts the vault by title and collects, in that order, the entries EntryListed takes. The order
// is checked in the same walk as the filter, and the vault sorted only when it is out of order:
// with 100 000 entries a sort on every keystroke would cost more than the whole search.
void CollectListed(TVault& vault, std::string_view key, std::string_view loweredQuery,
                   std::vector<TVaultEntry*>& listed);

// A day count (days since 30 December 1899, time of day as the fraction) as "d mmm yyyy", with
// the user's short month name, and with ", hh:nn" (24-hour) when withTime.
QString FormatDayCount(double days, bool withTime);
