// HOTP (RFC 4226) and TOTP (RFC 6238): the one-time codes of two-step sign-in.
#include "VaultCrypto.h"

#include <stdexcept>

std::uint32_t HOTPTruncatedValue(THashAlgorithm algorithm, std::span<const std::uint8_t> key, std::uint64_t counter)
{
    // RFC 4226 section 5.2: the counter as 8 bytes, big-endian.
    std::uint8_t message[8];
    for (int i = 0; i < 8; ++i) {
        message[i] = static_cast<std::uint8_t>(counter >> (56 - 8 * i));
    }
    TBytes tag = HMACWith(algorithm, key, message);
    // Section 5.3, dynamic truncation: the low four bits of the last byte give the offset of four
    // bytes whose value, without its top bit, is the result. For SHA-1 the last byte is byte 19;
    // RFC 6238 takes the last byte of the longer tags in the same way.
    const std::size_t offset = tag.back() & 0x0f;
    const std::uint32_t value = (std::uint32_t{tag[offset]} & 0x7f) << 24 | std::uint32_t{tag[offset + 1]} << 16 |
                                std::uint32_t{tag[offset + 2]} << 8 | std::uint32_t{tag[offset + 3]};
    WipeBytes(tag);
    SecureZero(message, sizeof message);
    return value;
}

TSecretString HOTP(THashAlgorithm algorithm, std::span<const std::uint8_t> key, std::uint64_t counter,
                   std::int32_t digits)
{
    if (digits < MinOneTimeCodeDigits || digits > MaxOneTimeCodeDigits) {
        throw std::invalid_argument("a one-time code has 6 to 8 digits");
    }
    std::uint32_t value = HOTPTruncatedValue(algorithm, key, counter);
    TSecretString code(static_cast<std::size_t>(digits), '0');
    for (std::size_t i = code.size(); i-- > 0;) {
        code[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    return code;
}

std::uint64_t TOTPCounter(std::int64_t unixTime, std::int32_t period)
{
    if (period <= 0) {
        throw std::invalid_argument("a one-time code period must be positive");
    }
    if (unixTime < 0) {
        throw std::invalid_argument("a one-time code needs a time after 1970");
    }
    return static_cast<std::uint64_t>(unixTime / period);
}

TSecretString TOTP(THashAlgorithm algorithm, std::span<const std::uint8_t> key, std::int64_t unixTime,
                   std::int32_t period, std::int32_t digits)
{
    return HOTP(algorithm, key, TOTPCounter(unixTime, period), digits);
}

std::int32_t TOTPSecondsLeft(std::int64_t unixTime, std::int32_t period)
{
    TOTPCounter(unixTime, period);  // the same checks
    return static_cast<std::int32_t>(period - unixTime % period);
}
