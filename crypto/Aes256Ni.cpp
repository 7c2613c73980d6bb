// AES-256 on AES-NI: key expansion, one block, and counter mode with eight blocks in flight.
//
// Only these functions are compiled for the AES instructions; they run only when cpuid reports
// them. The round keys have the same byte layout as the portable key schedule.
#include "CryptoPaths.h"

#if defined(__x86_64__)

#include <immintrin.h>

#define KH_AES_TARGET __attribute__((target("aes,ssse3")))
#define KH_AES_INLINE __attribute__((target("aes,ssse3"), always_inline)) inline

namespace {

// The words w[i-8..i-5] XOR-accumulated: w[i] = w[i-8] ^ temp, w[i+1] = w[i-7] ^ w[i], ...
KH_AES_INLINE __m128i Accumulate(__m128i previous, __m128i temp)
{
    previous = _mm_xor_si128(previous, _mm_slli_si128(previous, 4));
    previous = _mm_xor_si128(previous, _mm_slli_si128(previous, 4));
    previous = _mm_xor_si128(previous, _mm_slli_si128(previous, 4));
    return _mm_xor_si128(previous, temp);
}

// Round keys 2k (RotWord, SubWord, round constant) and 2k + 1 (SubWord only).
#define KH_EXPAND_PAIR(even, odd, rcon)                                                                                \
    rk[even] = Accumulate(rk[(even)-2], _mm_shuffle_epi32(_mm_aeskeygenassist_si128(rk[(even)-1], rcon), 0xFF));       \
    if ((odd) < 15) {                                                                                                  \
        rk[odd] = Accumulate(rk[(odd)-2], _mm_shuffle_epi32(_mm_aeskeygenassist_si128(rk[even], 0x00), 0xAA));         \
    }

KH_AES_INLINE void LoadRoundKeys(const TAESRoundKeys& roundKeys, __m128i rk[15])
{
    for (int i = 0; i < 15; ++i) {
        rk[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(roundKeys.Bytes + 16 * i));
    }
}

KH_AES_INLINE __m128i Encrypt(const __m128i rk[15], __m128i block)
{
    block = _mm_xor_si128(block, rk[0]);
#pragma GCC unroll 13
    for (int round = 1; round < 14; ++round) {
        block = _mm_aesenc_si128(block, rk[round]);
    }
    return _mm_aesenclast_si128(block, rk[14]);
}

// The 16-byte counter block from its two big-endian halves.
inline __m128i CounterBlock(std::uint64_t high, std::uint64_t low)
{
    return _mm_set_epi64x(static_cast<long long>(__builtin_bswap64(low)),
                          static_cast<long long>(__builtin_bswap64(high)));
}

std::uint64_t LoadBE64(const std::uint8_t* p)
{
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) {
        v = (v << 8) | p[i];
    }
    return v;
}

void StoreBE64(std::uint8_t* p, std::uint64_t v)
{
    for (int i = 7; i >= 0; --i) {
        p[i] = static_cast<std::uint8_t>(v);
        v >>= 8;
    }
}

}  // namespace

KH_AES_TARGET void AES256ExpandKeyNi(TAESRoundKeys& roundKeys, const std::uint8_t key[32])
{
    __m128i rk[15];
    rk[0] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(key));
    rk[1] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(key + 16));
    KH_EXPAND_PAIR(2, 3, 0x01)
    KH_EXPAND_PAIR(4, 5, 0x02)
    KH_EXPAND_PAIR(6, 7, 0x04)
    KH_EXPAND_PAIR(8, 9, 0x08)
    KH_EXPAND_PAIR(10, 11, 0x10)
    KH_EXPAND_PAIR(12, 13, 0x20)
    KH_EXPAND_PAIR(14, 15, 0x40)
    for (int i = 0; i < 15; ++i) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(roundKeys.Bytes + 16 * i), rk[i]);
    }
    // Round keys may have been spilled to the stack.
    SecureZero(rk, sizeof rk);
}

KH_AES_TARGET void AES256EncryptBlockNi(const TAESRoundKeys& roundKeys, const std::uint8_t input[16],
                                        std::uint8_t output[16])
{
    __m128i rk[15];
    LoadRoundKeys(roundKeys, rk);
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(input));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(output), Encrypt(rk, block));
    SecureZero(rk, sizeof rk);
}

KH_AES_TARGET void AES256CTRNi(const TAESRoundKeys& roundKeys, std::uint8_t counter[16], std::uint8_t* data,
                               std::size_t length)
{
    constexpr int InFlight = 8;
    __m128i rk[15];
    LoadRoundKeys(roundKeys, rk);
    std::uint64_t high = LoadBE64(counter);
    std::uint64_t low = LoadBE64(counter + 8);
    // The counter as a little-endian 128-bit number; one byte reversal makes it the block.
    const __m128i reverse = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    auto next = [&high, &low]() {
        const __m128i block = CounterBlock(high, low);
        if (++low == 0) {
            ++high;  // the carry crosses into the upper half; all ones wraps to all zeros
        }
        return block;
    };

    while (length >= 16 * InFlight) {
        __m128i blocks[InFlight];
        if (low <= ~std::uint64_t{0} - (InFlight - 1)) {
            // No carry into the upper half inside this batch: the blocks are the counter plus i.
            const __m128i base = _mm_set_epi64x(static_cast<long long>(high), static_cast<long long>(low));
#pragma GCC unroll 8
            for (int i = 0; i < InFlight; ++i) {
                const __m128i value = _mm_add_epi64(base, _mm_set_epi64x(0, i));
                blocks[i] = _mm_xor_si128(_mm_shuffle_epi8(value, reverse), rk[0]);
            }
            low += InFlight;
            if (low == 0) {
                ++high;
            }
        } else {
#pragma GCC unroll 8
            for (int i = 0; i < InFlight; ++i) {
                blocks[i] = _mm_xor_si128(next(), rk[0]);
            }
        }
#pragma GCC unroll 13
        for (int round = 1; round < 14; ++round) {
#pragma GCC unroll 8
            for (int i = 0; i < InFlight; ++i) {
                blocks[i] = _mm_aesenc_si128(blocks[i], rk[round]);
            }
        }
#pragma GCC unroll 8
        for (int i = 0; i < InFlight; ++i) {
            auto* p = reinterpret_cast<__m128i*>(data + 16 * i);
            const __m128i keystream = _mm_aesenclast_si128(blocks[i], rk[14]);
            _mm_storeu_si128(p, _mm_xor_si128(_mm_loadu_si128(p), keystream));
        }
        data += 16 * InFlight;
        length -= 16 * InFlight;
    }
    while (length >= 16) {
        auto* p = reinterpret_cast<__m128i*>(data);
        _mm_storeu_si128(p, _mm_xor_si128(_mm_loadu_si128(p), Encrypt(rk, next())));
        data += 16;
        length -= 16;
    }
    if (length > 0) {
        // A final partial block uses the leading bytes of its keystream block.
        alignas(16) std::uint8_t keystream[16];
        _mm_store_si128(reinterpret_cast<__m128i*>(keystream), Encrypt(rk, next()));
        for (std::size_t i = 0; i < length; ++i) {
            data[i] ^= keystream[i];
        }
        SecureZero(keystream, sizeof keystream);
    }
    StoreBE64(counter, high);
    StoreBE64(counter + 8, low);
    SecureZero(rk, sizeof rk);
}

#endif
