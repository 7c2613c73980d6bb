// SHA-256 compression on the x86 SHA extensions, and PBKDF2's inner loop on them.
//
// Only these functions are compiled for the SHA, SSSE3 and SSE4.1 instructions; they run only when
// cpuid reports them. The state lives in two registers in the order the instructions want
// (ABEF and CDGH); the message schedule is four registers of four words.
#include "CryptoPaths.h"
#include "Sha256Constants.h"

#if defined(__x86_64__)

#include <immintrin.h>

#define KH_SHA_TARGET __attribute__((target("sha,ssse3,sse4.1")))
#define KH_SHA_INLINE __attribute__((target("sha,ssse3,sse4.1"), always_inline)) inline

namespace {

constexpr const std::uint32_t (&K)[64] = Sha256K;

// Words in state order (A B C D | E F G H) to the instructions' order (A B E F | C D G H).
KH_SHA_INLINE void ToAbefCdgh(__m128i abcd, __m128i efgh, __m128i& abef, __m128i& cdgh)
{
    const __m128i cdab = _mm_shuffle_epi32(abcd, 0xB1);
    const __m128i hgfe = _mm_shuffle_epi32(efgh, 0x1B);
    abef = _mm_alignr_epi8(cdab, hgfe, 8);
    cdgh = _mm_blend_epi16(hgfe, cdab, 0xF0);
}

KH_SHA_INLINE void FromAbefCdgh(__m128i abef, __m128i cdgh, __m128i& abcd, __m128i& efgh)
{
    const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
    const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
    abcd = _mm_blend_epi16(feba, dchg, 0xF0);
    efgh = _mm_alignr_epi8(dchg, feba, 8);
}

// 64 rounds over the message words m[0..3] (four words each, in order), added into the state.
KH_SHA_INLINE void Compress(__m128i& abef, __m128i& cdgh, __m128i m0, __m128i m1, __m128i m2, __m128i m3)
{
    const __m128i abefStart = abef;
    const __m128i cdghStart = cdgh;
    __m128i m[4] = {m0, m1, m2, m3};
#pragma GCC unroll 16
    for (int g = 0; g < 16; ++g) {
        __m128i words = _mm_add_epi32(m[g & 3], _mm_load_si128(reinterpret_cast<const __m128i*>(K + 4 * g)));
        cdgh = _mm_sha256rnds2_epu32(cdgh, abef, words);
        if (g >= 3 && g <= 14) {
            // Finish the schedule words of group g + 1.
            const __m128i shifted = _mm_alignr_epi8(m[g & 3], m[(g + 3) & 3], 4);
            m[(g + 1) & 3] = _mm_sha256msg2_epu32(_mm_add_epi32(m[(g + 1) & 3], shifted), m[g & 3]);
        }
        words = _mm_shuffle_epi32(words, 0x0E);
        abef = _mm_sha256rnds2_epu32(abef, cdgh, words);
        if (g >= 1 && g <= 12) {
            // Start the schedule words of group g + 3.
            m[(g + 3) & 3] = _mm_sha256msg1_epu32(m[(g + 3) & 3], m[g & 3]);
        }
    }
    abef = _mm_add_epi32(abef, abefStart);
    cdgh = _mm_add_epi32(cdgh, cdghStart);
}

KH_SHA_INLINE __m128i LoadWordsBE(const std::uint8_t* p)
{
    const __m128i byteSwap = _mm_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);
    return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), byteSwap);
}

KH_SHA_INLINE __m128i LoadWords(const std::uint32_t* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

KH_SHA_INLINE void StoreWords(std::uint32_t* p, __m128i v)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

}  // namespace

KH_SHA_TARGET void SHA256CompressShaNi(std::uint32_t state[8], const std::uint8_t* blocks, std::size_t count)
{
    __m128i abef, cdgh;
    ToAbefCdgh(LoadWords(state), LoadWords(state + 4), abef, cdgh);
    for (std::size_t n = 0; n < count; ++n, blocks += 64) {
        Compress(abef, cdgh, LoadWordsBE(blocks), LoadWordsBE(blocks + 16), LoadWordsBE(blocks + 32),
                 LoadWordsBE(blocks + 48));
    }
    __m128i abcd, efgh;
    FromAbefCdgh(abef, cdgh, abcd, efgh);
    StoreWords(state, abcd);
    StoreWords(state + 4, efgh);
}

KH_SHA_TARGET void PBKDF2RoundsShaNi(const std::uint32_t inner[8], const std::uint32_t outer[8], std::uint32_t u[8],
                                     std::uint32_t t[8], std::uint32_t rounds)
{
    __m128i innerAbef, innerCdgh, outerAbef, outerCdgh;
    ToAbefCdgh(LoadWords(inner), LoadWords(inner + 4), innerAbef, innerCdgh);
    ToAbefCdgh(LoadWords(outer), LoadWords(outer + 4), outerAbef, outerCdgh);
    // The padding of a 32-byte message after a 64-byte pad: 0x80, zeros, bit length 768.
    const __m128i padding0 = _mm_set_epi32(0, 0, 0, static_cast<int>(0x80000000u));
    const __m128i padding1 = _mm_set_epi32(768, 0, 0, 0);

    __m128i u0 = LoadWords(u), u1 = LoadWords(u + 4);
    __m128i t0 = LoadWords(t), t1 = LoadWords(t + 4);
    for (std::uint32_t round = 0; round < rounds; ++round) {
        __m128i abef = innerAbef, cdgh = innerCdgh;
        Compress(abef, cdgh, u0, u1, padding0, padding1);
        __m128i d0, d1;
        FromAbefCdgh(abef, cdgh, d0, d1);
        abef = outerAbef;
        cdgh = outerCdgh;
        Compress(abef, cdgh, d0, d1, padding0, padding1);
        FromAbefCdgh(abef, cdgh, u0, u1);
        t0 = _mm_xor_si128(t0, u0);
        t1 = _mm_xor_si128(t1, u1);
    }
    StoreWords(u, u0);
    StoreWords(u + 4, u1);
    StoreWords(t, t0);
    StoreWords(t + 4, t1);
}

#endif
