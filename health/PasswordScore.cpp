// The strength estimate: pool size times length in bits, a penalty for repeated bytes, five levels.
#include "PasswordHealth.h"

#include <algorithm>
#include <bitset>
#include <cmath>

namespace {

constexpr int LowerPool = 26;
constexpr int UpperPool = 26;
constexpr int DigitPool = 10;
constexpr int SymbolPool = 33;
constexpr double RepetitionPenalty = 0.6;

}  // namespace

int PasswordScore(std::string_view password)
{
    if (password.empty()) {
        return -1;
    }

    std::bitset<256> seen;
    bool lower = false;
    bool upper = false;
    bool digit = false;
    bool symbol = false;
    for (const char c : password) {
        const auto byte = static_cast<unsigned char>(c);
        seen.set(byte);
        if (byte >= '0' && byte <= '9') {
            digit = true;
        } else if (byte >= 'A' && byte <= 'Z') {
            upper = true;
        } else if (byte >= 'a' && byte <= 'z') {
            lower = true;
        } else {
            symbol = true;
        }
    }

    const int pool =
        (lower ? LowerPool : 0) + (upper ? UpperPool : 0) + (digit ? DigitPool : 0) + (symbol ? SymbolPool : 0);
    const double length = double(password.size());
    double bits = std::log2(double(std::max(pool, 2))) * length;
    if (2.0 * double(seen.count()) < length) {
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
