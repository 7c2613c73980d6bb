// The AES-256 forward cipher (FIPS-197): key expansion and single-block encryption.
//
// The portable byte-wise code looks the S-box up with secret indexes, so its timing may depend on
// the key and the data through the processor's caches. The AES-NI path (Aes256Ni.cpp), chosen
// whenever the processor has it, uses no tables. Only the forward cipher exists: counter mode never
// decrypts a block.
#include "CryptoPaths.h"
#include "VaultCrypto.h"

#include <cstring>
#include <stdexcept>

namespace {

// clang-format off
// FIPS-197 Figure 7: the S-box.
constexpr std::uint8_t SBox[256] = {
    0x63, 0x7c, 0x77, 0x7b, 0xf2, 0x6b, 0x6f, 0xc5, 0x30, 0x01, 0x67, 0x2b, 0xfe, 0xd7, 0xab, 0x76,
    0xca, 0x82, 0xc9, 0x7d, 0xfa, 0x59, 0x47, 0xf0, 0xad, 0xd4, 0xa2, 0xaf, 0x9c, 0xa4, 0x72, 0xc0,
    0xb7, 0xfd, 0x93, 0x26, 0x36, 0x3f, 0xf7, 0xcc, 0x34, 0xa5, 0xe5, 0xf1, 0x71, 0xd8, 0x31, 0x15,
    0x04, 0xc7, 0x23, 0xc3, 0x18, 0x96, 0x05, 0x9a, 0x07, 0x12, 0x80, 0xe2, 0xeb, 0x27, 0xb2, 0x75,
    0x09, 0x83, 0x2c, 0x1a, 0x1b, 0x6e, 0x5a, 0xa0, 0x52, 0x3b, 0xd6, 0xb3, 0x29, 0xe3, 0x2f, 0x84,
    0x53, 0xd1, 0x00, 0xed, 0x20, 0xfc, 0xb1, 0x5b, 0x6a, 0xcb, 0xbe, 0x39, 0x4a, 0x4c, 0x58, 0xcf,
    0xd0, 0xef, 0xaa, 0xfb, 0x43, 0x4d, 0x33, 0x85, 0x45, 0xf9, 0x02, 0x7f, 0x50, 0x3c, 0x9f, 0xa8,
    0x51, 0xa3, 0x40, 0x8f, 0x92, 0x9d, 0x38, 0xf5, 0xbc, 0xb6, 0xda, 0x21, 0x10, 0xff, 0xf3, 0xd2,
    0xcd, 0x0c, 0x13, 0xec, 0x5f, 0x97, 0x44, 0x17, 0xc4, 0xa7, 0x7e, 0x3d, 0x64, 0x5d, 0x19, 0x73,
    0x60, 0x81, 0x4f, 0xdc, 0x22, 0x2a, 0x90, 0x88, 0x46, 0xee, 0xb8, 0x14, 0xde, 0x5e, 0x0b, 0xdb,
    0xe0, 0x32, 0x3a, 0x0a, 0x49, 0x06, 0x24, 0x5c, 0xc2, 0xd3, 0xac, 0x62, 0x91, 0x95, 0xe4, 0x79,
    0xe7, 0xc8, 0x37, 0x6d, 0x8d, 0xd5, 0x4e, 0xa9, 0x6c, 0x56, 0xf4, 0xea, 0x65, 0x7a, 0xae, 0x08,
    0xba, 0x78, 0x25, 0x2e, 0x1c, 0xa6, 0xb4, 0xc6, 0xe8, 0xdd, 0x74, 0x1f, 0x4b, 0xbd, 0x8b, 0x8a,
    0x70, 0x3e, 0xb5, 0x66, 0x48, 0x03, 0xf6, 0x0e, 0x61, 0x35, 0x57, 0xb9, 0x86, 0xc1, 0x1d, 0x9e,
    0xe1, 0xf8, 0x98, 0x11, 0x69, 0xd9, 0x8e, 0x94, 0x9b, 0x1e, 0x87, 0xe9, 0xce, 0x55, 0x28, 0xdf,
    0x8c, 0xa1, 0x89, 0x0d, 0xbf, 0xe6, 0x42, 0x68, 0x41, 0x99, 0x2d, 0x0f, 0xb0, 0x54, 0xbb, 0x16,
};
// clang-format on

// Multiplication by x (that is, 2) in GF(2^8), FIPS-197 section 4.2.1.
constexpr std::uint8_t XTime(std::uint8_t b)
{
    return static_cast<std::uint8_t>((b << 1) ^ ((b & 0x80) ? 0x1b : 0x00));
}

void AddRoundKey(std::uint8_t state[16], const std::uint8_t* roundKey)
{
    for (int i = 0; i < 16; ++i) {
        state[i] ^= roundKey[i];
    }
}

// SubBytes and ShiftRows in one pass: the byte at row r, column c comes from column (c + r) mod 4.
void SubBytesShiftRows(const std::uint8_t in[16], std::uint8_t out[16])
{
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            out[r + 4 * c] = SBox[in[r + 4 * ((c + r) % 4)]];
        }
    }
}

void MixColumns(std::uint8_t state[16])
{
    for (int c = 0; c < 4; ++c) {
        std::uint8_t* column = state + 4 * c;
        const std::uint8_t a0 = column[0], a1 = column[1], a2 = column[2], a3 = column[3];
        const std::uint8_t all = a0 ^ a1 ^ a2 ^ a3;
        // 2*a_r ^ 3*a_(r+1) ^ a_(r+2) ^ a_(r+3) == a_r ^ all ^ xtime(a_r ^ a_(r+1))
        column[0] = static_cast<std::uint8_t>(a0 ^ all ^ XTime(a0 ^ a1));
        column[1] = static_cast<std::uint8_t>(a1 ^ all ^ XTime(a1 ^ a2));
        column[2] = static_cast<std::uint8_t>(a2 ^ all ^ XTime(a2 ^ a3));
        column[3] = static_cast<std::uint8_t>(a3 ^ all ^ XTime(a3 ^ a0));
    }
}

}  // namespace

void AES256ExpandKeyPortable(TAESRoundKeys& roundKeys, const std::uint8_t key[32])
{
    std::memcpy(roundKeys.Bytes, key, 32);

    std::uint8_t rc = 0x01;
    std::uint8_t temp[4];
    for (int i = 8; i < 60; ++i) {
        std::memcpy(temp, roundKeys.Bytes + 4 * (i - 1), 4);
        if (i % 8 == 0) {
            const std::uint8_t first = temp[0];
            temp[0] = static_cast<std::uint8_t>(SBox[temp[1]] ^ rc);
            temp[1] = SBox[temp[2]];
            temp[2] = SBox[temp[3]];
            temp[3] = SBox[first];
            rc = XTime(rc);
        } else if (i % 8 == 4) {
            for (std::uint8_t& b : temp) {
                b = SBox[b];
            }
        }
        for (int j = 0; j < 4; ++j) {
            roundKeys.Bytes[4 * i + j] = roundKeys.Bytes[4 * (i - 8) + j] ^ temp[j];
        }
    }
    SecureZero(temp, sizeof temp);
}

void AES256EncryptBlockPortable(const TAESRoundKeys& roundKeys, const std::uint8_t input[16], std::uint8_t output[16])
{
    std::uint8_t state[16];
    std::uint8_t shifted[16];
    std::memcpy(state, input, 16);
    AddRoundKey(state, roundKeys.Bytes);
    for (int round = 1; round <= 14; ++round) {
        SubBytesShiftRows(state, shifted);
        if (round < 14) {
            MixColumns(shifted);
        }
        std::memcpy(state, shifted, 16);
        AddRoundKey(state, roundKeys.Bytes + 16 * round);
    }
    std::memcpy(output, state, 16);
    SecureZero(state, sizeof state);
    SecureZero(shifted, sizeof shifted);
}

void AES256ExpandKey(TAESRoundKeys& roundKeys, std::span<const std::uint8_t> key)
{
    std::memset(roundKeys.Bytes, 0, sizeof roundKeys.Bytes);
    if (key.size() != 32) {
        throw std::runtime_error("AES-256 needs a 32 byte key");
    }
#if defined(__x86_64__)
    if (ActiveCryptoPaths().Aes) {
        AES256ExpandKeyNi(roundKeys, key.data());
        WipeStackBelowCaller();
        return;
    }
#endif
    AES256ExpandKeyPortable(roundKeys, key.data());
}

void AES256EncryptBlock(const TAESRoundKeys& roundKeys, const std::uint8_t input[16], std::uint8_t output[16]) noexcept
{
#if defined(__x86_64__)
    if (ActiveCryptoPaths().Aes) {
        AES256EncryptBlockNi(roundKeys, input, output);
        WipeStackBelowCaller();
        return;
    }
#endif
    AES256EncryptBlockPortable(roundKeys, input, output);
}
