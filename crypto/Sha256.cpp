// SHA-256 (FIPS 180-4): the compression function, the streaming context and the one-shot forms.
#include "CryptoPaths.h"
#include "Sha256Constants.h"
#include "VaultCrypto.h"

#include <cstring>

namespace {

// A reference to the shared table, not a copy. The SHA extension code binds the same Sha256K, so
// both compression paths take identical round constants and an edit to the table reaches both.
constexpr const std::uint32_t (&K)[64] = Sha256K;

// clang-format off
// FIPS 180-4 section 5.3.3: the initial hash value H(0).
constexpr std::uint32_t InitialHash[8] = {
    0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19,
};
// clang-format on

constexpr std::uint32_t RotR(std::uint32_t x, int n)
{
    // n must lie between 1 and 31, since shifting a 32-bit value by 32 is undefined. The callers
    // below pass constants from 2 to 25.
    return (x >> n) | (x << (32 - n));
}
constexpr std::uint32_t Ch(std::uint32_t x, std::uint32_t y, std::uint32_t z)
{
    return (x & y) ^ (~x & z);
}
constexpr std::uint32_t Maj(std::uint32_t x, std::uint32_t y, std::uint32_t z)
{
    return (x & y) ^ (x & z) ^ (y & z);
}
constexpr std::uint32_t Sigma0(std::uint32_t x)
{
    return RotR(x, 2) ^ RotR(x, 13) ^ RotR(x, 22);
}
constexpr std::uint32_t Sigma1(std::uint32_t x)
{
    return RotR(x, 6) ^ RotR(x, 11) ^ RotR(x, 25);
}
constexpr std::uint32_t SmallSigma0(std::uint32_t x)
{
    // The last term is a plain shift, so its low three bits drop out instead of wrapping round.
    return RotR(x, 7) ^ RotR(x, 18) ^ (x >> 3);
}
constexpr std::uint32_t SmallSigma1(std::uint32_t x)
{
    return RotR(x, 17) ^ RotR(x, 19) ^ (x >> 10);
}

// Reading byte by byte makes the result independent of the host's byte order and of the alignment
// of p. Bytes 00 00 03 00 give 0x300, which is 768.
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

// FIPS 180-4 section 6.2.2 for one block whose 16 message words are in `w`. The schedule is
// kept in `w` as a rolling window of 16 words (W[t] only needs W[t-2], W[t-7], W[t-15] and
// W[t-16]), so `w` ends up holding schedule words: callers overwrite it with zeros once they are
// done, before returning.
inline void CompressWords(std::uint32_t state[8], std::uint32_t w[16])
{
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    std::uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
#pragma GCC unroll 64
    for (int t = 0; t < 64; ++t) {
        if (t >= 16) {
            // The slot still holds W[t-16], so += supplies the fourth term of the recurrence. At t
            // = 16, slot 0 holds W[0] and gains terms from slots 14, 9 and 1.
            w[t & 15] += SmallSigma1(w[(t - 2) & 15]) + w[(t - 7) & 15] + SmallSigma0(w[(t - 15) & 15]);
        }
        const std::uint32_t t1 = h + Sigma1(e) + Ch(e, f, g) + K[t] + w[t & 15];
        const std::uint32_t t2 = Sigma0(a) + Maj(a, b, c);
        // Both sums are taken before the variables move, and the moves run from h downwards so
        // that each value is copied before its own slot is overwritten.
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    // Adding to the incoming state, instead of replacing it, chains this block to the ones before
    // it.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
}

}  // namespace

// All 16 words are reloaded for each block because CompressWords leaves later schedule words in
// them. A count of zero leaves the state as it was.
void SHA256CompressPortable(std::uint32_t state[8], const std::uint8_t* blocks, std::size_t count)
{
    std::uint32_t schedule[16];
    for (std::size_t n = 0; n < count; ++n, blocks += 64) {
        for (int t = 0; t < 16; ++t) {
            schedule[t] = LoadBE32(blocks + 4 * t);
        }
        CompressWords(state, schedule);
    }
    // The schedule is derived from the message (and in HMAC from the key).
    SecureZero(schedule, sizeof schedule);
}

// Both paths take the state in the same word order and update it in place, so the streaming code
// can ignore which one ran.
void SHA256Compress(std::uint32_t state[8], const std::uint8_t* blocks, std::size_t count)
{
#if defined(__x86_64__)
    if (ActiveCryptoPaths().Sha) {
        SHA256CompressShaNi(state, blocks, count);
        return;
    }
#endif
    SHA256CompressPortable(state, blocks, count);
}

// PBKDF2's inner loop on words: each HMAC of a 32-byte U is two compressions of fixed, padded
// blocks (64 bytes of pad already absorbed + 32 bytes of message = 768 bits).
void PBKDF2RoundsPortable(const std::uint32_t inner[8], const std::uint32_t outer[8], std::uint32_t u[8],
                          std::uint32_t t[8], std::uint32_t rounds)
{
    std::uint32_t schedule[16];
    std::uint32_t state[8];
    // Must run before each compression, which overwrites the whole schedule, padding included. The
    // words are already in host order and need no byte swap. Word 8 carries the 0x80 marker byte,
    // and words 9 to 14 are zero, covering the upper half of the length field.
    auto loadPaddedBlock = [&schedule](const std::uint32_t words[8]) {
        std::memcpy(schedule, words, 32);
        schedule[8] = 0x80000000u;
        std::memset(schedule + 9, 0, 6 * sizeof schedule[0]);
        schedule[15] = 768;
    };
    for (std::uint32_t round = 0; round < rounds; ++round) {
        loadPaddedBlock(u);
        std::memcpy(state, inner, sizeof state);
        CompressWords(state, schedule);
        // The inner digest has to reach the schedule before the next line replaces it in state
        // with the outer pad's state.
        loadPaddedBlock(state);
        std::memcpy(state, outer, sizeof state);
        CompressWords(state, schedule);
        for (int i = 0; i < 8; ++i) {
            u[i] = state[i];
            // t is only XORed into, so its starting value counts. u carries the latest output into
            // the next round, and zero rounds change neither.
            t[i] ^= state[i];
        }
    }
    SecureZero(schedule, sizeof schedule);
    SecureZero(state, sizeof state);
}

void SHA256Init(TSHA256Context& context) noexcept
{
    std::memset(&context, 0, sizeof context);
    std::memcpy(context.State, InitialHash, sizeof InitialHash);
}

// Feeds the input through the buffer until a block completes, then takes whole blocks directly.
// With 10 bytes pending and 200 arriving, 54 fill the buffer, 128 are compressed in place and the
// last 18 are buffered. An empty input returns before data is read.
void SHA256Update(TSHA256Context& context, const std::uint8_t* data, std::int64_t length) noexcept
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
            SHA256Compress(context.State, context.Buffer, 1);
            context.Count = 0;
        }
        // Whole blocks are compressed straight from the input.
        if (context.Count == 0 && length >= 64) {
            const auto blocks = static_cast<std::size_t>(length / 64);
            SHA256Compress(context.State, data, blocks);
            data += blocks * 64;
            length -= static_cast<std::int64_t>(blocks * 64);
        }
    }
}

void SHA256Final(TSHA256Context& context, TSHA256Digest& digest) noexcept
{
    // Taken before the padding goes through SHA256Update, which adds the padding's own length to
    // Total.
    const std::uint64_t bitLength = static_cast<std::uint64_t>(context.Total) * 8;

    std::uint8_t padding[72] = {0x80};
    // p is the offset of the length field within the padding, chosen so that the message ends on a
    // block boundary. With 3 bytes pending p is 53, and 3 + 53 + 8 = 64. With 60 pending the
    // length no longer fits, so p is 60 and the total is 128. The largest p is 64, which exactly
    // fills the 72 bytes.
    const int p = context.Count < 56 ? 56 - context.Count : 120 - context.Count;
    for (int i = 0; i < 8; ++i) {
        padding[p + i] = static_cast<std::uint8_t>(bitLength >> (56 - 8 * i));
    }
    SHA256Update(context, padding, p + 8);

    for (int i = 0; i < 8; ++i) {
        StoreBE32(digest.data() + 4 * i, context.State[i]);
    }
    // The wipe also clears the initial hash value, so the context needs SHA256Init before it can
    // be used again.
    SecureZero(&context, sizeof context);
}

TSHA256Digest SHA256OfBytes(std::span<const std::uint8_t> data) noexcept
{
    TSHA256Context context;
    SHA256Init(context);
    SHA256Update(context, data.data(), static_cast<std::int64_t>(data.size()));
    TSHA256Digest digest;
    SHA256Final(context, digest);
    return digest;
}

// Hashes the view's bytes as they stand, by its size: embedded zeros count and no terminator is
// added.
TSHA256Digest SHA256OfString(std::string_view text) noexcept
{
    return SHA256OfBytes(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}
