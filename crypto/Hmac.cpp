// HMAC (RFC 2104). HMAC-SHA256 with keyed inner and outer contexts that callers may reuse for many
// messages; HMAC-SHA1 and HMAC-SHA512 one-shot, for one-time codes.
#include "VaultCrypto.h"

#include <cstring>

// Computes HMAC in two forms. For SHA-256, HMACSHA256Prepare absorbs the padded key into an inner
// and an outer context, the caller feeds the message to the inner one or a copy of it, and
// HMACSHA256Finish turns that into the tag; PBKDF2SHA256 reuses one prepared pair for many
// messages. SHA-1 and SHA-512 go through HmacOf, which runs both passes in one call. HMACWith
// picks among the three at run time and returns the tag as bytes.
void HMACSHA256Prepare(std::span<const std::uint8_t> key, TSHA256Context& inner, TSHA256Context& outer) noexcept
{
    // The zero fill is part of the result: a 4-byte key is followed by 60 zero bytes, and a
    // 65-byte key becomes 32 digest bytes and 32 zeros.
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
        // Rebuilt from keyBlock rather than from the inner pad, so keyBlock may be wiped only
        // after this loop.
        pad[i] = keyBlock[i] ^ 0x5c;
    }
    SHA256Init(outer);
    SHA256Update(outer, pad, sizeof pad);

    SecureZero(keyBlock, sizeof keyBlock);
    SecureZero(pad, sizeof pad);
}

// Consumes `message`, which must descend from the inner context prepared with the same key;
// `outer` is only read, so it can finish further messages.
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

// HMAC over SHA-1 and SHA-512 (RFC 2104 with the block sizes of RFC 4226 and RFC 4231): one-shot
// only, for one-time codes. The same steps as above, written once for any hash of the family.
namespace {

// Gives HmacOf a uniform set of static names for the SHA-1 functions, so the hash is chosen at
// compile time.
struct TSHA1Hash {
    using TContext = TSHA1Context;
    using TDigest = TSHA1Digest;
    static constexpr std::size_t BlockSize = 64;
    static void Init(TContext& c) noexcept { SHA1Init(c); }
    static void Update(TContext& c, const std::uint8_t* d, std::int64_t n) noexcept { SHA1Update(c, d, n); }
    static void Final(TContext& c, TDigest& d) noexcept { SHA1Final(c, d); }
    static TDigest OfBytes(std::span<const std::uint8_t> d) noexcept { return SHA1OfBytes(d); }
};

struct TSHA512Hash {
    using TContext = TSHA512Context;
    using TDigest = TSHA512Digest;
    // Decides when a key is hashed first: a 100-byte key is used as it stands here, but is reduced
    // to its 20-byte digest with TSHA1Hash.
    static constexpr std::size_t BlockSize = 128;
    static void Init(TContext& c) noexcept { SHA512Init(c); }
    static void Update(TContext& c, const std::uint8_t* d, std::int64_t n) noexcept { SHA512Update(c, d, n); }
    static void Final(TContext& c, TDigest& d) noexcept { SHA512Final(c, d); }
    static TDigest OfBytes(std::span<const std::uint8_t> d) noexcept { return SHA512OfBytes(d); }
};

template <typename H>
typename H::TDigest HmacOf(std::span<const std::uint8_t> key, std::span<const std::uint8_t> message) noexcept
{
    std::uint8_t keyBlock[H::BlockSize] = {};
    if (key.size() <= sizeof keyBlock) {
        if (!key.empty()) {
            std::memcpy(keyBlock, key.data(), key.size());
        }
    } else {
        // A key longer than the block is replaced by its digest.
        typename H::TDigest keyDigest = H::OfBytes(key);
        std::memcpy(keyBlock, keyDigest.data(), keyDigest.size());
        SecureZero(keyDigest.data(), keyDigest.size());
    }

    std::uint8_t pad[H::BlockSize];
    typename H::TContext context;
    for (std::size_t i = 0; i < sizeof pad; ++i) {
        pad[i] = keyBlock[i] ^ 0x36;
    }
    H::Init(context);
    H::Update(context, pad, sizeof pad);
    H::Update(context, message.data(), static_cast<std::int64_t>(message.size()));
    typename H::TDigest innerDigest;
    H::Final(context, innerDigest);

    for (std::size_t i = 0; i < sizeof pad; ++i) {
        pad[i] = keyBlock[i] ^ 0x5c;
    }
    // The same context serves the outer pass, so the inner digest has to be taken out before this
    // reset.
    H::Init(context);
    H::Update(context, pad, sizeof pad);
    H::Update(context, innerDigest.data(), static_cast<std::int64_t>(innerDigest.size()));
    typename H::TDigest tag;
    H::Final(context, tag);

    SecureZero(keyBlock, sizeof keyBlock);
    SecureZero(pad, sizeof pad);
    SecureZero(innerDigest.data(), innerDigest.size());
    return tag;
}

}  // namespace

TSHA1Digest HMACSHA1(std::span<const std::uint8_t> key, std::span<const std::uint8_t> message) noexcept
{
    return HmacOf<TSHA1Hash>(key, message);
}

TSHA512Digest HMACSHA512(std::span<const std::uint8_t> key, std::span<const std::uint8_t> message) noexcept
{
    return HmacOf<TSHA512Hash>(key, message);
}

TBytes HMACWith(THashAlgorithm algorithm, std::span<const std::uint8_t> key, std::span<const std::uint8_t> message)
{
    // Takes the digest by value and wipes that copy once the bytes are in the vector, whose length
    // follows the hash: 20, 32 or 64.
    const auto toBytes = [](auto digest) {
        TBytes bytes(digest.begin(), digest.end());
        SecureZero(digest.data(), digest.size());
        return bytes;
    };
    switch (algorithm) {
    case THashAlgorithm::haSHA1:
        return toBytes(HMACSHA1(key, message));
    case THashAlgorithm::haSHA256:
        return toBytes(HMACSHA256(key, message));
    case THashAlgorithm::haSHA512:
        return toBytes(HMACSHA512(key, message));
    }
    // Reached only with a value that is none of the enumerators handled above, such as one cast
    // from an integer.
    throw std::invalid_argument("unknown hash algorithm");
}
