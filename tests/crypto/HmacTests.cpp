// HMAC-SHA256 against NIST, RFC 4231 and Wycheproof, and the key-block rules.
#include "TestVectors.h"
#include "VaultCrypto.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Compares only as many leading bytes as expected holds, so a 16 byte tag is checked against the
// first 16 of 32. The size test must come first, because first() must not be asked for more bytes
// than the digest has.
bool TagMatches(const TSHA256Digest& tag, const TBytes& expected)
{
    return expected.size() <= tag.size() && ConstantTimeEqual(std::span(tag).first(expected.size()), expected);
}

// Tags in [L=32] are truncated to Tlen bytes.
TEST(HMACSHA256, NistTruncatedTags)
{
    std::size_t count = 0;
    for (const TRecord& record : ParseRecords(ReadTestData("nist-cavp/hmac/HMAC.rsp"))) {
        // The file covers several digest lengths; only the sections with 32 byte output belong to
        // SHA-256.
        if (record.at("Section") != "L=32" || !record.contains("Mac")) {
            continue;
        }
        ++count;
        const TBytes key = Hex(record.at("Key"));
        const TBytes expected = Hex(record.at("Mac"));
        // Checks the parsed lengths against those the file states, so a badly read key or tag is
        // reported as such and not as a wrong HMAC.
        ASSERT_EQ(key.size(), std::stoul(record.at("Klen")));
        ASSERT_EQ(expected.size(), std::stoul(record.at("Tlen")));
        EXPECT_TRUE(TagMatches(HMACSHA256(key, Hex(record.at("Msg"))), expected)) << "Count = " << record.at("Count");
    }
    EXPECT_EQ(count, 225u);
}

TEST(HMACSHA256, Rfc4231)
{
    std::size_t count = 0;
    for (const TRecord& record : ParseRecords(ReadTestData("rfc/rfc-4231-sha256.txt"))) {
        // Records without a full digest in MD are passed over; the count below fixes how many
        // remain.
        if (!record.contains("MD")) {
            continue;
        }
        ++count;
        EXPECT_EQ(BytesToHex(HMACSHA256(Hex(record.at("Key")), Hex(record.at("Msg")))), record.at("MD"));
    }
    EXPECT_EQ(count, 6u);
}

TEST(HMACSHA256, WycheproofAcceptsValidAndRejectsModifiedTags)
{
    const TJson root = ParseJson(ReadTestData("wycheproof/hmac_sha256_test.json"));
    std::size_t valid = 0;
    std::size_t invalid = 0;
    for (const TJson& group : root["testGroups"].Items()) {
        // tagSize is given in bits, so 128 becomes 16 bytes.
        const auto tagBytes = static_cast<std::size_t>(group["tagSize"].Number()) / 8;
        for (const TJson& test : group["tests"].Items()) {
            const TBytes expected = Hex(test["tag"].Text());
            // Also makes sure that the invalid cases are rejected for their content: with the tag
            // at the group's length, the size test in TagMatches is not what turns them down.
            ASSERT_EQ(expected.size(), tagBytes);
            const bool matches = TagMatches(HMACSHA256(Hex(test["key"].Text()), Hex(test["msg"].Text())), expected);
            // Any result other than "valid" counts as invalid here, and the two totals below pin
            // the split.
            if (test["result"].Text() == "valid") {
                ++valid;
                EXPECT_TRUE(matches) << "tcId " << test["tcId"].Number();
            } else {
                ++invalid;
                EXPECT_FALSE(matches) << "tcId " << test["tcId"].Number();
            }
        }
    }
    EXPECT_EQ(valid, 66u);
    EXPECT_EQ(invalid, 108u);
}

// HMAC written out from RFC 2104 with the key block given directly.
TSHA256Digest HmacWithKeyBlock(const TBytes& keyBlock, std::span<const std::uint8_t> message)
{
    // Serves as an independent reference for the test below. A key block under 64 bytes is filled
    // up with zeros, then the message is hashed behind the block XOR 0x36, and that digest behind
    // the block XOR 0x5c. Hashing a long key is left to the caller.
    TBytes inner(64);
    TBytes outer(64);
    for (std::size_t i = 0; i < 64; ++i) {
        const std::uint8_t k = i < keyBlock.size() ? keyBlock[i] : 0;
        inner[i] = k ^ 0x36;
        outer[i] = k ^ 0x5c;
    }
    inner.insert(inner.end(), message.begin(), message.end());
    const TSHA256Digest innerDigest = SHA256OfBytes(inner);
    outer.insert(outer.end(), innerDigest.begin(), innerDigest.end());
    return SHA256OfBytes(outer);
}

TEST(HMACSHA256, SixtyFourByteKeyIsUsedDirectlyLongerKeyIsHashed)
{
    const TBytes message = StringToBytes("message");
    TBytes key64(64);
    for (std::size_t i = 0; i < key64.size(); ++i) {
        // Gives 1, 4, 7 and so on up to 63 * 3 + 1 = 190, so the bytes are all different and none
        // overflows.
        key64[i] = static_cast<std::uint8_t>(i * 3 + 1);
    }
    EXPECT_EQ(HMACSHA256(key64, message), HmacWithKeyBlock(key64, message));

    // One byte over the block size is the smallest key that has to be hashed.
    TBytes key65 = key64;
    key65.push_back(0x42);
    const TSHA256Digest hashedKey = SHA256OfBytes(key65);
    EXPECT_EQ(HMACSHA256(key65, message), HmacWithKeyBlock(DigestToBytes(hashedKey), message));
    // Follows from the rule above: a long key and its own digest are interchangeable as HMAC keys.
    EXPECT_EQ(HMACSHA256(key65, message), HMACSHA256(DigestToBytes(hashedKey), message));
    // An empty key acts as a block of 64 zero bytes.
    EXPECT_EQ(HMACSHA256({}, message), HmacWithKeyBlock({}, message));
}

TEST(HMACSHA256, PreparedContextsServeManyMessages)
{
    const TBytes key = StringToBytes("Jefe");
    TSHA256Context inner;
    TSHA256Context outer;
    HMACSHA256Prepare(key, inner, outer);
    // Taken after Prepare, so the comparison in the loop shows whether Finish changed the shared
    // outer context.
    const TSHA256Context outerBefore = outer;

    for (const std::string message : {"what do ya want for nothing?", "", "another message"}) {
        // Each message works on a copy, because Finish consumes the context it is given. Using
        // inner directly would spoil it for the next message.
        TSHA256Context work = inner;
        SHA256Update(work, reinterpret_cast<const std::uint8_t*>(message.data()),
                     static_cast<std::int64_t>(message.size()));
        TSHA256Digest tag;
        HMACSHA256Finish(work, outer, tag);
        EXPECT_EQ(tag, HMACSHA256(key, StringToBytes(message)));
        const TSHA256Context zero{};
        // The whole context must be zero after Finish, so no state derived from the key stays
        // behind in it.
        EXPECT_EQ(std::memcmp(&work, &zero, sizeof work), 0) << "the message context is consumed";
        EXPECT_EQ(std::memcmp(&outer, &outerBefore, sizeof outer), 0) << "outer stays reusable";
    }
}

}  // namespace
