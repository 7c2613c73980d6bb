// PBKDF2 with HMAC-SHA256 as the pseudo-random function (RFC 8018 section 5.2).
#include "CryptoPaths.h"
#include "VaultCrypto.h"

#include <algorithm>
#include <cstring>

// Derives key bytes from a password in 32-byte blocks. PBKDF2SHA256 computes the first U of each
// block through the general HMAC functions, converts it to words and leaves the remaining
// iterations to PBKDF2Rounds, which picks the SHA extension or portable loop on each call. Both
// loops update U and T in place, and T becomes the block's output.
void PBKDF2Rounds(const std::uint32_t inner[8], const std::uint32_t outer[8], std::uint32_t u[8], std::uint32_t t[8],
                  std::uint32_t rounds)
{
#if defined(__x86_64__)
    if (ActiveCryptoPaths().Sha) {
        PBKDF2RoundsShaNi(inner, outer, u, t, rounds);
        return;
    }
#endif
    PBKDF2RoundsPortable(inner, outer, u, t, rounds);
}

namespace {

void DigestToWords(const TSHA256Digest& digest, std::uint32_t words[8])
{
    for (std::size_t i = 0; i < 8; ++i) {
        words[i] = (std::uint32_t{digest[4 * i]} << 24) | (std::uint32_t{digest[4 * i + 1]} << 16) |
                   (std::uint32_t{digest[4 * i + 2]} << 8) | std::uint32_t{digest[4 * i + 3]};
    }
}

void WordsToDigest(const std::uint32_t words[8], TSHA256Digest& digest)
{
    for (std::size_t i = 0; i < 8; ++i) {
        digest[4 * i] = static_cast<std::uint8_t>(words[i] >> 24);
        digest[4 * i + 1] = static_cast<std::uint8_t>(words[i] >> 16);
        digest[4 * i + 2] = static_cast<std::uint8_t>(words[i] >> 8);
        digest[4 * i + 3] = static_cast<std::uint8_t>(words[i]);
    }
}

}  // namespace

TBytes PBKDF2SHA256(std::span<const std::uint8_t> password, std::span<const std::uint8_t> salt,
                    std::uint32_t iterations, std::int32_t length)
{
    // Without this, iterations - 1 below would wrap to 4294967295 rounds.
    if (iterations == 0) {
        iterations = 1;
    }
    if (length <= 0) {
        return {};
    }
    TBytes result(static_cast<std::size_t>(length));

    // The keyed contexts are computed once per derivation, so each iteration costs two
    // compressions instead of four. Each has absorbed exactly one 64-byte pad.
    TSHA256Context inner;
    TSHA256Context outer;
    HMACSHA256Prepare(password, inner, outer);

    TSHA256Context work;
    TSHA256Digest u;
    TSHA256Digest t;
    std::uint32_t uWords[8];
    std::uint32_t tWords[8];
    // Rounds up in 64 bits, so adding 31 cannot overflow: length 40 gives 71 / 32 = 2 blocks, of
    // which the second supplies 8 bytes.
    const std::int64_t blockCount = (std::int64_t{length} + 31) / 32;
    std::size_t offset = 0;
    for (std::int64_t block = 1; block <= blockCount; ++block) {
        // The block number, big-endian and counted from 1, follows the salt; it is what makes the
        // blocks differ.
        const std::uint8_t index[4] = {static_cast<std::uint8_t>(block >> 24), static_cast<std::uint8_t>(block >> 16),
                                       static_cast<std::uint8_t>(block >> 8), static_cast<std::uint8_t>(block)};
        work = inner;
        if (!salt.empty()) {
            SHA256Update(work, salt.data(), static_cast<std::int64_t>(salt.size()));
        }
        SHA256Update(work, index, sizeof index);
        HMACSHA256Finish(work, outer, u);

        // The remaining iterations hash only the 32-byte U: a fixed padded block per compression.
        DigestToWords(u, uWords);
        // T starts as the first U, so with one iteration zero rounds follow and T is already the
        // block.
        std::memcpy(tWords, uWords, sizeof tWords);
        // State alone is enough here because a whole pad leaves no bytes waiting in the context's
        // buffer.
        PBKDF2Rounds(inner.State, outer.State, uWords, tWords, iterations - 1);
        WordsToDigest(tWords, t);

        const std::size_t take = std::min<std::size_t>(t.size(), result.size() - offset);
        std::memcpy(result.data() + offset, t.data(), take);
        offset += take;
    }

    SecureZero(u.data(), u.size());
    SecureZero(t.data(), t.size());
    SecureZero(uWords, sizeof uWords);
    SecureZero(tWords, sizeof tWords);
    // The keyed contexts can compute HMACs without the password, so they are wiped like any other
    // secret.
    SecureZero(&inner, sizeof inner);
    SecureZero(&outer, sizeof outer);
    SecureZero(&work, sizeof work);
    return result;
}
