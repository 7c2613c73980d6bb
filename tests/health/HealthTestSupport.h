// Helpers shared by the health tests; the store's temporary folders and entries come along.
#pragma once

#include "PasswordHealth.h"
#include "StoreTestSupport.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

// Breached-password list files
// ----------------------------

struct THashLine {
    TBreachHash Hash;
    std::int64_t Count;
};

// Hashes exactly the bytes of the view, so a NUL inside counts and no terminator is added.
inline TBreachHash HashOf(std::string_view password)
{
    return SHA1OfBytes({reinterpret_cast<const std::uint8_t*>(password.data()), password.size()});
}

inline TBreachHash RandomHash(std::mt19937_64& random)
{
    TBreachHash hash;
    // Each draw fills four bytes from its low 32 bits, so the hash size has to be a multiple of
    // four. The 20 bytes of a SHA-1 take five draws.
    for (std::size_t i = 0; i < hash.size(); i += 4) {
        const std::uint64_t bits = random();
        for (std::size_t k = 0; k < 4; ++k) {
            hash[i + k] = std::uint8_t(bits >> (8 * k));
        }
    }
    return hash;
}

inline void SortByHash(std::vector<THashLine>& lines)
{
    std::sort(lines.begin(), lines.end(), [](const THashLine& a, const THashLine& b) { return a.Hash < b.Hash; });
}

struct TFileForm {
    const char* LineEnd = "\r\n";
    bool FinalLineEnd = true;
    bool LowerCase = false;
};

// Writes the lines as "HASH:COUNT" text, in the order given, a megabyte at a time.
inline void WriteHashFile(const std::string& path, const std::vector<THashLine>& lines, const TFileForm& form = {})
{
    const char* digits = form.LowerCase ? "0123456789abcdef" : "0123456789ABCDEF";
    // Binary mode, so the chosen line ends reach the file unchanged on Windows too.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::string chunk;
    chunk.reserve(1 << 20);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        for (const std::uint8_t byte : lines[i].Hash) {
            // High half first: the byte 0xA7 becomes A, then 7.
            chunk.push_back(digits[byte >> 4]);
            chunk.push_back(digits[byte & 15]);
        }
        chunk.push_back(':');
        chunk += std::to_string(lines[i].Count);
        // FinalLineEnd matters for the last line only.
        if (i + 1 < lines.size() || form.FinalLineEnd) {
            chunk += form.LineEnd;
        }
        // Keeps 100 bytes of the reserved megabyte free for the next line: 40 digits, a colon, at
        // most 20 characters of count and the line end.
        if (chunk.size() > (1 << 20) - 100) {
            ASSERT_EQ(std::fwrite(chunk.data(), 1, chunk.size(), file), chunk.size());
            chunk.clear();
        }
    }
    // Writes the remainder, which is zero bytes when there are no lines.
    ASSERT_EQ(std::fwrite(chunk.data(), 1, chunk.size(), file), chunk.size());
    ASSERT_EQ(std::fclose(file), 0);
}

inline std::vector<THashLine> RandomLines(std::size_t count, std::uint64_t seed)
{
    std::mt19937_64 random(seed);
    std::vector<THashLine> lines(count);
    for (THashLine& line : lines) {
        line.Hash = RandomHash(random);
        // Gives counts from 1 to 100000, so no line has a count of zero.
        line.Count = std::int64_t(random() % 100000) + 1;
    }
    SortByHash(lines);
    return lines;
}
