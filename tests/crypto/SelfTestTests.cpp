// The start-up self-test: the real primitives pass, and each check catches the defect it exists for.
#include "KnownAnswers.h"
#include "VaultCrypto.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Wraps the real primitives and records which checks called them.
struct TRecordingPrimitives {
    // Holds one entry per call, in call order. The wrappers append through a captured this, so a
    // copied or moved recorder would still write into the object it came from. Tests therefore
    // keep it as a local and hand out only the primitives member.
    std::vector<std::string> calls;
    TSelfTestPrimitives primitives = TSelfTestPrimitives::Real();

    TRecordingPrimitives()
    {
        // The wrappers capture this separate copy by value. Forwarding through the primitives
        // member instead would call the wrapper again and recurse without end.
        const TSelfTestPrimitives real = TSelfTestPrimitives::Real();
        primitives.SHA256OfString = [this, real](std::string_view text) {
            calls.push_back("sha256");
            return real.SHA256OfString(text);
        };
        primitives.HMACSHA256 = [this, real](std::span<const std::uint8_t> key, std::span<const std::uint8_t> data) {
            calls.push_back("hmac");
            return real.HMACSHA256(key, data);
        };
        primitives.PBKDF2SHA256 = [this, real](std::span<const std::uint8_t> password,
                                               std::span<const std::uint8_t> salt, std::uint32_t iterations,
                                               std::int32_t length) {
            calls.push_back("pbkdf2");
            return real.PBKDF2SHA256(password, salt, iterations, length);
        };
        primitives.AES256CTR = [this, real](std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv,
                                            std::span<std::uint8_t> data) {
            calls.push_back("aes");
            // Data is encrypted in place and nothing is returned, so the wrapper has no result to
            // pass on.
            real.AES256CTR(key, iv, data);
        };
        primitives.RandomBytes = [this, real](std::int32_t count) {
            calls.push_back("random");
            return real.RandomBytes(count);
        };
    }
};

TEST(SelfTest, RealPrimitivesPassAndLeaveTheLabelEmpty)
{
    // A non-empty start value proves that success clears the label, rather than leaving alone
    // whatever the caller passed in.
    std::string failedCheck = "stale";
    EXPECT_TRUE(RunSelfTest(failedCheck));
    EXPECT_EQ(failedCheck, "");
}

TEST(SelfTest, LabelsAreExactAndInOrder)
{
    const std::vector<std::string_view> expected = {
        "SHA-256 empty",           "SHA-256 abc",          "SHA-256 two blocks",     "HMAC-SHA256 RFC 4231 #2",
        "HMAC-SHA256 RFC 4231 #6", "PBKDF2 RFC 7914",      "PBKDF2 4096 iterations", "AES-256 FIPS-197",
        "AES-256-CTR SP 800-38A",  "AES-256-CTR 10 blocks"};
    // Must stop the test on a mismatch, because the loop below indexes KnownAnswers by the length
    // of the expected list.
    ASSERT_EQ(KnownAnswers.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(KnownAnswers[i].Label, expected[i]);
    }
    // The random check has no fixed answer to compare with, so its label stands outside the table.
    EXPECT_EQ(RandomCheckLabel, "Random generator");
}

TEST(SelfTest, ChecksRunInOrderEachOnce)
{
    TRecordingPrimitives recording;
    std::string failedCheck;
    ASSERT_TRUE(RunSelfTestWith(recording.primitives, failedCheck));
    // The first ten calls match the ten table entries in order, and the random check then draws
    // twice. PBKDF2 computes HMACs internally, but those do not pass through the wrappers, so only
    // the two direct HMAC checks appear as "hmac".
    const std::vector<std::string> expected = {"sha256", "sha256", "sha256", "hmac", "hmac",   "pbkdf2",
                                               "pbkdf2", "aes",    "aes",    "aes",  "random", "random"};
    EXPECT_EQ(recording.calls, expected);
}

TEST(SelfTest, FailureOfTheFirstCheckRunsNoOtherCheck)
{
    TRecordingPrimitives recording;
    // This replaces the recording wrapper, so it has to log its own call. The zero digest it
    // returns is not the hash of the empty message, so the first comparison already fails.
    recording.primitives.SHA256OfString = [&recording](std::string_view) {
        recording.calls.push_back("sha256");
        return TSHA256Digest{};
    };
    std::string failedCheck;
    EXPECT_FALSE(RunSelfTestWith(recording.primitives, failedCheck));
    EXPECT_EQ(failedCheck, "SHA-256 empty");
    EXPECT_EQ(recording.calls, std::vector<std::string>{"sha256"});
}

TEST(SelfTest, DefectOnlyForLongKeysFailsAtCheckFive)
{
    TRecordingPrimitives recording;
    // The RFC 4231 #2 key has 4 bytes, so min(4, 64) leaves it whole and check four passes. The #6
    // key has 131 bytes and is cut to 64, which gives another HMAC. The free function is called
    // because going through the member would recurse.
    recording.primitives.HMACSHA256 = [&recording](std::span<const std::uint8_t> key,
                                                   std::span<const std::uint8_t> data) {
        recording.calls.push_back("hmac");
        // A defect that forgets to hash a long key: it is cut to the block size instead.
        return HMACSHA256(key.first(std::min<std::size_t>(key.size(), 64)), data);
    };
    std::string failedCheck;
    EXPECT_FALSE(RunSelfTestWith(recording.primitives, failedCheck));
    EXPECT_EQ(failedCheck, "HMAC-SHA256 RFC 4231 #6");
    const std::vector<std::string> expected = {"sha256", "sha256", "sha256", "hmac", "hmac"};
    EXPECT_EQ(recording.calls, expected);
}

// Counter mode whose increment touches only the last byte: right until that byte wraps.
void CtrWithoutCarry(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv, std::span<std::uint8_t> data)
{
    TAESRoundKeys roundKeys;
    AES256ExpandKey(roundKeys, key);
    std::uint8_t counter[16];
    // The IV is the first counter block; it is copied because the span is read-only and the
    // counter changes.
    std::memcpy(counter, iv.data(), 16);
    for (std::size_t offset = 0; offset < data.size(); offset += 16) {
        std::uint8_t keystream[16];
        AES256EncryptBlock(roundKeys, counter, keystream);
        // The second condition stops inside a final partial block: with 20 bytes of data, the
        // second pass uses only 4 keystream bytes.
        for (std::size_t i = 0; i < 16 && offset + i < data.size(); ++i) {
            data[offset + i] ^= keystream[i];
        }
        // Wraps from 0xff to 0x00 and leaves byte 14 as it was, where true counter mode would
        // carry into it.
        ++counter[15];
    }
}

// The FIPS-197 check encrypts a single block, so the increment comes too late to matter and it
// passes. The SP 800-38A counter starts with a last byte of 0xff, so its first block is right and
// the second is wrong. That makes two AES calls and no random ones.
TEST(SelfTest, CounterWithoutCarryFailsAtCheckNine)
{
    TRecordingPrimitives recording;
    recording.primitives.AES256CTR = [&recording](std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv,
                                                  std::span<std::uint8_t> data) {
        recording.calls.push_back("aes");
        CtrWithoutCarry(key, iv, data);
    };
    std::string failedCheck;
    EXPECT_FALSE(RunSelfTestWith(recording.primitives, failedCheck));
    EXPECT_EQ(failedCheck, "AES-256-CTR SP 800-38A");
    EXPECT_EQ(std::count(recording.calls.begin(), recording.calls.end(), "aes"), 2);
    EXPECT_EQ(std::count(recording.calls.begin(), recording.calls.end(), "random"), 0);
}

// A defect in the path that encrypts eight counter blocks at a time shows only in messages of
// 128 bytes or more: here the sixth block of such a batch gets the keystream of the fifth.
TEST(SelfTest, DefectOnlyInTheWideLoopFailsAtTheLongCheck)
{
    TRecordingPrimitives recording;
    recording.primitives.AES256CTR = [&recording](std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv,
                                                  std::span<std::uint8_t> data) {
        recording.calls.push_back("aes");
        // The SP 800-38A message is 64 bytes long and takes this branch, so it passes. The
        // ten-block message has 160 bytes and reaches the defect.
        if (data.size() < 128) {
            AES256CTR(key, iv, data);
            return;
        }
        // Encrypting zeros yields the bare keystream, which can then be altered before it is XORed
        // into the data.
        std::vector<std::uint8_t> keystream(data.size(), 0);
        AES256CTR(key, iv, keystream);
        // Bytes 64 to 79 belong to the fifth block and 80 to 95 to the sixth; the ranges do not
        // overlap, so memcpy is allowed.
        std::memcpy(keystream.data() + 80, keystream.data() + 64, 16);
        for (std::size_t i = 0; i < data.size(); ++i) {
            data[i] ^= keystream[i];
        }
    };
    std::string failedCheck;
    EXPECT_FALSE(RunSelfTestWith(recording.primitives, failedCheck));
    EXPECT_EQ(failedCheck, "AES-256-CTR 10 blocks");
    EXPECT_EQ(std::count(recording.calls.begin(), recording.calls.end(), "aes"), 3);
    EXPECT_EQ(std::count(recording.calls.begin(), recording.calls.end(), "random"), 0);
}

TEST(SelfTest, RandomSourceRepeatingItselfFailsTheRandomCheck)
{
    TSelfTestPrimitives primitives = TSelfTestPrimitives::Real();
    // Both draws come back identical, which is the failure the random check has to notice.
    primitives.RandomBytes = [](std::int32_t count) { return TBytes(static_cast<std::size_t>(count), 0x5a); };
    std::string failedCheck;
    EXPECT_FALSE(RunSelfTestWith(primitives, failedCheck));
    EXPECT_EQ(failedCheck, "Random generator");
}

TEST(SelfTest, RandomSourceErrorPropagates)
{
    TSelfTestPrimitives primitives = TSelfTestPrimitives::Real();
    primitives.RandomBytes = [](std::int32_t) -> TBytes { throw EVaultRandomError("getrandom failed"); };
    std::string failedCheck;
    // A generator error must reach the caller as its own exception type and not be turned into a
    // false result. The label still names the check that was running.
    EXPECT_THROW(RunSelfTestWith(primitives, failedCheck), EVaultRandomError);
    EXPECT_EQ(failedCheck, "Random generator");
}

TEST(SelfTest, AnExceptionFromAPrimitiveLeavesTheLabelOfItsCheck)
{
    TSelfTestPrimitives primitives = TSelfTestPrimitives::Real();
    // Throws on the first PBKDF2 call, so the label must name the first of the two PBKDF2 checks.
    // The exception type shows that errors foreign to the crypto code pass through unchanged too.
    primitives.PBKDF2SHA256 = [](std::span<const std::uint8_t>, std::span<const std::uint8_t>, std::uint32_t,
                                 std::int32_t) -> TBytes { throw std::bad_alloc(); };
    std::string failedCheck;
    EXPECT_THROW(RunSelfTestWith(primitives, failedCheck), std::bad_alloc);
    EXPECT_EQ(failedCheck, "PBKDF2 RFC 7914");
}

}  // namespace
