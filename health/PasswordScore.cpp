// The strength estimate: pool size times length in bits, a penalty for repeated bytes, five levels.
#include "PasswordHealth.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

namespace {

constexpr int LowerPool = 26;
constexpr int UpperPool = 26;
constexpr int DigitPool = 10;
constexpr int SymbolPool = 33;
constexpr double RepetitionPenalty = 0.6;

// log2 of the pool size for each combination of character kinds (bit 0 lower, 1 upper, 2 digit,
// 3 symbol), at least log2(2): worked out once, the same values a call per password would give.
const std::array<double, 16>& PoolBitsTable()
{
    static const std::array<double, 16> table = [] {
        std::array<double, 16> bits{};
        for (int kinds = 0; kinds < 16; ++kinds) {
            const int pool = ((kinds & 1) != 0 ? LowerPool : 0) + ((kinds & 2) != 0 ? UpperPool : 0) +
                             ((kinds & 4) != 0 ? DigitPool : 0) + ((kinds & 8) != 0 ? SymbolPool : 0);
            bits[std::size_t(kinds)] = std::log2(double(std::max(pool, 2)));
        }
        return bits;
    }();
    return table;
}

}  // namespace

int PasswordScore(std::string_view password)
{
    if (password.empty()) {
        return -1;
    }

    // Which byte values occur (four 64-bit words), and which kinds of character.
    std::uint64_t seen[4] = {};
    unsigned kinds = 0;
    for (const char c : password) {
        const auto byte = static_cast<unsigned char>(c);
        seen[byte >> 6] |= std::uint64_t{1} << (byte & 63);
        if (byte >= '0' && byte <= '9') {
            kinds |= 4;
        } else if (byte >= 'A' && byte <= 'Z') {
            kinds |= 2;
        } else if (byte >= 'a' && byte <= 'z') {
            kinds |= 1;
        } else {
            kinds |= 8;
        }
    }
    const int distinct =
        std::popcount(seen[0]) + std::popcount(seen[1]) + std::popcount(seen[2]) + std::popcount(seen[3]);

    const double length = double(password.size());
    double bits = PoolBitsTable()[kinds] * length;
    if (2.0 * double(distinct) < length) {
        bits *= RepetitionPenalty;
    }

    if (bits < 30) {
        return 0;
    }
    if (bits < 45) {
        return 1;
    }
    if (bits < 60) {
        return 2;
    }
    if (bits < 80) {
        return 3;
    }
    return 4;
}

std::string_view StrengthLabel(int score)
{
    switch (score) {
    case 0:
        return "Very weak";
    case 1:
        return "Weak";
    case 2:
        return "Fair";
    case 3:
        return "Strong";
    case 4:
        return "Very strong";
    default:
        return {};
    }
}
