// Fuzzes the whole Open path as the program takes it: the file is written to disk and opened by
// name, so that reading (the regular-file and size checks on the descriptor), the header checks,
// the tag, the decryption and the content reader all run. The key derivation is replaced by fixed
// keys through TVault's seam; the real derivation would make each run take milliseconds.
//
// Each input is opened as it is, where the tag almost never matches, and once more sealed: the
// bytes between header and tag are encrypted and tagged with the fixed keys, so that the
// decryption and the content reader run on the fuzzer's own text. A vault that opens must build
// a file image that opens again to the same content.
#include "FixedKeys.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

void FixedKeys(std::string_view, std::span<const std::uint8_t>, std::uint32_t, TBytes& encKey, TBytes& macKey)
{
    encKey = Keys().EncKey;
    macKey = Keys().MacKey;
}

// One file per process, on a memory file system where there is one.
const std::string& VaultPath()
{
    static const std::string path = [] {
        const std::filesystem::path folder = std::filesystem::exists("/dev/shm")
                                                 ? std::filesystem::path("/dev/shm")
                                                 : std::filesystem::temp_directory_path();
        return (folder / ("kh-fuzz-open-" + std::to_string(::getpid()) + ".khw")).string();
    }();
    static const bool removedAtExit = [] { return std::atexit([] { ::unlink(VaultPath().c_str()); }) == 0; }();
    (void)removedAtExit;
    return path;
}

void TryOpen(const TBytes& image)
{
    {
        std::ofstream out(VaultPath(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    }
    TVault vault;
    vault.SetKeyDerivation(FixedKeys);
    try {
        vault.Open(VaultPath(), "any");
    } catch (const EVaultError&) {
        if (vault.Count() != 0 || vault.IsOpen() || !vault.EncKey().empty()) {
            std::abort();  // a failed open leaves the vault closed and keyless
        }
        return;
    }
    TBytes again = vault.BuildFileImage();
    TVault reopened;
    reopened.UnlockImage(again, Keys().EncKey, Keys().MacKey);
    if (reopened.ContentToJson() != vault.ContentToJson()) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TBytes image(data, data + size);
    TryOpen(image);
    if (SealWithFixedKeys(image)) {
        TryOpen(image);
    }
    return 0;
}
