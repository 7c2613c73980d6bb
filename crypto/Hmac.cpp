// HMAC-SHA256 (RFC 2104): keyed inner and outer contexts that callers may reuse for many messages.
#include "VaultCrypto.h"

#include <cstring>

void HMACSHA256Prepare(std::span<const std::uint8_t> key, TSHA256Context& inner, TSHA256Context& outer) noexcept
{
    std::uint8_t keyBlock[64] = {};
    if (key.size() <= sizeof keyBlock) {
        if (!key.empty()) {
            std::memcpy(keyBlock, key.data(), key.size());
        }
    } else {
        // A key longer than the block is replaced by its digest.
        TSHA256Digest keyDigest = SHA256OfBytes(key);
        std::memcpy(keyBlock, keyDigest.data(), keyDigest.size());
        SecureZero(keyDigest.data(), keyDigest.size());
    }

    std::uint8_t pad[64];
    for (std::size_t i = 0; i < sizeof pad; ++i) {
        pad[i] = keyBlock[i] ^ 0x36;
    }
    SHA256Init(inner);
    SHA256Update(inner, pad, sizeof pad);
    for (std::size_t i = 0; i < sizeof pad; ++i) {
        pad[i] = keyBlock[i] ^ 0x5c;
    }
    SHA256Init(outer);
    SHA256Update(outer, pad, sizeof pad);

    SecureZero(keyBlock, sizeof keyBlock);
    SecureZero(pad, sizeof pad);
}

void HMACSHA256Finish(TSHA256Context& message, const TSHA256Context& outer, TSHA256Digest& tag) noexcept
{
    TSHA256Digest innerDigest;
    SHA256Final(message, innerDigest);
    TSHA256Context outerCopy = outer;
    SHA256Update(outerCopy, innerDigest.data(), static_cast<std::int64_t>(innerDigest.size()));
    SHA256Final(outerCopy, tag);
    SecureZero(innerDigest.data(), innerDigest.size());
}

TSHA256Digest HMACSHA256(std::span<const std::uint8_t> key, std::span<const std::uint8_t> message) noexcept
{
    TSHA256Context inner;
    TSHA256Context outer;
    HMACSHA256Prepare(key, inner, outer);
    if (!message.empty()) {
        SHA256Update(inner, message.data(), static_cast<std::int64_t>(message.size()));
    }
    TSHA256Digest tag;
    HMACSHA256Finish(inner, outer, tag);
    SecureZero(&outer, sizeof outer);
    return tag;
}
