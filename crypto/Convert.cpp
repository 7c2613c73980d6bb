// Conversions between texts, byte arrays, digests and lowercase hexadecimal.
#include "VaultCrypto.h"

#include <stdexcept>

namespace {

// Accepts both letter cases and throws for any other character, so a caller never receives a value
// outside 0 to 15.
int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    throw std::invalid_argument("not a hexadecimal digit");
}

}  // namespace

TBytes StringToBytes(std::string_view text)
{
    return TBytes(text.begin(), text.end());
}

TBytes DigestToBytes(const TSHA256Digest& digest)
{
    return TBytes(digest.begin(), digest.end());
}

std::string BytesToHex(std::span<const std::uint8_t> bytes)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (const std::uint8_t b : bytes) {
        // The high half comes first: 0x3f becomes "3" and then "f", the order HexToBytes reads
        // back.
        hex.push_back(digits[b >> 4]);
        hex.push_back(digits[b & 0x0f]);
    }
    return hex;
}

TBytes HexToBytes(std::string_view hex)
{
    TBytes bytes(hex.size() / 2);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // The first digit of a pair weighs 16: "3f" gives 3 * 16 + 15 = 63. A bad digit throws out
        // of the loop, so no partly converted array is returned.
        bytes[i] = static_cast<std::uint8_t>(HexDigitValue(hex[2 * i]) * 16 + HexDigitValue(hex[2 * i + 1]));
    }
    return bytes;
}
