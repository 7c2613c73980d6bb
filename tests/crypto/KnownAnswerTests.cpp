// The self-test's known answers agree with the published files they were taken from.
#include "KnownAnswers.h"
#include "TestVectors.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

// A vector generated for this project (no published set is long enough), kept in the repository.
std::string ReadGeneratedVector(const std::string& name)
{
    // The directory comes in as a macro at build time, so the test does not depend on where it is
    // started. Binary mode keeps the line endings as stored.
    std::ifstream file(std::string(KEYHOLLOW_SOURCE_DIR) + "/tests/vectors/derived/" + name, std::ios::binary);
    std::ostringstream contents;
    // A file that cannot be opened does not throw here; the function then returns an empty string.
    contents << file.rdbuf();
    return contents.str();
}

// Returns a reference into the KnownAnswers table, taking the first entry with this label. An
// unknown label throws, which GoogleTest reports as a failure, so a renamed entry cannot silently
// drop out of the comparison.
const TKnownAnswer& Answer(std::string_view label)
{
    for (const TKnownAnswer& answer : KnownAnswers) {
        if (answer.Label == label) {
            return answer;
        }
    }
    throw std::runtime_error("no such known answer");
}

TEST(KnownAnswers, MatchThePublishedFiles)
{
    const auto examples = ParseRecords(ReadTestData("derived/sha256-nist-examples.txt"));
    // Records are picked by position, so the order in the file matters: 0 is "abc", 1 the
    // two-block message and 3 the empty one.
    EXPECT_EQ(Answer("SHA-256 abc").Expected, examples[0].at("MD"));
    EXPECT_EQ(Answer("SHA-256 two blocks").Expected, examples[1].at("MD"));
    // The file gives this message as text and the table holds it in hex, so it is converted before
    // the comparison.
    EXPECT_EQ(BytesToHex(StringToBytes(examples[1].at("MSGASCII"))), Answer("SHA-256 two blocks").Data);
    EXPECT_EQ(Answer("SHA-256 empty").Expected, examples[3].at("MD"));

    const auto rfc4231 = ParseRecords(ReadTestData("rfc/rfc-4231-sha256.txt"));
    EXPECT_EQ(Answer("HMAC-SHA256 RFC 4231 #2").Key, rfc4231[1].at("Key"));
    EXPECT_EQ(Answer("HMAC-SHA256 RFC 4231 #2").Data, rfc4231[1].at("Msg"));
    EXPECT_EQ(Answer("HMAC-SHA256 RFC 4231 #2").Expected, rfc4231[1].at("MD"));
    // Index 4 is case 6, while index 1 is case 2: one case in between has no record of its own in
    // this file.
    EXPECT_EQ(Answer("HMAC-SHA256 RFC 4231 #6").Key, rfc4231[4].at("Key"));
    EXPECT_EQ(Answer("HMAC-SHA256 RFC 4231 #6").Data, rfc4231[4].at("Msg"));
    EXPECT_EQ(Answer("HMAC-SHA256 RFC 4231 #6").Expected, rfc4231[4].at("MD"));

    const TJson pbkdf2 = ParseJson(ReadTestData("wycheproof/pbkdf2_hmacsha256_test.json"));
    // A reference into the parsed document, so pbkdf2 must stay alive while it is used.
    const TJson& rfc7914 = pbkdf2["testGroups"].Items()[0]["tests"].Items()[0];
    EXPECT_EQ(Answer("PBKDF2 RFC 7914").Key, rfc7914["password"].Text());
    EXPECT_EQ(Answer("PBKDF2 RFC 7914").Data, rfc7914["salt"].Text());
    EXPECT_EQ(Answer("PBKDF2 RFC 7914").Expected, rfc7914["dk"].Text());

    const auto openssl = ParseRecords(ReadTestData("openssl/evpkdf_pbkdf2.txt"));
    // Finds the first SHA-256 record with 4096 iterations. The contains check comes first because
    // at() throws for records that have no digest field.
    const auto rfc6070 = std::find_if(openssl.begin(), openssl.end(), [](const TRecord& r) {
        return r.contains("Ctrl.digest") && r.at("Ctrl.digest") == "digest:sha256" && r.at("Ctrl.iter") == "iter:4096";
    });
    // Must stop the test here, since the next line dereferences the iterator.
    ASSERT_NE(rfc6070, openssl.end());
    EXPECT_EQ(Answer("PBKDF2 4096 iterations").Expected, rfc6070->at("Output"));

    const auto f55 = ParseRecords(ReadTestData("derived/sp800-38a-F5.5-ctr-aes256.txt"));
    const TKnownAnswer& ctr = Answer("AES-256-CTR SP 800-38A");
    EXPECT_EQ(ctr.Key, f55[0].at("KEY"));
    EXPECT_EQ(ctr.Iv, f55[0].at("IV"));
    // 64 hex digits are 32 bytes, so the short check covers the first two blocks of the published
    // message.
    EXPECT_EQ(ctr.Data, f55[0].at("PLAINTEXT").substr(0, 64));
    EXPECT_EQ(ctr.Expected, f55[0].at("CIPHERTEXT").substr(0, 64));

    // The long check starts with the whole published F.5.5 message; the rest is generated.
    const auto tenBlocks = ParseRecords(ReadGeneratedVector("sp800-38a-F5.5-ctr-aes256-10-blocks.generated.txt"));
    ASSERT_EQ(tenBlocks.size(), 1u);
    const TKnownAnswer& longCtr = Answer("AES-256-CTR 10 blocks");
    EXPECT_EQ(longCtr.Key, tenBlocks[0].at("KEY"));
    EXPECT_EQ(longCtr.Iv, tenBlocks[0].at("IV"));
    EXPECT_EQ(longCtr.Data, tenBlocks[0].at("PLAINTEXT"));
    EXPECT_EQ(longCtr.Expected, tenBlocks[0].at("CIPHERTEXT"));
    // Two hex digits per byte: 160 bytes are ten blocks, more than one batch of the eight blocks
    // that the fast path tests work with.
    EXPECT_EQ(longCtr.Data.size(), 2u * 160u);
    EXPECT_EQ(longCtr.Key, f55[0].at("KEY"));
    EXPECT_EQ(longCtr.Iv, f55[0].at("IV"));
    // 128 digits are 64 bytes or four blocks. The right side is not cut, so this also requires the
    // published message to be exactly that long.
    EXPECT_EQ(longCtr.Data.substr(0, 128), f55[0].at("PLAINTEXT"));
    EXPECT_EQ(longCtr.Expected.substr(0, 128), f55[0].at("CIPHERTEXT"));
}

}  // namespace
