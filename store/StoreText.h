// Small text helpers of the store, shared with the units above it that have no user interface
// (interchange). The comparisons fold ASCII letters only: every other
// byte, including the bytes of non-ASCII letters, compares by its value.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

// The text's bytes, without a copy.
inline std::span<const std::uint8_t> AsBytes(std::string_view text) noexcept
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

inline unsigned char FoldAsciiUpper(char c) noexcept
{
    const auto byte = static_cast<unsigned char>(c);
    return (byte >= 'a' && byte <= 'z') ? static_cast<unsigned char>(byte - ('a' - 'A')) : byte;
}

// Negative, zero or positive; a text that is a prefix of a longer one comes first.
inline int CompareAsciiNoCase(std::string_view a, std::string_view b) noexcept
{
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const unsigned char x = FoldAsciiUpper(a[i]);
        const unsigned char y = FoldAsciiUpper(b[i]);
        if (x != y) {
            return x < y ? -1 : 1;
        }
    }
    if (a.size() == b.size()) {
        return 0;
    }
    return a.size() < b.size() ? -1 : 1;
}

inline bool SameAsciiNoCase(std::string_view a, std::string_view b) noexcept
{
    return a.size() == b.size() && CompareAsciiNoCase(a, b) == 0;
}

// The text without leading and trailing bytes of code 32 or below.
inline std::string_view TrimControlAndSpace(std::string_view text) noexcept
{
    const auto isBlank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && isBlank(text[first])) {
        ++first;
    }
    while (last > first && isBlank(text[last - 1])) {
        --last;
    }
    return text.substr(first, last - first);
}
