// The password generator: lengths, alphabets, class guarantees, whole-candidate redraws, uniformity.
#include "VaultCrypto.h"

#include <gtest/gtest.h>

#include <deque>
#include <random>

namespace {

// The three classes are written out here again, without the look-alikes l, I, O, 0 and 1, so that
// a change to the generator's own alphabet shows up as a failure. Their sizes are 25 + 24 + 8 =
// 57.
constexpr std::string_view Lowercase = "abcdefghijkmnopqrstuvwxyz";
constexpr std::string_view Uppercase = "ABCDEFGHJKLMNPQRSTUVWXYZ";
constexpr std::string_view Digits = "23456789";

bool HasAny(const TSecretString& text, std::string_view set)
{
    return text.find_first_of(set.data(), 0, set.size()) != TSecretString::npos;
}

// Gives a repeatable byte source. The generator sits behind a shared pointer, so copies of the
// returned function continue one sequence and don't each restart it. Each byte is the low 8 bits
// of one 64-bit draw.
TRandomFill SeededSource(std::uint64_t seed)
{
    auto generator = std::make_shared<std::mt19937_64>(seed);
    return [generator](std::uint8_t* buffer, std::int64_t count) {
        for (std::int64_t i = 0; i < count; ++i) {
            buffer[i] = static_cast<std::uint8_t>((*generator)());
        }
    };
}

TEST(GeneratePassword, AlphabetsAreExact)
{
    EXPECT_EQ(GeneratorBaseAlphabet.size(), 57u);
    EXPECT_EQ(GeneratorSymbols.size(), 24u);
    // The order matters as well as the content: the scripted indexes in RedrawsTheWholeCandidate
    // rely on upper case starting at 25 and digits at 49.
    EXPECT_EQ(std::string(GeneratorBaseAlphabet),
              std::string(Lowercase) + std::string(Uppercase) + std::string(Digits));
    for (const char confusing : std::string_view("lIO01")) {
        EXPECT_EQ(GeneratorBaseAlphabet.find(confusing), std::string_view::npos) << confusing;
    }
}

TEST(GeneratePassword, LengthIsClamped)
{
    // Lengths below 8 are raised to 8 and those above 128 are cut to 128; nothing is refused, not
    // even a negative length.
    EXPECT_EQ(GeneratePassword(4, false).size(), 8u);
    EXPECT_EQ(GeneratePassword(-1, true).size(), 8u);
    EXPECT_EQ(GeneratePassword(500, true).size(), 128u);
    EXPECT_EQ(GeneratePassword(8, true).size(), 8u);
    EXPECT_EQ(GeneratePassword(20, false).size(), 20u);
    EXPECT_EQ(GeneratePassword(128, false).size(), 128u);
}

TEST(GeneratePassword, EveryClassWithoutSymbols)
{
    const TRandomFill fill = SeededSource(5);
    // 8 is the shortest length, where a class is most easily missed: about 30 percent of plain
    // random candidates have no digit, (49/57)^8. Over 300 passwords a generator without the class
    // check would be caught.
    for (int i = 0; i < 300; ++i) {
        const TSecretString password = GeneratePasswordFrom(8, false, fill);
        EXPECT_EQ(password.find_first_not_of(GeneratorBaseAlphabet.data(), 0, GeneratorBaseAlphabet.size()),
                  TSecretString::npos);
        EXPECT_TRUE(HasAny(password, Lowercase) && HasAny(password, Uppercase) && HasAny(password, Digits));
    }
}

TEST(GeneratePassword, EveryClassWithSymbols)
{
    const std::string full = std::string(GeneratorBaseAlphabet) + std::string(GeneratorSymbols);
    const TRandomFill fill = SeededSource(6);
    for (int i = 0; i < 300; ++i) {
        const TSecretString password = GeneratePasswordFrom(8, true, fill);
        EXPECT_EQ(password.find_first_not_of(full.data(), 0, full.size()), TSecretString::npos);
        EXPECT_TRUE(HasAny(password, Lowercase) && HasAny(password, Uppercase) && HasAny(password, Digits) &&
                    HasAny(password, GeneratorSymbols));
    }
    // The loop uses the seeded source; this call goes through the system's random source.
    EXPECT_TRUE(HasAny(GeneratePassword(8, true), GeneratorSymbols));
}

// A candidate that misses a class is thrown away whole; no position is patched.
TEST(GeneratePassword, RedrawsTheWholeCandidate)
{
    std::deque<std::uint32_t> indexes = {0, 0,  0,  0, 0, 0,  0,  0,   // "aaaaaaaa": no upper, no digit
                                         1, 25, 49, 2, 3, 26, 50, 4};  // "bA2cdB3e"
    std::int64_t bytesDrawn = 0;
    // Serves one 32-bit index per call, low byte first. at(0) throws once the queue is empty, so a
    // third candidate would fail the test.
    const TRandomFill fill = [&](std::uint8_t* buffer, std::int64_t count) {
        bytesDrawn += count;
        const std::uint32_t v = indexes.at(0);
        indexes.pop_front();
        for (int j = 0; j < 4; ++j) {
            buffer[j] = static_cast<std::uint8_t>(v >> (8 * j));
        }
    };
    const TSecretString password = GeneratePasswordFrom(8, false, fill);
    EXPECT_EQ(std::string_view(password), "bA2cdB3e");
    // Two candidates of 8 characters at 4 bytes each. Replacing only some positions of the first
    // would draw fewer bytes.
    EXPECT_EQ(bytesDrawn, 16 * 4);
}

TEST(GeneratePassword, SourceErrorPropagates)
{
    const TRandomFill failing = [](std::uint8_t*, std::int64_t) { throw EVaultRandomError("getrandom failed"); };
    EXPECT_THROW(GeneratePasswordFrom(16, true, failing), EVaultRandomError);
}

TEST(GeneratePassword, CharactersAreUniform)
{
    const std::string full = std::string(GeneratorBaseAlphabet) + std::string(GeneratorSymbols);
    const TRandomFill fill = SeededSource(9);
    std::vector<std::size_t> counts(full.size());
    // Length 128 keeps the class rule from skewing the counts: a candidate without a digit has a
    // chance of about two in a million, so redraws are rare.
    const int passwords = 1000;
    for (int i = 0; i < passwords; ++i) {
        for (const char c : GeneratePasswordFrom(128, true, fill)) {
            ++counts[full.find(c)];
        }
    }
    // 128000 characters over 57 + 24 = 81 symbols, about 1580 for each.
    const double expected = 128.0 * passwords / static_cast<double>(full.size());
    double chiSquared = 0;
    for (const std::size_t c : counts) {
        chiSquared += (static_cast<double>(c) - expected) * (static_cast<double>(c) - expected) / expected;
    }
    // 80 degrees of freedom: a uniform source stays far below 160.
    EXPECT_LT(chiSquared, 160.0);
}

}  // namespace
