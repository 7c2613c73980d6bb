// PBKDF2 with HMAC-SHA256 as the pseudo-random function (RFC 8018 section 5.2).
#include "VaultCrypto.h"

#include <algorithm>
#include <cstring>

TBytes PBKDF2SHA256(std::span<const std::uint8_t> password, std::span<const std::uint8_t> salt,
                    std::uint32_t iterations, std::int32_t length)
{
    if (iterations == 0) {
        iterations = 1;
    }
    if (length <= 0) {
        return {};
    }
    TBytes result(static_cast<std::size_t>(length));

    // The keyed contexts are computed once and copied for every HMAC, so each iteration costs two
    // compressions instead of four.
    TSHA256Context inner;
    TSHA256Context outer;
    HMACSHA256Prepare(password, inner, outer);

    TSHA256Context work;
    TSHA256Digest u;
    TSHA256Digest t;
    const std::int64_t blockCount = (std::int64_t{length} + 31) / 32;
    std::size_t offset = 0;
    for (std::int64_t block = 1; block <= blockCount; ++block) {
        const std::uint8_t index[4] = {static_cast<std::uint8_t>(block >> 24), static_cast<std::uint8_t>(block >> 16),
                                       static_cast<std::uint8_t>(block >> 8), static_cast<std::uint8_t>(block)};
        work = inner;
        if (!salt.empty()) {
            SHA256Update(work, salt.data(), static_cast<std::int64_t>(salt.size()));
        }
        SHA256Update(work, index, sizeof index);
        HMACSHA256Finish(work, outer, u);
        t = u;

        for (std::uint32_t round = 1; round < iterations; ++round) {
            work = inner;
            SHA256Update(work, u.data(), static_cast<std::int64_t>(u.size()));
            HMACSHA256Finish(work, outer, u);
            for (std::size_t i = 0; i < t.size(); ++i) {
                t[i] ^= u[i];
            }
        }

        const std::size_t take = std::min<std::size_t>(t.size(), result.size() - offset);
        std::memcpy(result.data() + offset, t.data(), take);
        offset += take;
    }

    SecureZero(u.data(), u.size());
    SecureZero(t.data(), t.size());
    SecureZero(&inner, sizeof inner);
    SecureZero(&outer, sizeof outer);
    SecureZero(&work, sizeof work);
    return result;
}
