// Fuzzes the vault file parser: the header checks and the unlocking that follows the key
// derivation, with keys derived once from a fixed password (the derivation itself is not fuzzed:
// it would make every run take milliseconds). Each input is tried as it is, where the tag
// almost never matches, and once more as a plain image: the bytes between header and tag are
// taken as the content document, encrypted and tagged with the fixed keys, so that decryption
// and the content reader run on the fuzzer's own text.
#include "FixedKeys.h"

#include <cstdlib>

namespace {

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
    if (SealWithFixedKeys(image)) {
        TryUnlock(image);
    }
    return 0;
}
