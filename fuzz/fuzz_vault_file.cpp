// Fuzzes the vault file parser: the header checks and the unlocking that follows the key
// derivation, with keys derived once from a fixed password (the derivation itself is not fuzzed:
// it would make every run take milliseconds). Each input is tried as it is, where the tag
// almost never matches, and once more as a plain image: the bytes between header and tag are
// taken as the content document, encrypted and tagged with the fixed keys, so that decryption
// and the content reader run on the fuzzer's own text.
#include "VaultStore.h"

#include <cstdlib>

namespace {

struct TFixedKeys {
    TBytes EncKey;
    TBytes MacKey;
    TFixedKeys()
    {
        const TBytes salt(SaltLength, 0x5A);
        DeriveKeys("fuzz password", salt, MinIterations, EncKey, MacKey);
    }
};

const TFixedKeys& Keys()
{
    static const TFixedKeys keys;
    return keys;
}

void TryUnlock(TBytes image)
{
    TVault vault;
    try {
        CheckVaultHeader(image);
        vault.UnlockImage(image, Keys().EncKey, Keys().MacKey);
    } catch (const EVaultError&) {
        if (vault.Count() != 0 || vault.IsOpen()) {
            std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TBytes image(data, data + size);
    TryUnlock(image);
    if (size >= MinFileLength) {
        const std::size_t signedLength = size - TagLength;
        AES256CTR(Keys().EncKey, std::span<const std::uint8_t>(image).subspan(25, IVLength),
                  std::span<std::uint8_t>(image).subspan(HeaderLength, signedLength - HeaderLength));
        const TSHA256Digest tag = HMACSHA256(Keys().MacKey, std::span<const std::uint8_t>(image).first(signedLength));
        std::copy(tag.begin(), tag.end(), image.begin() + static_cast<std::ptrdiff_t>(signedLength));
        TryUnlock(image);
    }
    return 0;
}
