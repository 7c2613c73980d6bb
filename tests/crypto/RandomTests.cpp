// The random source, the unbiased index, comparison, wiping and conversions.
#include "VaultCrypto.h"

#include <gtest/gtest.h>

#include <deque>
#include <random>

namespace {

// A source that hands out queued 32-bit values little-endian and counts the bytes drawn.
struct TScriptedSource {
    std::deque<std::uint32_t> values;
    std::int64_t bytesDrawn = 0;

    // The returned function keeps a pointer to this object, so the object must outlive it and stay
    // in place. In return, a test can refill values and read bytesDrawn between calls.
    TRandomFill Fill()
    {
        return [this](std::uint8_t* buffer, std::int64_t count) {
            bytesDrawn += count;
            // Writes 4 bytes at a time, so count must be a multiple of 4. When the queue runs out,
            // at(0) throws, which turns an unexpected extra draw into a test failure.
            for (std::int64_t i = 0; i < count; i += 4) {
                const std::uint32_t v = values.at(0);
                values.pop_front();
                for (int j = 0; j < 4; ++j) {
                    buffer[i + j] = static_cast<std::uint8_t>(v >> (8 * j));
                }
            }
        };
    }
};

// A fixed seed, so statistical checks give the same answer on every run.
TRandomFill SeededSource(std::uint64_t seed)
{
    auto generator = std::make_shared<std::mt19937_64>(seed);
    return [generator](std::uint8_t* buffer, std::int64_t count) {
        for (std::int64_t i = 0; i < count; ++i) {
            buffer[i] = static_cast<std::uint8_t>((*generator)());
        }
    };
}

// Sums the squared distance of each count from its expected value, divided by that value. The
// degrees of freedom are one fewer than the number of counts.
double ChiSquared(const std::vector<std::size_t>& counts, double expectedEach)
{
    double sum = 0;
    for (const std::size_t c : counts) {
        const double d = static_cast<double>(c) - expectedEach;
        sum += d * d / expectedEach;
    }
    return sum;
}

TEST(Random, FillAndBytes)
{
    std::uint8_t untouched[4] = {7, 7, 7, 7};
    // A count of zero or less must return without writing; RandomBytes gives an empty vector for
    // the same counts.
    RandomFill(untouched, 0);
    RandomFill(untouched, -3);
    EXPECT_EQ(untouched[0], 7);
    EXPECT_TRUE(RandomBytes(0).empty());
    EXPECT_TRUE(RandomBytes(-1).empty());
    const TBytes a = RandomBytes(32);
    const TBytes b = RandomBytes(32);
    ASSERT_EQ(a.size(), 32u);
    // Two independent 32-byte draws agree with a chance of 1 in 2^256, so equal ones mean a source
    // that repeats itself.
    EXPECT_FALSE(ConstantTimeEqual(a, b));
    // Larger than one getrandom call may return at once.
    EXPECT_EQ(RandomBytes(32 * 1024 * 1024 + 16).size(), 32u * 1024 * 1024 + 16);
}

TEST(RandomBelow, ZeroAndOneDrawNothing)
{
    TScriptedSource source;
    // With 0 or 1 as the bound the only answer is 0, so no randomness is needed. The queue is
    // empty, so any draw would throw.
    EXPECT_EQ(RandomBelowFrom(0, source.Fill()), 0u);
    EXPECT_EQ(RandomBelowFrom(1, source.Fill()), 0u);
    EXPECT_EQ(source.bytesDrawn, 0);
    EXPECT_EQ(RandomBelow(0), 0u);
    EXPECT_EQ(RandomBelow(1), 0u);
}

TEST(RandomBelow, RejectsValuesAtOrAboveTheLimitAndReadsLittleEndian)
{
    // For n = 10 the limit is 4294967290: that value and above are drawn again.
    TScriptedSource source;
    // 2^32 leaves 6 modulo 10, so keeping the top 6 values would make 0 to 5 slightly more likely
    // than 6 to 9. The first two values are rejected and the third gives 9, after three draws of 4
    // bytes.
    source.values = {0xFFFFFFFFu, 4294967290u, 4294967289u};
    EXPECT_EQ(RandomBelowFrom(10, source.Fill()), 4294967289u % 10);
    EXPECT_EQ(source.bytesDrawn, 12);

    // The bytes arrive as 03 01 00 00. Read low byte first they make 259; the other order would
    // give 50397184, and so 184 modulo 1000.
    source.values = {0x00000103u};
    EXPECT_EQ(RandomBelowFrom(1000, source.Fill()), 259u);
}

TEST(RandomBelow, IsUniformAndInRange)
{
    const TRandomFill fill = SeededSource(11);
    const std::uint32_t n = 7;
    const std::size_t draws = 70000;
    std::vector<std::size_t> counts(n);
    for (std::size_t i = 0; i < draws; ++i) {
        const std::uint32_t v = RandomBelowFrom(n, fill);
        // Must stop the test on failure, because v is the index into counts on the next line.
        ASSERT_LT(v, n);
        ++counts[v];
    }
    // 6 degrees of freedom: 40 is far beyond any plausible value for a uniform source.
    EXPECT_LT(ChiSquared(counts, static_cast<double>(draws) / n), 40.0);

    for (int i = 0; i < 1000; ++i) {
        ASSERT_LT(RandomBelow(3), 3u);
    }
}

TEST(RandomBelow, SourceErrorPropagates)
{
    const TRandomFill failing = [](std::uint8_t*, std::int64_t) { throw EVaultRandomError("getrandom failed"); };
    EXPECT_THROW(RandomBelowFrom(10, failing), EVaultRandomError);
}

TEST(ConstantTimeEqual, Cases)
{
    TBytes a(32, 0x11);
    TBytes b(32, 0x11);
    EXPECT_TRUE(ConstantTimeEqual(a, b));
    EXPECT_TRUE(ConstantTimeEqual(TBytes{}, TBytes{}));
    EXPECT_FALSE(ConstantTimeEqual(TBytes(31, 0x11), a));
    // One flipped bit in the last byte must be noticed, and below a change in the first byte, so a
    // comparison that stops short at either end fails.
    b[31] ^= 0x80;
    EXPECT_FALSE(ConstantTimeEqual(a, b));
    b = a;
    b[0] = 0;
    EXPECT_FALSE(ConstantTimeEqual(a, b));
}

TEST(Wipe, BytesAndStrings)
{
    TBytes bytes(100, 0xab);
    WipeBytes(bytes);
    EXPECT_TRUE(bytes.empty());
    // Zero capacity shows that the memory was given up, not just that the size was reset.
    EXPECT_EQ(bytes.capacity(), 0u);

    std::uint8_t buffer[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    SecureZero(buffer, sizeof buffer);
    EXPECT_EQ(BytesToHex(buffer), "0000000000000000");

    // A short text lives inside the object: its whole buffer must be zero afterwards.
    std::string shortText = "secret12";
    WipeString(shortText);
    EXPECT_TRUE(shortText.empty());
    for (std::size_t i = 0; i < shortText.capacity(); ++i) {
        EXPECT_EQ(shortText.data()[i], '\0');
    }
    TSecretString longText(300, 'x');
    WipeString(longText);
    EXPECT_TRUE(longText.empty());
    TSecretString empty;
    WipeString(empty);
    EXPECT_TRUE(empty.empty());
}

TEST(Convert, HexAndBytes)
{
    EXPECT_EQ(BytesToHex(TBytes{0x00, 0x0f, 0xa0, 0xff}), "000fa0ff");
    EXPECT_EQ(BytesToHex(TBytes{}), "");
    EXPECT_EQ(HexToBytes("000fA0ff"), (TBytes{0x00, 0x0f, 0xa0, 0xff}));
    // An odd last digit is dropped without an error, whereas a character that is no hex digit
    // throws.
    EXPECT_EQ(HexToBytes("abc"), (TBytes{0xab}));
    EXPECT_THROW(HexToBytes("zz"), std::invalid_argument);
    EXPECT_EQ(StringToBytes("h\xc3\xa9"), (TBytes{'h', 0xc3, 0xa9}));
    TSHA256Digest digest{};
    // Marks the last byte, so a copy that ends early or shifts the digest is noticed.
    digest[31] = 9;
    const TBytes digestBytes = DigestToBytes(digest);
    ASSERT_EQ(digestBytes.size(), 32u);
    EXPECT_EQ(digestBytes[31], 9);
}

}  // namespace
