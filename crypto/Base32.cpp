// Base32 (RFC 4648 section 6), the form in which one-time code secrets are handed out: the
// alphabet A-Z 2-7, 5 bytes to 8 characters, "=" padding to a multiple of 8.
#include "VaultCrypto.h"

namespace {

constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";

constexpr const char* BadCharacterMessage =
    "The secret is not valid Base32: it may hold only the letters A to Z and the digits 2 to 7.";
constexpr const char* BadLengthMessage =
    "The secret is not valid Base32: its length does not fit (a character may be missing or extra).";
constexpr const char* BadPaddingMessage =
    "The secret is not valid Base32: \"=\" may only fill up the last group of 8 characters.";

// The value of one character of either case, or -1.
int DigitValue(char c) noexcept
{
    if (c >= 'A' && c <= 'Z') {
        return c - 'A';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a';
    }
    if (c >= '2' && c <= '7') {
        return c - '2' + 26;
    }
    return -1;
}

bool IsSpace(char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

}  // namespace

TBytes Base32Decode(std::string_view text)
{
    // Characters after the spaces are taken out; "=" only at the end.
    std::size_t digits = 0;
    std::size_t padding = 0;
    for (const char c : text) {
        if (IsSpace(c)) {
            continue;
        }
        if (c == '=') {
            ++padding;
        } else if (DigitValue(c) < 0) {
            throw EBase32Error(BadCharacterMessage);
        } else if (padding > 0) {
            throw EBase32Error(BadPaddingMessage);
        } else {
            ++digits;
        }
    }
    // A last group of 2, 4, 5 or 7 characters holds 1, 2, 3 or 4 bytes; 1, 3 or 6 hold no whole byte.
    const std::size_t rest = digits % 8;
    if (rest == 1 || rest == 3 || rest == 6) {
        throw EBase32Error(BadLengthMessage);
    }
    if (padding > 0 && (rest == 0 || padding != 8 - rest)) {
        throw EBase32Error(BadPaddingMessage);
    }

    TBytes bytes;
    bytes.reserve(digits * 5 / 8);
    std::uint32_t buffer = 0;
    int bits = 0;
    for (const char c : text) {
        const int value = DigitValue(c);
        if (value < 0) {
            continue;
        }
        buffer = (buffer << 5) | static_cast<std::uint32_t>(value);
        bits += 5;
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<std::uint8_t>(buffer >> bits));
        }
    }
    // The up to four bits left over carry no data; they are not required to be zero.
    SecureZero(&buffer, sizeof buffer);
    return bytes;
}

TSecretString Base32Encode(std::span<const std::uint8_t> bytes)
{
    TSecretString text;
    text.reserve((bytes.size() + 4) / 5 * 8);
    std::uint32_t buffer = 0;
    int bits = 0;
    for (const std::uint8_t b : bytes) {
        buffer = (buffer << 8) | b;
        bits += 8;
        while (bits >= 5) {
            bits -= 5;
            text.push_back(Alphabet[(buffer >> bits) & 31]);
        }
    }
    if (bits > 0) {
        text.push_back(Alphabet[(buffer << (5 - bits)) & 31]);
    }
    while (text.size() % 8 != 0) {
        text.push_back('=');
    }
    SecureZero(&buffer, sizeof buffer);
    return text;
}
