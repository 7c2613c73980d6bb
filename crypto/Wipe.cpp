// Overwriting secrets with zeros before their memory is released or reused.
#include "VaultCrypto.h"

#include <cstring>
#if defined(_WIN32)
#include <windows.h>
#endif

void SecureZero(void* data, std::size_t size) noexcept
{
    if (data == nullptr || size == 0) {
        return;
    }
#if defined(_WIN32)
    SecureZeroMemory(data, size);
#elif defined(__GLIBC__) || defined(__OpenBSD__) || defined(__FreeBSD__)
    explicit_bzero(data, size);
#else
    volatile std::uint8_t* p = static_cast<volatile std::uint8_t*>(data);
    while (size-- > 0) {
        *p++ = 0;
    }
#endif
}

void WipeBytes(TBytes& bytes) noexcept
{
    SecureZero(bytes.data(), bytes.size());
    bytes.clear();
    // Releasing the storage lets the zeroing allocator clear the spare capacity too.
    bytes.shrink_to_fit();
}

namespace {

template <typename Text>
void WipeText(Text& text) noexcept
{
    if (text.empty()) {
        return;
    }
    // The whole capacity: an earlier, longer value may have left bytes beyond the current size.
    SecureZero(text.data(), text.capacity());
    text.clear();
    text.shrink_to_fit();
}

}  // namespace

void WipeString(TSecretString& text) noexcept
{
    WipeText(text);
}

void WipeString(std::string& text) noexcept
{
    WipeText(text);
}
