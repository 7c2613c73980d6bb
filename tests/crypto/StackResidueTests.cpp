// No round key of the AES key schedule stays behind on the stack once counter mode, the key
// expansion or one block returns, on either path. The probe reads the stack region the call just
// used, the way a core dump or a later bug would see it.
#include "CryptoPaths.h"
#include "VaultCrypto.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool UnderAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool UnderAddressSanitizer = true;
#else
constexpr bool UnderAddressSanitizer = false;
#endif
#else
constexpr bool UnderAddressSanitizer = false;
#endif

constexpr std::size_t ProbeSize = 32 * 1024;

// Runs the action in a frame of its own, so that its stack lies where the probe will look.
__attribute__((noinline)) void RunInFrame(const std::function<void()>& action)
{
    action();
    asm volatile("" ::: "memory");
}

// Counts the round keys found in the stack region below the caller's frame: the region the call
// before this one used. The array is not initialised on purpose; the empty asm tells the compiler
// that its bytes are whatever memory holds.
__attribute__((noinline)) int RoundKeysLeftOnStack(const TAESRoundKeys& roundKeys, std::string& found)
{
    unsigned char probe[ProbeSize];
    asm volatile("" : : "r"(probe) : "memory");
    int count = 0;
    for (int round = 2; round < 15; ++round) {  // 0 and 1 are the key itself
        const std::uint8_t* key = roundKeys.Bytes + 16 * round;
        for (std::size_t at = 0; at + 16 <= ProbeSize; ++at) {
            if (std::memcmp(probe + at, key, 16) == 0) {
                found += std::to_string(round) + " ";
                ++count;
                break;
            }
        }
    }
    return count;
}

class TPathGuard {
public:
    explicit TPathGuard(TCryptoPaths paths) : previous_(ActiveCryptoPaths()) { UseCryptoPaths(paths); }
    ~TPathGuard() { UseCryptoPaths(previous_); }

private:
    TCryptoPaths previous_;
};

TEST(StackResidue, NoRoundKeyOutlivesTheCall)
{
    if (UnderAddressSanitizer) {
        GTEST_SKIP() << "AddressSanitizer moves locals to a heap of its own; the probe would see nothing";
    }
    TBytes key(32);
    for (std::size_t i = 0; i < key.size(); ++i) {
        key[i] = static_cast<std::uint8_t>(0xA5 ^ (i * 29));
    }
    TAESRoundKeys expected;
    AES256ExpandKeyPortable(expected, key.data());
    const TBytes iv(16, 0x42);

    struct TPath {
        const char* Name;
        TCryptoPaths Paths;
    };
    for (const TPath& path : {TPath{"portable", {false, false}}, TPath{"hardware", CpuCryptoPaths()}}) {
        TPathGuard guard(path.Paths);
        for (const std::size_t length : {std::size_t{16}, std::size_t{100}, std::size_t{4096}}) {
            TBytes data(length, 0x33);
            RunInFrame([&] { AES256CTR(key, iv, data); });
            std::string found;
            EXPECT_EQ(RoundKeysLeftOnStack(expected, found), 0)
                << path.Name << " counter mode over " << length << " bytes left round keys " << found;
        }
        TAESRoundKeys roundKeys;
        RunInFrame([&] { AES256ExpandKey(roundKeys, key); });
        std::string found;
        // The caller's own schedule is in `roundKeys`, above the probe's region.
        EXPECT_EQ(RoundKeysLeftOnStack(expected, found), 0) << path.Name << " key expansion left " << found;
        std::uint8_t block[16] = {};
        RunInFrame([&] { AES256EncryptBlock(roundKeys, block, block); });
        found.clear();
        EXPECT_EQ(RoundKeysLeftOnStack(expected, found), 0) << path.Name << " one block left " << found;
        SecureZero(&roundKeys, sizeof roundKeys);
    }
}

}  // namespace
