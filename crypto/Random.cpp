// The system random source, the only source of randomness in the program, and the unbiased
// random index built on it.
#include "VaultCrypto.h"

#if defined(_WIN32)
#include <bcrypt.h>
#include <windows.h>
#else
#include <cerrno>
#include <sys/random.h>
#endif

namespace {

// Rejection sampling: values at or above the largest multiple of n that fits are drawn again,
// so every result in 0 to n - 1 is equally likely.
template <typename Fill>
std::uint32_t UniformBelow(std::uint32_t n, Fill&& fill)
{
    if (n < 2) {
        return 0;
    }
    constexpr std::uint32_t maxValue = 0xFFFFFFFFu;
    const std::uint32_t limit = maxValue - (maxValue % n);
    std::uint8_t bytes[4];
    std::uint32_t v;
    do {
        fill(bytes, static_cast<std::int64_t>(sizeof bytes));
        v = std::uint32_t{bytes[0]} | (std::uint32_t{bytes[1]} << 8) | (std::uint32_t{bytes[2]} << 16) |
            (std::uint32_t{bytes[3]} << 24);
    } while (v >= limit);
    SecureZero(bytes, sizeof bytes);
    return v % n;
}

}  // namespace

void RandomFill(std::uint8_t* buffer, std::int64_t count)
{
    if (count <= 0) {
        return;
    }
#if defined(_WIN32)
    while (count > 0) {
        const ULONG chunk = count > 0x40000000 ? 0x40000000UL : static_cast<ULONG>(count);
        if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, buffer, chunk, BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
            throw EVaultRandomError("BCryptGenRandom failed");
        }
        buffer += chunk;
        count -= chunk;
    }
#else
    // getrandom may return fewer bytes than asked for (large requests, signals): keep going.
    while (count > 0) {
        const ssize_t got = getrandom(buffer, static_cast<std::size_t>(count), 0);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw EVaultRandomError("getrandom failed");
        }
        buffer += got;
        count -= got;
    }
#endif
}

TBytes RandomBytes(std::int32_t count)
{
    if (count <= 0) {
        return {};
    }
    TBytes bytes(static_cast<std::size_t>(count));
    RandomFill(bytes.data(), count);
    return bytes;
}

std::uint32_t RandomBelow(std::uint32_t n)
{
    return UniformBelow(n, RandomFill);
}

std::uint32_t RandomBelowFrom(std::uint32_t n, const TRandomFill& fill)
{
    return UniformBelow(n, fill);
}
