// Overwriting secrets with zeros before their memory is released or reused.
#include "CryptoPaths.h"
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

namespace {

// Far more than any routine of the crypto core keeps on the stack.
constexpr std::size_t StackWipeSize = 4096;

}  // namespace

__attribute__((noinline)) void WipeStackBelowCaller() noexcept
{
    // This frame starts where the callee's frame started, so the array covers what it left.
    unsigned char region[StackWipeSize];
    SecureZero(region, sizeof region);
    asm volatile("" : : "r"(region) : "memory");
#if defined(__x86_64__)
    asm volatile("pxor %%xmm0, %%xmm0\n\tpxor %%xmm1, %%xmm1\n\tpxor %%xmm2, %%xmm2\n\tpxor %%xmm3, %%xmm3\n\t"
                 "pxor %%xmm4, %%xmm4\n\tpxor %%xmm5, %%xmm5\n\tpxor %%xmm6, %%xmm6\n\tpxor %%xmm7, %%xmm7\n\t"
                 "pxor %%xmm8, %%xmm8\n\tpxor %%xmm9, %%xmm9\n\tpxor %%xmm10, %%xmm10\n\tpxor %%xmm11, %%xmm11\n\t"
                 "pxor %%xmm12, %%xmm12\n\tpxor %%xmm13, %%xmm13\n\tpxor %%xmm14, %%xmm14\n\tpxor %%xmm15, %%xmm15"
                 :
                 :
                 : "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9", "xmm10", "xmm11",
                   "xmm12", "xmm13", "xmm14", "xmm15");
#endif
}
