// HMAC-SHA1 and HMAC-SHA512 against NIST, RFC 2202/4231 and Wycheproof; HOTP (RFC 4226) and TOTP
// (RFC 6238) against their appendices; Base32 against RFC 4648 and the forms users type.
#include "TestVectors.h"
#include "VaultCrypto.h"

#include <gtest/gtest.h>

namespace {

// Codes and encodings of the published vectors are no secrets: they may show in a failure.
std::string Plain(const TSecretString& text)
{
    return std::string(text.begin(), text.end());
}

// Only the leading expected.size() bytes are compared, so a 10-byte expected tag is held against
// the first 10 of a 20-byte SHA-1 tag. The size test has to come first: span::first with a count
// above the span's size is undefined, and && keeps it from being reached.
bool TagMatches(std::span<const std::uint8_t> tag, const TBytes& expected)
{
    return expected.size() <= tag.size() && ConstantTimeEqual(tag.first(expected.size()), expected);
}

// HMAC.rsp: [L=20] is HMAC-SHA1, [L=64] HMAC-SHA512; Mac is the tag truncated to Tlen bytes.
void CheckNistSection(const std::string& section, THashAlgorithm algorithm, std::size_t expectedCount)
{
    // Counts the records that reach the comparison. Without the check at the end, a section name
    // that matches nothing would let the test pass with no tag compared.
    std::size_t count = 0;
    for (const TRecord& record : ParseRecords(ReadTestData("nist-cavp/hmac/HMAC.rsp"))) {
        if (record.at("Section") != section || !record.contains("Mac")) {
            continue;
        }
        ++count;
        const TBytes key = Hex(record.at("Key"));
        const TBytes expected = Hex(record.at("Mac"));
        // Klen and Tlen are byte counts here, since they are compared with the decoded sizes. A
        // mismatch means that the record was read wrongly, so ASSERT leaves this helper at once;
        // the macro needs a function that returns void.
        ASSERT_EQ(key.size(), std::stoul(record.at("Klen")));
        ASSERT_EQ(expected.size(), std::stoul(record.at("Tlen")));
        EXPECT_TRUE(TagMatches(HMACWith(algorithm, key, Hex(record.at("Msg"))), expected))
            << section << " Count = " << record.at("Count");
    }
    EXPECT_EQ(count, expectedCount);
}

TEST(HMACSHA1, NistTruncatedTags)
{
    CheckNistSection("L=20", THashAlgorithm::haSHA1, 300);
}

TEST(HMACSHA512, NistTruncatedTags)
{
    CheckNistSection("L=64", THashAlgorithm::haSHA512, 375);
}

// Full tags of RFC 2202 (SHA-1, keys up to 80 bytes) and RFC 4231 (SHA-512, keys up to 131 bytes).
void CheckRfcFile(const std::string& file, THashAlgorithm algorithm, std::size_t expectedCount)
{
    std::size_t count = 0;
    for (const TRecord& record : ParseRecords(ReadTestData(file))) {
        if (!record.contains("MD")) {
            continue;
        }
        ++count;
        // The whole tag is compared as text. BytesToHex writes lower-case digits, so the MD fields
        // must be lower case as well.
        EXPECT_EQ(BytesToHex(HMACWith(algorithm, Hex(record.at("Key")), Hex(record.at("Msg")))), record.at("MD"))
            << file << " Len = " << record.at("Len");
    }
    EXPECT_EQ(count, expectedCount);
}

TEST(HMACSHA1, Rfc2202)
{
    CheckRfcFile("rfc/rfc-2202-sha1.txt", THashAlgorithm::haSHA1, 7);
}

TEST(HMACSHA512, Rfc4231)
{
    CheckRfcFile("rfc/rfc-4231-sha512.txt", THashAlgorithm::haSHA512, 6);
}

// Computes the full tag for every test in the file and holds its leading bytes against the given
// tag: a "valid" test must match, and any other result text counts as invalid and must not match.
// The two kinds are counted apart, so losing one kind can't be hidden by extra tests of the other.
void CheckWycheproof(const std::string& file, THashAlgorithm algorithm, std::size_t expectedValid,
                     std::size_t expectedInvalid)
{
    const TJson root = ParseJson(ReadTestData(file));
    std::size_t valid = 0;
    std::size_t invalid = 0;
    for (const TJson& group : root["testGroups"].Items()) {
        // tagSize is in bits: 80 becomes 10 bytes. Checking the decoded tag against it matters
        // because TagMatches compares only as many bytes as the expected tag has, so a tag cut
        // short in reading would be checked less strictly.
        const auto tagBytes = static_cast<std::size_t>(group["tagSize"].Number()) / 8;
        for (const TJson& test : group["tests"].Items()) {
            const TBytes expected = Hex(test["tag"].Text());
            ASSERT_EQ(expected.size(), tagBytes);
            const bool matches =
                TagMatches(HMACWith(algorithm, Hex(test["key"].Text()), Hex(test["msg"].Text())), expected);
            if (test["result"].Text() == "valid") {
                ++valid;
                EXPECT_TRUE(matches) << file << " tcId " << test["tcId"].Number();
            } else {
                ++invalid;
                EXPECT_FALSE(matches) << file << " tcId " << test["tcId"].Number();
            }
        }
    }
    EXPECT_EQ(valid, expectedValid);
    EXPECT_EQ(invalid, expectedInvalid);
}

TEST(HMACSHA1, WycheproofAcceptsValidAndRejectsModifiedTags)
{
    CheckWycheproof("wycheproof/hmac_sha1_test.json", THashAlgorithm::haSHA1, 66, 104);
}

TEST(HMACSHA512, WycheproofAcceptsValidAndRejectsModifiedTags)
{
    CheckWycheproof("wycheproof/hmac_sha512_test.json", THashAlgorithm::haSHA512, 66, 108);
}

TEST(HMACWith, GivesEachHashsWholeTagAndKeepsTheSHA256Form)
{
    const TBytes key = StringToBytes("key");
    const TBytes message = StringToBytes("The quick brown fox jumps over the lazy dog");
    const TSHA1Digest sha1 = HMACSHA1(key, message);
    const TSHA256Digest sha256 = HMACSHA256(key, message);
    const TSHA512Digest sha512 = HMACSHA512(key, message);
    // HMACWith returns a byte vector and the three named functions return fixed-size digests, so
    // both sides go through hex. Equal text also proves equal length, which shows that the tag
    // isn't truncated.
    EXPECT_EQ(BytesToHex(HMACWith(THashAlgorithm::haSHA1, key, message)), BytesToHex(sha1));
    EXPECT_EQ(BytesToHex(HMACWith(THashAlgorithm::haSHA256, key, message)), BytesToHex(sha256));
    EXPECT_EQ(BytesToHex(HMACWith(THashAlgorithm::haSHA512, key, message)), BytesToHex(sha512));
    // An empty key and an empty message are both allowed.
    EXPECT_EQ(HMACWith(THashAlgorithm::haSHA512, {}, {}).size(), 64u);
}

// HMAC written out from RFC 2104 over SHA-512, with the 128-byte block: a key of exactly 128 bytes
// is used as it is, one of 129 bytes is hashed first.
TEST(HMACSHA512, BlockSizedKeyIsUsedDirectlyLongerKeyIsHashed)
{
    // Builds H(outer pad, H(inner pad, message)) without calling any HMAC function, so the
    // expected value is independent of the code under test. keyBlock may hold at most 128 bytes,
    // because the loop would ignore the rest; a longer key must be hashed by the caller first.
    const auto byHand = [](const TBytes& keyBlock, const TBytes& message) {
        TBytes inner(128);
        TBytes outer(128);
        for (std::size_t i = 0; i < 128; ++i) {
            // A short key is filled up with zeros to the block size, so the positions behind it
            // hold plain 0x36 and 0x5c.
            const std::uint8_t k = i < keyBlock.size() ? keyBlock[i] : 0;
            inner[i] = k ^ 0x36;
            outer[i] = k ^ 0x5c;
        }
        inner.insert(inner.end(), message.begin(), message.end());
        const TSHA512Digest innerDigest = SHA512OfBytes(inner);
        outer.insert(outer.end(), innerDigest.begin(), innerDigest.end());
        return SHA512OfBytes(outer);
    };
    const TBytes message = StringToBytes("message");
    TBytes key(128);
    for (std::size_t i = 0; i < key.size(); ++i) {
        // 7 is odd, so the 128 values, taken modulo 256, are all different (3, 10, 17 and so on up
        // to 124). A key byte that is dropped or swapped therefore changes the input of the hash.
        key[i] = static_cast<std::uint8_t>(i * 7 + 3);
    }
    EXPECT_EQ(HMACSHA512(key, message), byHand(key, message));
    // This byte takes the key to 129 bytes, one over the block. The expected side now gets the
    // 64-byte digest as its key, followed by 64 zeros of padding.
    key.push_back(0x42);
    const TSHA512Digest hashed = SHA512OfBytes(key);
    EXPECT_EQ(HMACSHA512(key, message), byHand(TBytes(hashed.begin(), hashed.end()), message));
}

// HOTP
// ----

TEST(HOTP, Rfc4226AppendixD)
{
    std::size_t count = 0;
    for (const TRecord& record : ParseRecords(ReadTestData("rfc/rfc-4226.txt"))) {
        if (!record.contains("HOTP")) {
            continue;
        }
        ++count;
        const TBytes secret = StringToBytes(record.at("SECRET"));
        const std::uint64_t counter = std::stoull(record.at("COUNTER"));
        // HOTP hashes the counter as 8 bytes, most significant first. Filling only the last byte
        // is right for counters up to 255, which covers the appendix's 0 to 9.
        const TBytes counterBytes = {0, 0, 0, 0, 0, 0, 0, static_cast<std::uint8_t>(counter)};
        // The HMAC, the truncated number and the final digits are checked one after the other, so
        // the first failing line tells which stage went wrong.
        EXPECT_EQ(BytesToHex(HMACSHA1(secret, counterBytes)), record.at("INTERMEDIATE"));
        // TRUNCATED is printed without leading zeros, so it is compared as a number.
        EXPECT_EQ(HOTPTruncatedValue(THashAlgorithm::haSHA1, secret, counter),
                  std::stoul(record.at("TRUNCATED"), nullptr, 16))
            << "COUNTER = " << counter;
        EXPECT_EQ(Plain(HOTP(THashAlgorithm::haSHA1, secret, counter, 6)), record.at("HOTP"))
            << "COUNTER = " << counter;
    }
    EXPECT_EQ(count, 10u);
}

TEST(HOTP, KeepsLeadingZerosAndRefusesOtherLengths)
{
    // RFC 6238's 07081804 at 8 digits: the first digit is a zero that must stay.
    const TBytes secret = StringToBytes("12345678901234567890");
    // 0x23523EC is 37037036, the 30-second step that holds time 1111111109. The three codes come
    // from one truncated number and differ only in how many of its last decimal digits they keep,
    // so each shorter code is the tail of the longer one.
    EXPECT_EQ(Plain(HOTP(THashAlgorithm::haSHA1, secret, 0x23523EC, 8)), "07081804");
    EXPECT_EQ(Plain(HOTP(THashAlgorithm::haSHA1, secret, 0x23523EC, 7)), "7081804");
    EXPECT_EQ(Plain(HOTP(THashAlgorithm::haSHA1, secret, 0x23523EC, 6)), "081804");
    // 5 and 9 are the nearest lengths outside the accepted 6 to 8; zero, a negative number and 10
    // must be refused in the same way.
    for (const std::int32_t digits : {-1, 0, 5, 9, 10}) {
        EXPECT_THROW(HOTP(THashAlgorithm::haSHA1, secret, 0, digits), std::invalid_argument) << digits;
    }
}

// TOTP
// ----

THashAlgorithm AlgorithmNamed(const std::string& name)
{
    // Names must match exactly, including case. An unknown one throws, which fails the test, where
    // a default hash would check the vector against the wrong algorithm.
    if (name == "SHA1") {
        return THashAlgorithm::haSHA1;
    }
    if (name == "SHA256") {
        return THashAlgorithm::haSHA256;
    }
    if (name == "SHA512") {
        return THashAlgorithm::haSHA512;
    }
    throw std::runtime_error("unknown MODE " + name);
}

// Each hash has its own seed length (20, 32 and 64 bytes): the file gives the seed in hex, and the
// time step T that the code must come from.
TEST(TOTP, Rfc6238AppendixB)
{
    std::size_t count = 0;
    for (const TRecord& record : ParseRecords(ReadTestData("derived/rfc-6238-totp-appendix-b.txt"))) {
        if (!record.contains("TOTP")) {
            continue;
        }
        ++count;
        const std::int64_t time = std::stoll(record.at("TIME"));
        const TBytes secret = Hex(record.at("SECRET"));
        // T is hexadecimal and is compared as a number, so leading zeros in the file don't matter.
        // Checking the step before the code separates an error in the time division from one in
        // the HMAC.
        EXPECT_EQ(TOTPCounter(time, 30), std::stoull(record.at("T"), nullptr, 16)) << "TIME = " << time;
        EXPECT_EQ(Plain(TOTP(AlgorithmNamed(record.at("MODE")), secret, time, 30, 8)), record.at("TOTP"))
            << "TIME = " << time << " MODE = " << record.at("MODE");
    }
    // Six times, each with three hashes.
    EXPECT_EQ(count, 18u);
}

// The same vectors as published by the RFC's own file, with the secrets as ASCII.
TEST(TOTP, Rfc6238VectorFile)
{
    std::size_t count = 0;
    for (const TRecord& record : ParseRecords(ReadTestData("rfc/rfc-6238.txt"))) {
        if (!record.contains("TOTP")) {
            continue;
        }
        ++count;
        EXPECT_EQ(Plain(TOTP(AlgorithmNamed(record.at("MODE")), StringToBytes(record.at("SECRET")),
                             std::stoll(record.at("TIME")), 30, 8)),
                  record.at("TOTP"))
            << "TIME = " << record.at("TIME") << " MODE = " << record.at("MODE");
    }
    EXPECT_EQ(count, 18u);
}

TEST(TOTP, PeriodBoundariesAndSecondsLeft)
{
    struct TCase {
        std::int64_t time;
        std::int32_t period;
        std::uint64_t counter;
        std::int32_t secondsLeft;
    };
    // The counter is the time divided by the period, rounded down, and the seconds left are the
    // period minus the remainder. So 59 at 30 gives step 1 and 30 - 29 = 1, while 60 at 60 starts
    // a new step with the full 60: the result runs from 1 to the period and is not 0. The last two
    // rows need more than 32 bits for the time; 2^40 leaves 16 modulo 60, hence 44.
    const TCase cases[] = {
        {0, 30, 0, 30},
        {29, 30, 0, 1},
        {30, 30, 1, 30},
        {59, 30, 1, 1},
        {60, 60, 1, 60},
        {119, 60, 1, 1},
        {1111111109, 30, 0x23523EC, 1},
        {20000000000, 30, 0x27BC86AA, 10},
        {std::int64_t{1} << 40, 60, (std::uint64_t{1} << 40) / 60, 44},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(TOTPCounter(c.time, c.period), c.counter) << c.time;
        EXPECT_EQ(TOTPSecondsLeft(c.time, c.period), c.secondsLeft) << c.time;
    }
    // A time before the epoch is refused, and so is a period of zero or less; with zero the
    // division would have no result.
    EXPECT_THROW(TOTPCounter(-1, 30), std::invalid_argument);
    EXPECT_THROW(TOTPCounter(59, 0), std::invalid_argument);
    EXPECT_THROW(TOTPSecondsLeft(59, -30), std::invalid_argument);
}

// Base32
// ------

TEST(Base32, Rfc4648Section10)
{
    std::size_t count = 0;
    for (const TRecord& record : ParseRecords(ReadTestData("derived/rfc-4648-base32.txt"))) {
        if (!record.contains("BASE32")) {
            continue;
        }
        ++count;
        const std::string message = record.at("MSGASCII");
        const std::string encoded = record.at("BASE32");
        // Each record is checked in both directions. The encoder must give the padded upper-case
        // form exactly, while the decoder also takes looser forms, which the next test covers.
        EXPECT_EQ(Plain(Base32Encode(StringToBytes(message))), encoded) << message;
        EXPECT_EQ(BytesToHex(Base32Decode(encoded)), BytesToHex(StringToBytes(message))) << encoded;
    }
    EXPECT_EQ(count, 7u);
}

// What users paste: lower case, no padding, spaces in groups, line breaks.
TEST(Base32, AcceptsTheFormsUsersType)
{
    // Each character carries 5 bits and only whole bytes come out: "MZXW6" has 25 bits, which give
    // 3 bytes and leave 1 bit over. "MY" and "MZ" both begin with the 8 bits of "f" and differ
    // only in the 2 bits left over (00 and 01), so they decode alike.
    const std::pair<const char*, const char*> cases[] = {
        {"MZXW6YTBOI======", "foobar"},
        {"mzxw6ytboi======", "foobar"},
        {"MzXw6YtBoI", "foobar"},
        {"mzxw 6ytb oi", "foobar"},
        {" MZXW6YTBOI ====== ", "foobar"},
        {"MZXW\t6YTB\r\nOI", "foobar"},
        {"MY", "f"},
        {"MZXQ", "fo"},
        {"MZXW6", "foo"},
        {"MZXW6YQ", "foob"},
        {"", ""},
        {"   ", ""},
        {"GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ", "12345678901234567890"},
        // The unused low bits of the last character carry nothing and are not checked.
        {"MZ", "f"},
    };
    for (const auto& [text, expected] : cases) {
        TBytes decoded;
        // ASSERT ends the test when decoding throws, so the comparison below can't run on the
        // empty vector.
        ASSERT_NO_THROW(decoded = Base32Decode(text)) << '"' << text << '"';
        EXPECT_EQ(BytesToHex(decoded), BytesToHex(StringToBytes(expected))) << '"' << text << '"';
    }
}

TEST(Base32, RefusesWithAMessageForTheUser)
{
    const std::string character =
        "The secret is not valid Base32: it may hold only the letters A to Z and the digits 2 to 7.";
    const std::string length =
        "The secret is not valid Base32: its length does not fit (a character may be missing or extra).";
    const std::string padding =
        "The secret is not valid Base32: \"=\" may only fill up the last group of 8 characters.";
    // Leftover characters in the last group must be 2, 4, 5 or 7. With 1, 3 or 6, as in "M", "MZX"
    // and "MZXW6Y", at least one whole character would add nothing to the bytes, so the length is
    // refused. Padding may be absent, but if present it must complete the group exactly: "MY"
    // needs six "=", and a full group of 8 takes none.
    const std::pair<const char*, std::string> cases[] = {
        {"MZXW6YT1", character},  // 0, 1, 8 and 9 are not in the alphabet
        {"MZXW6YT0", character},
        {"MZXW6YT8", character},
        {"MZXW-6YTB", character},
        {"MZXW6YTB\xC3\x84", character},
        {"M", length},
        {"MZX", length},
        {"MZXW6Y", length},
        {"MZXW6YTBO", length},
        {"MY=====", padding},    // one "=" short
        {"MY=======", padding},  // one "=" too many
        {"MZ=XW6YTB", padding},  // "=" in the middle
        {"MZXW6YTB========", padding},
        {"========", padding},
        {"=", padding},
        {"MZXW6YQ=M", padding},
    };
    for (const auto& [text, message] : cases) {
        // Stays empty when nothing is thrown, so accepted input fails the comparison below. An
        // exception of another type isn't caught here and fails the test too.
        std::string caught;
        try {
            Base32Decode(text);
        } catch (const EBase32Error& error) {
            caught = error.what();
        }
        EXPECT_EQ(caught, message) << '"' << text << '"';
    }
}

TEST(Base32, EveryLengthRoundTrips)
{
    TBytes bytes;
    // The vector grows by one byte at the end of each pass, so pass n tests exactly n bytes,
    // starting with none. Going to 41 covers each remainder modulo 5, and so each padding length,
    // several times.
    for (int length = 0; length <= 41; ++length) {
        const TSecretString encoded = Base32Encode(bytes);
        EXPECT_EQ(encoded.size() % 8, 0u);
        EXPECT_EQ(BytesToHex(Base32Decode(encoded)), BytesToHex(bytes)) << length;
        bytes.push_back(static_cast<std::uint8_t>(length * 37 + 11));
    }
}

}  // namespace
