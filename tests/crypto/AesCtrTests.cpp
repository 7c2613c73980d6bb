// AES-256 and counter mode against the NIST, RFC 3686 and counter-wrap files, and the CTR rules.
#include "TestVectors.h"
#include "VaultCrypto.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>

namespace {

// Every record of both sections: a [DECRYPT] record is the same triple seen from the other side.
void CheckEcbFile(const std::string& file, std::size_t perSection)
{
    // Counted per section, and operator[] starts a new one at zero. A section absent from the file
    // therefore shows up below as 0 against perSection.
    std::map<std::string, std::size_t> counts;
    for (const TRecord& record : ParseRecords(ReadTestData("nist-cavp/aes/" + file))) {
        // Records without a KEY hold no test case and must not be counted.
        if (!record.contains("KEY")) {
            continue;
        }
        ++counts[record.at("Section")];
        TAESRoundKeys roundKeys;
        AES256ExpandKey(roundKeys, Hex(record.at("KEY")));
        const TBytes plaintext = Hex(record.at("PLAINTEXT"));
        const TBytes ciphertext = Hex(record.at("CIPHERTEXT"));
        ASSERT_EQ(plaintext.size(), ciphertext.size());
        // The loop below reads and writes 16 bytes at a time, so a partial last block would run
        // past the end of both buffers.
        ASSERT_EQ(plaintext.size() % 16, 0u);
        TBytes output(plaintext.size());
        // ECB encrypts the blocks independently of one another, so the plain block function is
        // enough to check messages of several blocks.
        for (std::size_t offset = 0; offset < plaintext.size(); offset += 16) {
            AES256EncryptBlock(roundKeys, plaintext.data() + offset, output.data() + offset);
        }
        EXPECT_EQ(output, ciphertext) << file << " " << record.at("Section") << " COUNT = " << record.at("COUNT");
    }
    // An exact count is needed because a file that yielded no records would pass the loop without
    // checking anything.
    EXPECT_EQ(counts["ENCRYPT"], perSection) << file;
    EXPECT_EQ(counts["DECRYPT"], perSection) << file;
}

// Each number is the count for one section, so the five files give 5 + 16 + 256 + 128 + 10 = 415
// cases per section and 830 in all.
TEST(AES256, NistKnownAnswerFiles)
{
    CheckEcbFile("ECBGFSbox256.rsp", 5);
    CheckEcbFile("ECBKeySbox256.rsp", 16);
    CheckEcbFile("ECBVarKey256.rsp", 256);
    CheckEcbFile("ECBVarTxt256.rsp", 128);
    CheckEcbFile("ECBMMT256.rsp", 10);
}

// FIPS-197 Appendix A.3: the last four words of the expanded key.
TEST(AES256, KeyExpansionMatchesFips197)
{
    TAESRoundKeys roundKeys;
    AES256ExpandKey(roundKeys, Hex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4"));
    // The schedule starts with the key itself: AES-256 uses its 32 bytes unchanged as the first
    // two of 15 round keys. This also fixes the byte order in which the words are stored.
    EXPECT_EQ(BytesToHex(std::span(roundKeys.Bytes).first(32)),
              "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
    EXPECT_EQ(BytesToHex(std::span(roundKeys.Bytes).last(16)), "fe4890d1e6188d0b046df344706c631e");
}

TEST(AES256CTR, Sp800_38aF55)
{
    const auto records = ParseRecords(ReadTestData("derived/sp800-38a-F5.5-ctr-aes256.txt"));
    ASSERT_FALSE(records.empty());
    // The first record describes the whole message; the records with a BLOCK field after it list
    // the single steps.
    const TRecord& whole = records.front();
    TBytes data = Hex(whole.at("PLAINTEXT"));
    // AES256CTR works in place, so data goes in as plaintext and comes out as ciphertext.
    AES256CTR(Hex(whole.at("KEY")), Hex(whole.at("IV")), data);
    EXPECT_EQ(BytesToHex(data), whole.at("CIPHERTEXT"));

    // Each block's counter and keystream, as listed.
    TAESRoundKeys roundKeys;
    AES256ExpandKey(roundKeys, Hex(whole.at("KEY")));
    std::size_t blocks = 0;
    for (const TRecord& record : records) {
        if (!record.contains("BLOCK")) {
            continue;
        }
        ++blocks;
        std::uint8_t output[16];
        // Encrypting the counter block gives the raw keystream, before any XOR with the message.
        // The temporary returned by Hex lives until the end of the statement, so its pointer stays
        // valid for the call.
        AES256EncryptBlock(roundKeys, Hex(record.at("INPUTBLOCK")).data(), output);
        EXPECT_EQ(BytesToHex(output), record.at("OUTPUTBLOCK")) << "BLOCK = " << record.at("BLOCK");
    }
    EXPECT_EQ(blocks, 4u);
}

TEST(AES256CTR, Rfc3686)
{
    std::map<std::string, std::size_t> counts;
    for (const TRecord& record : ParseRecords(ReadTestData("rfc/rfc3686-CTR256.rsp"))) {
        if (!record.contains("KEY")) {
            continue;
        }
        ++counts[record.at("Section")];
        // Records from the DECRYPT section are run from plaintext to ciphertext too, which is
        // enough because CTR applies the same XOR in both directions.
        TBytes data = Hex(record.at("PLAINTEXT"));
        AES256CTR(Hex(record.at("KEY")), Hex(record.at("IV")), data);
        EXPECT_EQ(data, Hex(record.at("CIPHERTEXT"))) << record.at("Section") << " COUNT = " << record.at("COUNT");
    }
    EXPECT_EQ(counts["ENCRYPT"], 3u);
    EXPECT_EQ(counts["DECRYPT"], 3u);
}

TEST(AES256CTR, CounterWrapAndCarryCases)
{
    std::size_t count = 0;
    for (const TRecord& record : ParseRecords(ReadTestData("derived/aes256-ctr-counter-wrap.generated.txt"))) {
        if (!record.contains("KEY")) {
            continue;
        }
        ++count;
        // A record may leave out PLAINTEXT, which is read as an empty message; the LEN check on
        // the next line confirms that this was meant.
        TBytes data = Hex(record.contains("PLAINTEXT") ? record.at("PLAINTEXT") : "");
        ASSERT_EQ(data.size(), std::stoul(record.at("LEN")));
        AES256CTR(Hex(record.at("KEY")), Hex(record.at("IV")), data);
        EXPECT_EQ(data, Hex(record.contains("CIPHERTEXT") ? record.at("CIPHERTEXT") : ""))
            << "COUNT = " << record.at("COUNT");
    }
    EXPECT_EQ(count, 7u);
}

const TBytes TestKey = HexToBytes("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");

// Encrypts zero bytes: since 0 XOR k is k, the result is the keystream itself.
TBytes Keystream(const TBytes& iv, std::size_t length)
{
    TBytes data(length);
    AES256CTR(TestKey, iv, data);
    return data;
}

TEST(AES256CTR, EmptyAndSeventeenBytes)
{
    const TBytes iv = HexToBytes("000102030405060708090a0b0c0d0e0f");
    TBytes empty;
    AES256CTR(TestKey, iv, empty);
    EXPECT_TRUE(empty.empty());

    // The second block's keystream is used for its first byte only.
    const TBytes seventeen = Keystream(iv, 17);
    // Both runs start from the same counter, so the shorter one must be a prefix of the longer
    // one.
    const TBytes thirtyTwo = Keystream(iv, 32);
    EXPECT_TRUE(std::equal(seventeen.begin(), seventeen.end(), thirtyTwo.begin()));
}

TEST(AES256CTR, AllOnesCounterWrapsToZero)
{
    // The first block uses the counter ff..ff and the second must use 00..00, so bytes 16 to 31
    // equal the first block from a zero IV. If only the low part of the counter wrapped, the upper
    // bytes would stay ff and the comparison would fail.
    const TBytes wrapped = Keystream(TBytes(16, 0xff), 32);
    const TBytes fromZero = Keystream(TBytes(16, 0x00), 16);
    EXPECT_TRUE(std::equal(fromZero.begin(), fromZero.end(), wrapped.begin() + 16));
}

// The counter block that follows `blocks` blocks after `iv`, as a 128-bit big-endian sum.
TBytes AdvanceCounter(TBytes iv, std::uint64_t blocks)
{
    // Adds byte by byte from the end. The largest sum is 255 + 255 + 1 = 511, so the carry is 0 or
    // 1. For an IV ending in 00 ff ff fd and 3 blocks, fd + 3 gives 00 with a carry, both ff bytes
    // turn to 00, and the result ends in 01 00 00 00.
    unsigned carry = 0;
    for (int i = 15; i >= 0; --i) {
        const unsigned sum = iv[static_cast<std::size_t>(i)] + static_cast<unsigned>(blocks & 0xff) + carry;
        iv[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(sum);
        carry = sum >> 8;
        // After eight steps blocks is 0, so the upper eight bytes take only the carry. A carry out
        // of byte 0 is dropped, which is the wrap modulo 2^128.
        blocks >>= 8;
    }
    return iv;
}

TEST(AES256CTR, ChunksAcrossACarryEqualOneCall)
{
    // A fixed seed gives the same message on every run, so a failure can be repeated.
    std::mt19937 generator(3);
    TBytes message(200);
    for (auto& b : message) {
        b = static_cast<std::uint8_t>(generator());
    }
    // The first IV carries through three bytes after 3 blocks, the second wraps the whole counter
    // after 2.
    for (const char* ivHex : {"00000000000000000000000000fffffd", "fffffffffffffffffffffffffffffffe"}) {
        const TBytes iv = HexToBytes(ivHex);
        TBytes whole = message;
        AES256CTR(TestKey, iv, whole);
        // 200 bytes are 12 full blocks and 8 bytes, so the split runs from 0, where the first call
        // gets nothing, to 192, where the second gets only the last 8.
        for (std::size_t blocks = 0; blocks * 16 <= message.size(); ++blocks) {
            TBytes chunked = message;
            const std::size_t split = blocks * 16;
            AES256CTR(TestKey, iv, std::span(chunked).first(split));
            // Splitting works only at block borders, because a new call starts at the beginning of
            // a keystream block.
            AES256CTR(TestKey, AdvanceCounter(iv, blocks), std::span(chunked).subspan(split));
            ASSERT_EQ(chunked, whole) << ivHex << " split after " << blocks << " blocks";
        }
        AES256CTR(TestKey, iv, whole);
        EXPECT_EQ(whole, message) << "applying it twice gives the data back";
    }
}

TEST(AES256CTR, PreconditionsNameTheIvFirstAndLeaveDataAlone)
{
    const TBytes original = {1, 2, 3};
    TBytes data = original;
    try {
        // Both arguments are wrong here, so the message shows which one is checked first.
        AES256CTR(TBytes(31), TBytes(15), data);
        // FAIL records the failure and returns from the test rather than throwing, so the catch
        // below does not swallow it.
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "AES-CTR needs a 16 byte IV");
    }
    try {
        AES256CTR(TBytes(31), TBytes(16), data);
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "AES-256 needs a 32 byte key");
    }
    // Covers both failed calls: the checks come before the first byte is changed.
    EXPECT_EQ(data, original);
    TAESRoundKeys roundKeys;
    EXPECT_THROW(AES256ExpandKey(roundKeys, TBytes(33)), std::runtime_error);
}

}  // namespace
