// Fuzzes the content document reader: any input must load or raise one of its two messages,
// never crash, never overflow the stack; what loads must write and read back to the same text.
#include "VaultStore.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    TVault vault;
    try {
        vault.LoadContentJson(text);
    } catch (const EVaultError&) {
        if (vault.Count() != 0) {
            std::abort();  // a failed load leaves no entries
        }
        return 0;
    }
    const TSecretString written = vault.ContentToJson();
    TVault again;
    again.LoadContentJson(written);
    if (again.ContentToJson() != written) {
        std::abort();  // the writer's output must read back unchanged
    }
    return 0;
}
