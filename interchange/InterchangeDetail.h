// Small helpers private to the interchange unit.
#pragma once

#include "VaultCrypto.h"

#include <cstdint>
#include <string>
#include <string_view>

// Zeroes the text's whole storage, even when the text is empty (a moved-from short text keeps its
// old bytes inside the object), then empties it.
inline void WipeWholeString(TSecretString& text) noexcept
{
    SecureZero(text.data(), text.capacity());
    text.clear();
}

// Dates
// -----

// Reads an ISO 8601 date ("yyyy-mm-dd", optionally followed by "T" or a space and "hh:mm",
// ":ss", ".fff", then "Z" or an offset "+hh:mm" / "-hh:mm"; without a zone the time is local)
// or a whole count of seconds since 1970 (milliseconds when it exceeds 10^11) into a Modified
// value. False for anything else, including dates that do not exist.
bool ParseCsvDate(std::string_view text, double& modified);

// Milliseconds since 1970 into a Modified value; false when the count is out of range.
bool ModifiedFromUnixMilliseconds(std::string_view digits, double& modified);

// A Modified value as the local date and time "yyyy-mm-ddThh:mm:ss", with ".zzz" when the
// milliseconds are not zero; "" for 0 (not set) and for values that are not finite.
std::string FormatModified(double modified);
