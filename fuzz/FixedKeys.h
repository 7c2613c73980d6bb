// What the vault-file fuzzers share: keys derived once from a fixed password (the derivation
// itself is not fuzzed: it would make every run take milliseconds), and sealing an input the way
// a save would, so that the decryption and the content reader run on the fuzzer's own text.
#pragma once

#include "VaultStore.h"

#include <algorithm>
#include <span>

struct TFixedKeys {
    TBytes EncKey;
    TBytes MacKey;
    TFixedKeys()
    {
        const TBytes salt(SaltLength, 0x5A);
        DeriveKeys("fuzz password", salt, MinIterations, EncKey, MacKey);
    }
};

inline const TFixedKeys& Keys()
{
    static const TFixedKeys keys;
    return keys;
}

// Encrypts the bytes between header and tag with the fixed keys and writes their tag, in place.
// Returns false (and changes nothing) for an input too short to be a vault file.
inline bool SealWithFixedKeys(TBytes& image)
{
    if (image.size() < MinFileLength) {
        return false;
    }
    const std::size_t signedLength = image.size() - TagLength;
    AES256CTR(Keys().EncKey, std::span<const std::uint8_t>(image).subspan(25, IVLength),
              std::span<std::uint8_t>(image).subspan(HeaderLength, signedLength - HeaderLength));
    const TSHA256Digest tag = HMACSHA256(Keys().MacKey, std::span<const std::uint8_t>(image).first(signedLength));
    std::copy(tag.begin(), tag.end(), image.begin() + static_cast<std::ptrdiff_t>(signedLength));
    return true;
}
