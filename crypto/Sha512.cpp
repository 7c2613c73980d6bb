// SHA-512 (FIPS 180-4): the compression function, the streaming context and the one-shot form.
// Portable code only: it serves HMAC-SHA512 for one-time codes, where messages are 8 bytes.
#include "VaultCrypto.h"

#include <cstring>

namespace {

// clang-format off
// FIPS 180-4 section 4.2.3: the first 64 bits of the fractional parts of the cube roots of the
// first 80 primes.
constexpr std::uint64_t K[80] = {
    0x428a2f98d728ae22ull, 0x7137449123ef65cdull, 0xb5c0fbcfec4d3b2full, 0xe9b5dba58189dbbcull,
    0x3956c25bf348b538ull, 0x59f111f1b605d019ull, 0x923f82a4af194f9bull, 0xab1c5ed5da6d8118ull,
    0xd807aa98a3030242ull, 0x12835b0145706fbeull, 0x243185be4ee4b28cull, 0x550c7dc3d5ffb4e2ull,
    0x72be5d74f27b896full, 0x80deb1fe3b1696b1ull, 0x9bdc06a725c71235ull, 0xc19bf174cf692694ull,
    0xe49b69c19ef14ad2ull, 0xefbe4786384f25e3ull, 0x0fc19dc68b8cd5b5ull, 0x240ca1cc77ac9c65ull,
    0x2de92c6f592b0275ull, 0x4a7484aa6ea6e483ull, 0x5cb0a9dcbd41fbd4ull, 0x76f988da831153b5ull,
    0x983e5152ee66dfabull, 0xa831c66d2db43210ull, 0xb00327c898fb213full, 0xbf597fc7beef0ee4ull,
    0xc6e00bf33da88fc2ull, 0xd5a79147930aa725ull, 0x06ca6351e003826full, 0x142929670a0e6e70ull,
    0x27b70a8546d22ffcull, 0x2e1b21385c26c926ull, 0x4d2c6dfc5ac42aedull, 0x53380d139d95b3dfull,
    0x650a73548baf63deull, 0x766a0abb3c77b2a8ull, 0x81c2c92e47edaee6ull, 0x92722c851482353bull,
    0xa2bfe8a14cf10364ull, 0xa81a664bbc423001ull, 0xc24b8b70d0f89791ull, 0xc76c51a30654be30ull,
    0xd192e819d6ef5218ull, 0xd69906245565a910ull, 0xf40e35855771202aull, 0x106aa07032bbd1b8ull,
    0x19a4c116b8d2d0c8ull, 0x1e376c085141ab53ull, 0x2748774cdf8eeb99ull, 0x34b0bcb5e19b48a8ull,
    0x391c0cb3c5c95a63ull, 0x4ed8aa4ae3418acbull, 0x5b9cca4f7763e373ull, 0x682e6ff3d6b2b8a3ull,
    0x748f82ee5defb2fcull, 0x78a5636f43172f60ull, 0x84c87814a1f0ab72ull, 0x8cc702081a6439ecull,
    0x90befffa23631e28ull, 0xa4506cebde82bde9ull, 0xbef9a3f7b2c67915ull, 0xc67178f2e372532bull,
    0xca273eceea26619cull, 0xd186b8c721c0c207ull, 0xeada7dd6cde0eb1eull, 0xf57d4f7fee6ed178ull,
    0x06f067aa72176fbaull, 0x0a637dc5a2c898a6ull, 0x113f9804bef90daeull, 0x1b710b35131c471bull,
    0x28db77f523047d84ull, 0x32caab7b40c72493ull, 0x3c9ebe0a15c9bebcull, 0x431d67c49c100d4cull,
    0x4cc5d4becb3e42b6ull, 0x597f299cfc657e2aull, 0x5fcb6fab3ad6faecull, 0x6c44198c4a475817ull,
};
// FIPS 180-4 section 5.3.5: the initial hash value H(0), the first 64 bits of the fractional
// parts of the square roots of the first 8 primes.
constexpr std::uint64_t InitialHash[8] = {
    0x6a09e667f3bcc908ull, 0xbb67ae8584caa73bull, 0x3c6ef372fe94f82bull, 0xa54ff53a5f1d36f1ull,
    0x510e527fade682d1ull, 0x9b05688c2b3e6c1full, 0x1f83d9abfb41bd6bull, 0x5be0cd19137e2179ull,
};
// clang-format on

constexpr std::uint64_t RotR(std::uint64_t x, int n)
{
    // n must lie between 1 and 63 to keep both shifts defined. The callers below pass constants
    // from 1 to 61.
    return (x >> n) | (x << (64 - n));
}
constexpr std::uint64_t Ch(std::uint64_t x, std::uint64_t y, std::uint64_t z)
{
    // Each bit of x selects the matching bit of y where it is 1 and of z where it is 0.
    return (x & y) ^ (~x & z);
}
constexpr std::uint64_t Maj(std::uint64_t x, std::uint64_t y, std::uint64_t z)
{
    // Each result bit is the value held by at least two of the three inputs.
    return (x & y) ^ (x & z) ^ (y & z);
}
constexpr std::uint64_t Sigma0(std::uint64_t x)
{
    return RotR(x, 28) ^ RotR(x, 34) ^ RotR(x, 39);
}
constexpr std::uint64_t Sigma1(std::uint64_t x)
{
    return RotR(x, 14) ^ RotR(x, 18) ^ RotR(x, 41);
}
constexpr std::uint64_t SmallSigma0(std::uint64_t x)
{
    // The last term shifts without wrapping, unlike the two rotations before it.
    return RotR(x, 1) ^ RotR(x, 8) ^ (x >> 7);
}
constexpr std::uint64_t SmallSigma1(std::uint64_t x)
{
    return RotR(x, 19) ^ RotR(x, 61) ^ (x >> 6);
}

std::uint64_t LoadBE64(const std::uint8_t* p)
{
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) {
        // The first byte read is pushed up by all the later ones and ends in the top eight bits,
        // whatever the host's byte order.
        v = (v << 8) | p[i];
    }
    return v;
}

void StoreBE64(std::uint8_t* p, std::uint64_t v)
{
    for (int i = 0; i < 8; ++i) {
        // The shift runs from 56 for the first byte down to 0 for the last, the reverse of
        // LoadBE64.
        p[i] = static_cast<std::uint8_t>(v >> (56 - 8 * i));
    }
}

// FIPS 180-4 section 6.4.2 for `count` blocks of 128 bytes, with the schedule kept as a rolling
// window of 16 words as in SHA-256.
void SHA512Compress(std::uint64_t state[8], const std::uint8_t* blocks, std::size_t count)
{
    std::uint64_t w[16];
    for (std::size_t n = 0; n < count; ++n, blocks += 128) {
        for (int t = 0; t < 16; ++t) {
            // Reloading all 16 words is needed for each block, because the rounds below overwrite
            // them with later schedule words.
            w[t] = LoadBE64(blocks + 8 * t);
        }
        // The working variables start from the state the previous block left, so blocks must be
        // given in message order.
        std::uint64_t a = state[0], b = state[1], c = state[2], d = state[3];
        std::uint64_t e = state[4], f = state[5], g = state[6], h = state[7];
        for (int t = 0; t < 80; ++t) {
            if (t >= 16) {
                // The slot being updated still holds W[t-16], which += keeps as one of the four
                // terms. At t = 20, slot 4 holds W[4] and gains terms from slots 2, 13 and 5,
                // which hold W[18], W[13] and W[5]. For t below 16 the loaded message words are
                // used unchanged.
                w[t & 15] += SmallSigma1(w[(t - 2) & 15]) + w[(t - 7) & 15] + SmallSigma0(w[(t - 15) & 15]);
            }
            // t1 and t2 use the old values of all eight variables, so both must be computed before
            // the moves below. The sums wrap modulo 2^64, as the algorithm requires.
            const std::uint64_t t1 = h + Sigma1(e) + Ch(e, f, g) + K[t] + w[t & 15];
            const std::uint64_t t2 = Sigma0(a) + Maj(a, b, c);
            h = g;
            g = f;
            f = e;
            // Reads d before the next line replaces it with c.
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        // The block's result is added to the state it started from, and that sum is the input to
        // the next block.
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
        state[4] += e;
        state[5] += f;
        state[6] += g;
        state[7] += h;
    }
    // The schedule is derived from the message (and in HMAC from the key).
    SecureZero(w, sizeof w);
}

}  // namespace

// Clearing the whole context sets Count and Total to zero, which SHA512Update relies on for its
// first call. Needed before each new message, also after SHA512Final.
void SHA512Init(TSHA512Context& context) noexcept
{
    std::memset(&context, 0, sizeof context);
    std::memcpy(context.State, InitialHash, sizeof InitialHash);
}

// Can be called repeatedly with pieces of any size; the digest depends only on the joined bytes.
// With 100 bytes pending and 300 arriving, 28 complete the buffered block, 256 are compressed as
// two blocks from the input and 16 stay in the buffer. Zero or negative lengths change nothing.
void SHA512Update(TSHA512Context& context, const std::uint8_t* data, std::int64_t length) noexcept
{
    if (length <= 0) {
        return;
    }
    context.Total += length;
    while (length > 0) {
        const std::int64_t room = 128 - context.Count;
        // Limiting the copy to the free room keeps Count from passing 128, so the test for a full
        // block below can use equality.
        const std::int64_t take = length < room ? length : room;
        std::memcpy(context.Buffer + context.Count, data, static_cast<std::size_t>(take));
        context.Count += static_cast<std::int32_t>(take);
        data += take;
        length -= take;
        if (context.Count == 128) {
            SHA512Compress(context.State, context.Buffer, 1);
            // Resetting Count also lets the test below send the remaining whole blocks past the
            // buffer. Between calls Count therefore stays from 0 to 127.
            context.Count = 0;
        }
        // Whole blocks are compressed straight from the input.
        if (context.Count == 0 && length >= 128) {
            const auto blocks = static_cast<std::size_t>(length / 128);
            SHA512Compress(context.State, data, blocks);
            data += blocks * 128;
            length -= static_cast<std::int64_t>(blocks * 128);
        }
    }
}

void SHA512Final(TSHA512Context& context, TSHA512Digest& digest) noexcept
{
    // The length field is 128 bits; a byte count of 64 bits carries into its upper half.
    const auto total = static_cast<std::uint64_t>(context.Total);
    // These are the three bits that the shift by 3 below pushes out of the low word. A total of
    // 2^61 bytes gives a high word of 1 and a low word of 0. Both are computed before SHA512Update
    // adds the padding to Total.
    const std::uint64_t bitLengthHigh = total >> 61;
    const std::uint64_t bitLengthLow = total << 3;

    std::uint8_t padding[144] = {0x80};
    // p places the 16-byte length so that it ends a block. With 8 bytes pending p is 104, and 8 +
    // 104 + 16 = 128. With 120 pending there is no room left for it, so p is 120 and the padding
    // runs through a second block to 256. The largest p is 128, which with the length needs all
    // 144 bytes.
    const int p = context.Count < 112 ? 112 - context.Count : 240 - context.Count;
    StoreBE64(padding + p, bitLengthHigh);
    StoreBE64(padding + p + 8, bitLengthLow);
    // This completes the last block, so Count returns to 0 and State holds the final hash words.
    SHA512Update(context, padding, p + 16);

    for (int i = 0; i < 8; ++i) {
        StoreBE64(digest.data() + 8 * i, context.State[i]);
    }
    // Has to follow the loop above, which still reads State. It removes the chaining state and any
    // message bytes left in the buffer.
    SecureZero(&context, sizeof context);
}

// Runs the three streaming steps on a local context, which SHA512Final wipes before the return. An
// empty span is valid: the update does nothing and the padding alone forms the single block.
TSHA512Digest SHA512OfBytes(std::span<const std::uint8_t> data) noexcept
{
    TSHA512Context context;
    SHA512Init(context);
    SHA512Update(context, data.data(), static_cast<std::int64_t>(data.size()));
    TSHA512Digest digest;
    SHA512Final(context, digest);
    return digest;
}
