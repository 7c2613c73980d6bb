// The rules the main window browses by: the category filter and the live search over an entry's
// fields (with the store's text rules), and the date texts of the details pane and the status
// strip. Pure functions, tested and measured apart from the window.
#pragma once

#include "store/VaultStore.h"

#include <QString>

#include <string_view>
#include <vector>

// The navigation key of the entries without a category.
inline constexpr std::string_view NoCategoryKey = "#none";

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

// Keeps of `listed` (in order) the entries EntryListed takes: a search typed further only ever
// narrows the entries listed for the text before it, so only those need looking at again.
void NarrowListed(std::vector<TVaultEntry*>& listed, std::string_view key, std::string_view loweredQuery);

// A day count (days since 30 December 1899, time of day as the fraction) as "d mmm yyyy", with
// the user's short month name, and with ", hh:nn" (24-hour) when withTime.
QString FormatDayCount(double days, bool withTime);
