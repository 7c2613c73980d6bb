// Counter mode (SP 800-38A) over AES-256. The whole 16-byte block is one 128-bit big-endian
// counter: there is no separate nonce part, and after all ones it wraps to all zeros.
#include "CryptoPaths.h"
#include "VaultCrypto.h"

#include <algorithm>
#include <stdexcept>

namespace {

void IncrementCounter(std::uint8_t counter[16])
{
    for (int i = 15; i >= 0; --i) {
        if (++counter[i] != 0) {
            break;
        }
    }
}

}  // namespace

void AES256CTR(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv, std::span<std::uint8_t> data)
{
    if (iv.size() != 16) {
        throw std::runtime_error("AES-CTR needs a 16 byte IV");
    }
    TAESRoundKeys roundKeys;
    AES256ExpandKey(roundKeys, key);

    std::uint8_t counter[16];
    std::copy(iv.begin(), iv.end(), counter);
#if defined(__x86_64__)
    if (ActiveCryptoPaths().Aes) {
        AES256CTRNi(roundKeys, counter, data.data(), data.size());
        WipeStackBelowCaller();
        SecureZero(&roundKeys, sizeof roundKeys);
        return;
    }
#endif
    std::uint8_t keystream[16];
    for (std::size_t offset = 0; offset < data.size(); offset += 16) {
        AES256EncryptBlockPortable(roundKeys, counter, keystream);
        const std::size_t take = std::min<std::size_t>(16, data.size() - offset);
        for (std::size_t i = 0; i < take; ++i) {
            data[offset + i] ^= keystream[i];
        }
        IncrementCounter(counter);
    }

    SecureZero(&roundKeys, sizeof roundKeys);
    SecureZero(keystream, sizeof keystream);
}
