// The hardware paths compute exactly what the portable code computes.
#include "CryptoPaths.h"
#include "VaultCrypto.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>

namespace {

// Switches paths for one test and restores the previous choice afterwards.
class TPathGuard {
public:
    // The old choice is read in the initialiser list, before the body replaces it. The other way
    // round the guard would restore its own setting.
    explicit TPathGuard(TCryptoPaths paths) : previous_(ActiveCryptoPaths()) { UseCryptoPaths(paths); }
    // Runs on early exits as well, so a failed ASSERT inside a guarded scope does not leave its
    // path switched on for later tests.
    ~TPathGuard() { UseCryptoPaths(previous_); }

private:
    TCryptoPaths previous_;
};

constexpr TCryptoPaths Portable{false, false};
constexpr TCryptoPaths Fast{true, true};

TEST(CryptoPaths, EnvironmentForcesThePortablePath)
{
    const char* value = std::getenv("KEYHOLLOW_PORTABLE_CRYPTO");
    // Read without a guard, so this sees the choice made outside the tests; it relies on the
    // guards elsewhere having restored it.
    const TCryptoPaths active = ActiveCryptoPaths();
    // Only the exact value "1" forces the portable code. With another value, or none, the active
    // paths must equal what the CPU offers.
    if (value != nullptr && std::string(value) == "1") {
        EXPECT_FALSE(active.Sha);
        EXPECT_FALSE(active.Aes);
    } else {
        EXPECT_EQ(active.Sha, CpuCryptoPaths().Sha);
        EXPECT_EQ(active.Aes, CpuCryptoPaths().Aes);
    }
}

TEST(CryptoPaths, SelfTestPassesOnEachPath)
{
    for (const TCryptoPaths paths : {Portable, Fast}) {
        TPathGuard guard(paths);
        std::string failedCheck;
        EXPECT_TRUE(RunSelfTest(failedCheck)) << failedCheck;
    }
}

#if defined(__x86_64__)

// Takes the generator by reference, so successive calls continue one sequence. A copy would hand
// out the same bytes again.
TBytes SeededBytes(std::mt19937& generator, std::size_t count)
{
    TBytes bytes(count);
    for (auto& b : bytes) {
        b = static_cast<std::uint8_t>(generator());
    }
    return bytes;
}

TEST(FastPath, ShaCompressionOverRandomLengths)
{
    // The direct call to SHA256CompressShaNi further down would hit an illegal instruction on a
    // CPU without these extensions.
    if (!CpuCryptoPaths().Sha) {
        GTEST_SKIP() << "no SHA extensions";
    }
    std::mt19937 generator(21);
    for (int round = 0; round < 300; ++round) {
        // Lengths run from 0 to 1199, which covers empty input and many positions of the padding
        // within the last block.
        const TBytes message = SeededBytes(generator, generator() % 1200);
        TSHA256Digest portable;
        TSHA256Digest fast;
        {
            // Each guard has its own scope, so the first is undone before the second takes effect.
            TPathGuard guard(Portable);
            portable = SHA256OfBytes(message);
        }
        {
            TPathGuard guard(Fast);
            fast = SHA256OfBytes(message);
        }
        ASSERT_EQ(BytesToHex(fast), BytesToHex(portable)) << message.size() << " bytes";
    }

    // Many blocks in one call, from a state that is not the initial one.
    const TBytes blocks = SeededBytes(generator, 64 * 37);
    std::uint32_t portableState[8];
    std::uint32_t fastState[8];
    for (int i = 0; i < 8; ++i) {
        // Both states start from the same random words. Hashing whole messages only enters a call
        // with the initial state or one derived from it; this tests the compression function for
        // an arbitrary one.
        portableState[i] = fastState[i] = static_cast<std::uint32_t>(generator());
    }
    SHA256CompressPortable(portableState, blocks.data(), 37);
    SHA256CompressShaNi(fastState, blocks.data(), 37);
    EXPECT_EQ(std::memcmp(portableState, fastState, sizeof fastState), 0);
}

TEST(FastPath, Pbkdf2RoundsMatch)
{
    if (!CpuCryptoPaths().Sha) {
        GTEST_SKIP() << "no SHA extensions";
    }
    std::mt19937 generator(22);
    // The small counts test the edges of the loop, including 0, where it has nothing to do, and
    // 1000 lets a small difference spread through many rounds.
    for (const std::uint32_t rounds : {0u, 1u, 2u, 3u, 1000u}) {
        std::uint32_t inner[8], outer[8], u[8], t[8];
        for (int i = 0; i < 8; ++i) {
            inner[i] = static_cast<std::uint32_t>(generator());
            outer[i] = static_cast<std::uint32_t>(generator());
            u[i] = static_cast<std::uint32_t>(generator());
            t[i] = static_cast<std::uint32_t>(generator());
        }
        std::uint32_t u2[8], t2[8];
        // u and t are updated in place, so the second path needs its own copies taken before the
        // first one runs. inner and outer are shared as inputs.
        std::memcpy(u2, u, sizeof u);
        std::memcpy(t2, t, sizeof t);
        PBKDF2RoundsPortable(inner, outer, u, t, rounds);
        PBKDF2RoundsShaNi(inner, outer, u2, t2, rounds);
        EXPECT_EQ(std::memcmp(u, u2, sizeof u), 0) << rounds << " rounds";
        EXPECT_EQ(std::memcmp(t, t2, sizeof t), 0) << rounds << " rounds";
    }
    // And end to end, with salts that make the first HMAC span one or two blocks.
    for (const std::size_t saltLength : {0u, 16u, 55u, 60u, 64u, 100u}) {
        // 70 bytes is longer than the 64 byte HMAC block, so the password itself is hashed first
        // on both paths.
        const TBytes password = SeededBytes(generator, 70);
        // The first HMAC appends a 4 byte block index and at least 9 bytes of padding to the salt.
        // 16 + 4 + 9 = 29 fits one block, while 55 + 4 + 9 = 68 needs two.
        const TBytes salt = SeededBytes(generator, saltLength);
        TBytes portable;
        TBytes fast;
        {
            TPathGuard guard(Portable);
            portable = PBKDF2SHA256(password, salt, 50, 70);
        }
        {
            TPathGuard guard(Fast);
            fast = PBKDF2SHA256(password, salt, 50, 70);
        }
        EXPECT_EQ(BytesToHex(fast), BytesToHex(portable));
    }
}

TEST(FastPath, AesKeyScheduleAndBlocksMatch)
{
    if (!CpuCryptoPaths().Aes) {
        GTEST_SKIP() << "no AES-NI";
    }
    std::mt19937 generator(23);
    for (int round = 0; round < 200; ++round) {
        const TBytes key = SeededBytes(generator, 32);
        TAESRoundKeys portable;
        TAESRoundKeys fast;
        AES256ExpandKeyPortable(portable, key.data());
        AES256ExpandKeyNi(fast, key.data());
        // Compares the stored bytes, so both expansions must agree on the layout as well as the
        // values.
        ASSERT_EQ(BytesToHex(portable.Bytes), BytesToHex(fast.Bytes));

        const TBytes block = SeededBytes(generator, 16);
        std::uint8_t portableOut[16];
        std::uint8_t fastOut[16];
        AES256EncryptBlockPortable(portable, block.data(), portableOut);
        // Uses the portable key schedule on purpose: a schedule made by one path must work with
        // the other.
        AES256EncryptBlockNi(portable, block.data(), fastOut);
        ASSERT_EQ(BytesToHex(portableOut), BytesToHex(fastOut));
    }
}

// Takes data by value and returns the whole copy, including the bytes before offset. Comparing two
// results thus also shows a path that wrote in front of its span.
TBytes CtrOn(TCryptoPaths paths, const TBytes& key, const TBytes& iv, TBytes data, std::size_t offset)
{
    TPathGuard guard(paths);
    AES256CTR(key, iv, std::span(data).subspan(offset));
    return data;
}

// Every length up to several batches of eight blocks, every start offset, and counters placed so
// that the wrap and the carries fall at every position of a batch.
TEST(FastPath, CounterModeMatchesAtEveryLengthOffsetAndWrap)
{
    if (!CpuCryptoPaths().Aes) {
        GTEST_SKIP() << "no AES-NI";
    }
    std::mt19937 generator(24);
    const TBytes key = SeededBytes(generator, 32);
    const TBytes buffer = SeededBytes(generator, 16 * 8 * 3 + 40);

    // Runs up to 401 bytes: three batches of 128 bytes, then one more block and a single byte.
    for (std::size_t length = 0; length <= 16 * 8 * 3 + 17; ++length) {
        const TBytes iv = SeededBytes(generator, 16);
        const TBytes data(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(length));
        ASSERT_EQ(CtrOn(Fast, key, iv, data, 0), CtrOn(Portable, key, iv, data, 0)) << length << " bytes";
    }
    // Sixteen consecutive offsets move the start through every position relative to a 16 byte
    // boundary.
    for (std::size_t offset = 0; offset < 16; ++offset) {
        const TBytes iv = SeededBytes(generator, 16);
        ASSERT_EQ(CtrOn(Fast, key, iv, buffer, offset), CtrOn(Portable, key, iv, buffer, offset))
            << "offset " << offset;
    }
    // All ones in the full 128 bits, the low 64 and the low 32: the places where a counter kept in
    // wider words must pass its carry on.
    for (const char* top :
         {"ffffffffffffffffffffffffffffffff", "0000000000000000ffffffffffffffff", "000000000000000000000000ffffffff"}) {
        for (std::uint8_t back = 0; back < 10; ++back) {
            TBytes iv = HexToBytes(top);
            // The counter passes its limit after back + 1 blocks. With back = 7 that is exactly
            // between two batches of eight, with 0 it is after the first block, and with 9 it is
            // inside the second batch. The byte starts at ff, so the subtraction does not borrow.
            iv[15] = static_cast<std::uint8_t>(iv[15] - back);
            ASSERT_EQ(CtrOn(Fast, key, iv, buffer, 0), CtrOn(Portable, key, iv, buffer, 0))
                << top << " minus " << int{back};
        }
    }
}

#endif

}  // namespace
