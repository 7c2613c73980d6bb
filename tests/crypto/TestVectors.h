// Readers for the published test-vector files: NIST-style "NAME = value" records and Wycheproof JSON.
#pragma once

#include "VaultCrypto.h"

#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

// The whole file below KEYHOLLOW_TESTDATA_DIR, with carriage returns removed.
std::string ReadTestData(const std::string& relativePath);

// One record: the "NAME = value" lines between blank lines. "Section" holds the last "[...]" header
// seen before the record (without the brackets). Comment lines starting with '#' are skipped.
using TRecord = std::map<std::string, std::string>;
std::vector<TRecord> ParseRecords(const std::string& text);

// Hexadecimal of any case to bytes; the NIST files write digits in either case.
TBytes Hex(const std::string& hex);

// A small JSON reader, enough for the Wycheproof files.
struct TJson {
    using TObject = std::map<std::string, TJson>;
    using TArray = std::vector<TJson>;
    std::variant<std::nullptr_t, bool, double, std::string, std::shared_ptr<TArray>, std::shared_ptr<TObject>> Value;

    const TJson& operator[](const std::string& key) const;
    const TArray& Items() const;
    const std::string& Text() const;
    double Number() const;
};
TJson ParseJson(const std::string& text);
