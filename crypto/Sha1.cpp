// SHA-1 (FIPS 180-4): the compression function, the streaming context and the one-shot form.
// Used only inside HMAC for one-time codes (RFC 4226, RFC 6238), where its collision weakness
// does not matter; nothing else in the program hashes with it.
#include "VaultCrypto.h"

#include <cstring>

namespace {

// FIPS 180-4 section 5.3.1: the initial hash value H(0).
constexpr std::uint32_t InitialHash[5] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476, 0xc3d2e1f0};

constexpr std::uint32_t RotL(std::uint32_t x, int n)
{
    return (x << n) | (x >> (32 - n));
}

// FIPS 180-4 section 4.1.1: f(t) and K(t) for the four groups of 20 rounds.
constexpr std::uint32_t Ch(std::uint32_t x, std::uint32_t y, std::uint32_t z)
{
    return (x & y) ^ (~x & z);
}
constexpr std::uint32_t Parity(std::uint32_t x, std::uint32_t y, std::uint32_t z)
{
    return x ^ y ^ z;
}
constexpr std::uint32_t Maj(std::uint32_t x, std::uint32_t y, std::uint32_t z)
{
    return (x & y) ^ (x & z) ^ (y & z);
}

std::uint32_t LoadBE32(const std::uint8_t* p)
{
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]};
}

void StoreBE32(std::uint8_t* p, std::uint32_t v)
{
    p[0] = static_cast<std::uint8_t>(v >> 24);
    p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
}

// FIPS 180-4 section 6.1.2 for `count` blocks of 64 bytes. The schedule is kept as a rolling
// window of 16 words (W[t] needs W[t-3], W[t-8], W[t-14] and W[t-16]).
void SHA1Compress(std::uint32_t state[5], const std::uint8_t* blocks, std::size_t count)
{
    std::uint32_t w[16];
    for (std::size_t n = 0; n < count; ++n, blocks += 64) {
        for (int t = 0; t < 16; ++t) {
            w[t] = LoadBE32(blocks + 4 * t);
        }
        std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
        for (int t = 0; t < 80; ++t) {
            if (t >= 16) {
                w[t & 15] = RotL(w[(t - 3) & 15] ^ w[(t - 8) & 15] ^ w[(t - 14) & 15] ^ w[t & 15], 1);
            }
            std::uint32_t f;
            std::uint32_t k;
            if (t < 20) {
                f = Ch(b, c, d);
                k = 0x5a827999;
            } else if (t < 40) {
                f = Parity(b, c, d);
                k = 0x6ed9eba1;
            } else if (t < 60) {
                f = Maj(b, c, d);
                k = 0x8f1bbcdc;
            } else {
                f = Parity(b, c, d);
                k = 0xca62c1d6;
            }
            const std::uint32_t temp = RotL(a, 5) + f + e + k + w[t & 15];
            e = d;
            d = c;
            c = RotL(b, 30);
            b = a;
            a = temp;
        }
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
        state[4] += e;
    }
    // The schedule is derived from the message (and in HMAC from the key).
    SecureZero(w, sizeof w);
}

}  // namespace

void SHA1Init(TSHA1Context& context) noexcept
{
    std::memset(&context, 0, sizeof context);
    std::memcpy(context.State, InitialHash, sizeof InitialHash);
}

void SHA1Update(TSHA1Context& context, const std::uint8_t* data, std::int64_t length) noexcept
{
    if (length <= 0) {
        return;
    }
    context.Total += length;
    while (length > 0) {
        const std::int64_t room = 64 - context.Count;
        const std::int64_t take = length < room ? length : room;
        std::memcpy(context.Buffer + context.Count, data, static_cast<std::size_t>(take));
        context.Count += static_cast<std::int32_t>(take);
        data += take;
        length -= take;
        if (context.Count == 64) {
            SHA1Compress(context.State, context.Buffer, 1);
            context.Count = 0;
        }
        // Whole blocks are compressed straight from the input.
        if (context.Count == 0 && length >= 64) {
            const auto blocks = static_cast<std::size_t>(length / 64);
            SHA1Compress(context.State, data, blocks);
            data += blocks * 64;
            length -= static_cast<std::int64_t>(blocks * 64);
        }
    }
}

void SHA1Final(TSHA1Context& context, TSHA1Digest& digest) noexcept
{
    const std::uint64_t bitLength = static_cast<std::uint64_t>(context.Total) * 8;

    std::uint8_t padding[72] = {0x80};
    const int p = context.Count < 56 ? 56 - context.Count : 120 - context.Count;
    for (int i = 0; i < 8; ++i) {
        padding[p + i] = static_cast<std::uint8_t>(bitLength >> (56 - 8 * i));
    }
    SHA1Update(context, padding, p + 8);

    for (int i = 0; i < 5; ++i) {
        StoreBE32(digest.data() + 4 * i, context.State[i]);
    }
    SecureZero(&context, sizeof context);
}

TSHA1Digest SHA1OfBytes(std::span<const std::uint8_t> data) noexcept
{
    TSHA1Context context;
    SHA1Init(context);
    SHA1Update(context, data.data(), static_cast<std::int64_t>(data.size()));
    TSHA1Digest digest;
    SHA1Final(context, digest);
    return digest;
}
