// Inside the crypto core: the hardware paths of the hot loops and the choice between them.
//
// The portable code is the reference and the fallback. On x86-64 processors with the SHA
// extensions and AES-NI, faster paths compute the same results; which path runs is decided once,
// at first use, from cpuid, and KEYHOLLOW_PORTABLE_CRYPTO=1 in the environment forces the portable
// one. Tests and benchmarks may switch paths to compare them.
#pragma once

#include "VaultCrypto.h"

#include <cstddef>
#include <cstdint>

struct TCryptoPaths {
    bool Sha = false;  // SHA-256 compression on the x86 SHA extensions
    bool Aes = false;  // AES-256 on AES-NI
};

// What this processor supports.
TCryptoPaths CpuCryptoPaths();
// What runs now: the processor's paths unless the environment forces the portable code.
TCryptoPaths ActiveCryptoPaths();
// For tests and benchmarks: switches paths; a path the processor lacks stays off.
void UseCryptoPaths(TCryptoPaths paths);

// SHA-256
// -------

// Compresses `count` consecutive 64-byte blocks into `state`.
void SHA256Compress(std::uint32_t state[8], const std::uint8_t* blocks, std::size_t count);
void SHA256CompressPortable(std::uint32_t state[8], const std::uint8_t* blocks, std::size_t count);

// Runs `rounds` PBKDF2 iterations after the first: U := HMAC(password, U) from the keyed inner and
// outer states (each after its 64-byte pad), then T := T XOR U. U and T are held as 8 words.
void PBKDF2Rounds(const std::uint32_t inner[8], const std::uint32_t outer[8], std::uint32_t u[8], std::uint32_t t[8],
                  std::uint32_t rounds);
void PBKDF2RoundsPortable(const std::uint32_t inner[8], const std::uint32_t outer[8], std::uint32_t u[8],
                          std::uint32_t t[8], std::uint32_t rounds);

// AES-256
// -------

void AES256ExpandKeyPortable(TAESRoundKeys& roundKeys, const std::uint8_t key[32]);
void AES256EncryptBlockPortable(const TAESRoundKeys& roundKeys, const std::uint8_t input[16], std::uint8_t output[16]);

// Overwrites the stack region just below the caller's frame: where a routine that has just
// returned kept its locals and its register spills. The hardware AES routines hold all fifteen
// round keys in registers, more than there are, so the compiler spills some to the stack; their
// callers wipe that region after each call. Also clears the vector registers.
void WipeStackBelowCaller() noexcept;

#if defined(__x86_64__)
void SHA256CompressShaNi(std::uint32_t state[8], const std::uint8_t* blocks, std::size_t count);
void PBKDF2RoundsShaNi(const std::uint32_t inner[8], const std::uint32_t outer[8], std::uint32_t u[8],
                       std::uint32_t t[8], std::uint32_t rounds);
void AES256ExpandKeyNi(TAESRoundKeys& roundKeys, const std::uint8_t key[32]);
void AES256EncryptBlockNi(const TAESRoundKeys& roundKeys, const std::uint8_t input[16], std::uint8_t output[16]);
// Counter mode over `length` bytes in place, starting at `counter`, which is advanced past the
// blocks used.
void AES256CTRNi(const TAESRoundKeys& roundKeys, std::uint8_t counter[16], std::uint8_t* data, std::size_t length);
#endif
