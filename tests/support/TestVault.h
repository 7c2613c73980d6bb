// Vault files for the tests of the real window and for the screen-reader test program: written
// with the lowest iteration count, so that opening them takes no time. No GoogleTest here.
#pragma once

#include <QString>

#include <string_view>
#include <vector>

struct TEntrySpec {
    const char* Title;
    const char* Username = "";
    const char* Password = "";
    const char* Url = "";
    const char* Category = "";
    const char* Notes = "";
    double Modified = 0;
    const char* Otp = "";  // an otpauth:// link
};

// Writes a new vault file (its folder made first) holding the entries, and no backup beside it.
void WriteTestVault(const QString& fileName, const std::vector<TEntrySpec>& specs, std::string_view password);
