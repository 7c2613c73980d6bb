// Chooses the hardware paths once, from cpuid and the environment.
#include "CryptoPaths.h"

#include <cstdlib>
#include <cstring>

#if defined(__x86_64__)
#include <cpuid.h>
#endif

namespace {

// Probes cpuid and keeps one process-wide choice of paths, which starts as the probe's result or,
// when the environment asks, with everything off. Callers get copies. UseCryptoPaths replaces the
// stored choice, masked by a separately cached probe, so a test can switch hardware paths on even
// after a portable start.
TCryptoPaths DetectCpu()
{
    TCryptoPaths paths;
#if defined(__x86_64__)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) {
        return paths;
    }
    const bool ssse3 = (ecx & bit_SSSE3) != 0;
    const bool sse41 = (ecx & bit_SSE4_1) != 0;
    const bool aes = (ecx & bit_AES) != 0;
    unsigned ebx7 = 0;
    if (__get_cpuid_count(7, 0, &eax, &ebx7, &ecx, &edx) != 0) {
        paths.Sha = (ebx7 & bit_SHA) != 0 && ssse3 && sse41;
    }
    paths.Aes = aes && ssse3;
#endif
    return paths;
}

bool PortableForced()
{
    const char* value = std::getenv("KEYHOLLOW_PORTABLE_CRYPTO");
    return value != nullptr && std::strcmp(value, "1") == 0;
}

TCryptoPaths& Active()
{
    // Evaluated once, by the first caller; changing the environment variable afterwards has no
    // effect.
    static TCryptoPaths active = PortableForced() ? TCryptoPaths{} : DetectCpu();
    return active;
}

}  // namespace

TCryptoPaths CpuCryptoPaths()
{
    static const TCryptoPaths cpu = DetectCpu();
    return cpu;
}

TCryptoPaths ActiveCryptoPaths()
{
    return Active();
}

void UseCryptoPaths(TCryptoPaths paths)
{
    const TCryptoPaths cpu = CpuCryptoPaths();
    Active() = TCryptoPaths{paths.Sha && cpu.Sha, paths.Aes && cpu.Aes};
}
