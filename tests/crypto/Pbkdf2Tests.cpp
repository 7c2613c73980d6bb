// PBKDF2-HMAC-SHA256 against Wycheproof and OpenSSL's vectors, and the length and iteration rules.
#include "TestVectors.h"
#include "VaultCrypto.h"

#include <gtest/gtest.h>

namespace {

// Runs one half of the vectors, so that the slow ones form a test of their own. The two calls
// together cover the whole file, and a vector with exactly 80000 iterations belongs to the slow
// half.
void CheckWycheproof(bool slowOnes)
{
    const TJson root = ParseJson(ReadTestData("wycheproof/pbkdf2_hmacsha256_test.json"));
    std::size_t count = 0;
    for (const TJson& group : root["testGroups"].Items()) {
        for (const TJson& test : group["tests"].Items()) {
            // Counted before the filter, so both halves expect the file's full 60.
            ++count;
            const auto iterations = static_cast<std::uint32_t>(test["iterationCount"].Number());
            if ((iterations >= 80000) != slowOnes) {
                continue;
            }
            const TBytes derived = PBKDF2SHA256(Hex(test["password"].Text()), Hex(test["salt"].Text()), iterations,
                                                static_cast<std::int32_t>(test["dkLen"].Number()));
            EXPECT_EQ(BytesToHex(derived), test["dk"].Text()) << "tcId " << test["tcId"].Number();
        }
    }
    EXPECT_EQ(count, 60u);
}

TEST(PBKDF2SHA256, Wycheproof)
{
    CheckWycheproof(false);
}

TEST(PBKDF2SHA256, WycheproofEightyThousandIterations)
{
    CheckWycheproof(true);
}

// Only the records with the SHA-256 digest; "pass:" and "salt:" are text, "hexpass:" and "hexsalt:" hex.
TEST(PBKDF2SHA256, OpenSslRecords)
{
    std::size_t count = 0;
    for (const TRecord& record : ParseRecords(ReadTestData("openssl/evpkdf_pbkdf2.txt"))) {
        if (!record.contains("Ctrl.digest") || record.at("Ctrl.digest") != "digest:sha256") {
            continue;
        }
        ++count;
        // Takes the hex form of a field if there is one, otherwise the text form, and cuts off the
        // prefix inside the value. For "pass" that is 8 characters of "hexpass:" (the name plus 4)
        // or 5 of "pass:" (the name plus 1).
        auto field = [&](const std::string& name) {
            if (record.contains("Ctrl.hex" + name)) {
                return Hex(record.at("Ctrl.hex" + name).substr(name.size() + 4));
            }
            return StringToBytes(record.at("Ctrl." + name).substr(name.size() + 1));
        };
        // Skips the 5 characters of "iter:".
        const auto iterations = static_cast<std::uint32_t>(std::stoul(record.at("Ctrl.iter").substr(5)));
        const std::string& expected = record.at("Output");
        // Two hex digits make a byte, so the expected output also sets the length to ask for.
        const auto length = static_cast<std::int32_t>(expected.size() / 2);
        EXPECT_EQ(BytesToHex(PBKDF2SHA256(field("pass"), field("salt"), iterations, length)), expected);
    }
    EXPECT_EQ(count, 6u);
}

TEST(PBKDF2SHA256, LengthsTakeLeadingBytesOfTheBlocks)
{
    const TBytes password = StringToBytes("password");
    const TBytes salt = StringToBytes("salt");
    // 64 bytes take two 32-byte HMAC blocks. A shorter request must return the start of the same
    // output, so the requested length must not enter the hash.
    const TBytes two = PBKDF2SHA256(password, salt, 3, 64);
    const TBytes one = PBKDF2SHA256(password, salt, 3, 32);
    const TBytes twenty = PBKDF2SHA256(password, salt, 3, 20);
    ASSERT_EQ(two.size(), 64u);
    ASSERT_EQ(twenty.size(), 20u);
    EXPECT_TRUE(std::equal(one.begin(), one.end(), two.begin()));
    EXPECT_TRUE(std::equal(twenty.begin(), twenty.end(), one.begin()));
    // The block index is part of each block's first HMAC input, so equal halves would mean that it
    // didn't advance.
    EXPECT_NE(BytesToHex(std::span(two).first(32)), BytesToHex(std::span(two).last(32)));
    // A length of zero or less gives an empty result and no exception.
    EXPECT_TRUE(PBKDF2SHA256(password, salt, 3, 0).empty());
    EXPECT_TRUE(PBKDF2SHA256(password, salt, 3, -1).empty());
}

TEST(PBKDF2SHA256, ZeroIterationsCountAsOne)
{
    const TBytes password = StringToBytes("password");
    const TBytes salt = StringToBytes("salt");
    EXPECT_EQ(PBKDF2SHA256(password, salt, 0, 32), PBKDF2SHA256(password, salt, 1, 32));
}

// With one iteration the first block is HMAC(password, salt || 00000001).
TEST(PBKDF2SHA256, EmptySaltAddsNothingBeforeTheBlockIndex)
{
    const TBytes password = StringToBytes("password");
    const TBytes blockIndex = {0, 0, 0, 1};
    // An empty salt leaves just the 4-byte big-endian index as the message, and one iteration
    // means that no further HMAC is XORed in.
    EXPECT_EQ(PBKDF2SHA256(password, {}, 1, 32), DigestToBytes(HMACSHA256(password, blockIndex)));
}

}  // namespace
