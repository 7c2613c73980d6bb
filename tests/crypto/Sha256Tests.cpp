// SHA-256 against the NIST CAVP files and the properties the streaming context must keep.
#include "TestVectors.h"
#include "VaultCrypto.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace {

// Checks SHA-256 in two ways: published messages with known digests, and comparisons of the
// streaming calls with the one-shot functions. The vector tests parse records from data files,
// hash each message and compare hex text, and they also count records so that an empty or
// truncated file cannot pass. The streaming tests run Init, then Update for each piece, then
// Final, and expect the same digest however the message was cut. Since Final wipes the context, a
// test that needs the state afterwards copies it or reads its fields first.
TSHA256Digest HashInPieces(std::span<const std::uint8_t> message, std::span<const std::size_t> cuts)
{
    TSHA256Context context;
    SHA256Init(context);
    std::size_t start = 0;
    for (const std::size_t cut : cuts) {
        // Cuts must ascend and stay within the message. For 200 bytes, cuts 10 and 70 feed pieces
        // of 10, 60 and, after the loop, 130 bytes. Equal cuts give a zero length, which Update
        // ignores.
        SHA256Update(context, message.data() + start, static_cast<std::int64_t>(cut - start));
        start = cut;
    }
    SHA256Update(context, message.data() + start, static_cast<std::int64_t>(message.size() - start));
    TSHA256Digest digest;
    SHA256Final(context, digest);
    return digest;
}

TBytes SeededBytes(std::size_t count, std::uint32_t seed)
{
    // The output of mt19937 is fixed by the C++ standard, so a seed gives the same bytes on every
    // platform and a failure can be repeated.
    std::mt19937 generator(seed);
    TBytes bytes(count);
    for (auto& b : bytes) {
        b = static_cast<std::uint8_t>(generator());
    }
    return bytes;
}

// ShortMsg and LongMsg: hash the first Len/8 bytes of Msg (Len 0 is written as Msg = 00).
void CheckMessageFile(const std::string& file, std::size_t expectedCount)
{
    std::size_t count = 0;
    for (const TRecord& record : ParseRecords(ReadTestData(file))) {
        if (!record.contains("Msg")) {
            continue;
        }
        ++count;
        const std::size_t length = std::stoul(record.at("Len")) / 8;
        const TBytes message = Hex(record.at("Msg"));
        // Taking first(length) of a shorter span is undefined, so the test stops here. Len 0 with
        // Msg 00 passes as 1 >= 0 and hashes no bytes.
        ASSERT_GE(message.size(), length);
        EXPECT_EQ(BytesToHex(SHA256OfBytes(std::span(message).first(length))), record.at("MD"))
            << file << " Len = " << record.at("Len");
    }
    EXPECT_EQ(count, expectedCount);
}

TEST(SHA256, NistShortMessages)
{
    CheckMessageFile("nist-cavp/sha256/SHA256ShortMsg.rsp", 65);
}

TEST(SHA256, NistLongMessages)
{
    CheckMessageFile("nist-cavp/sha256/SHA256LongMsg.rsp", 64);
}

TEST(SHA256, NistMonteCarlo)
{
    const auto records = ParseRecords(ReadTestData("nist-cavp/sha256/SHA256Monte.rsp"));
    // Lives outside the loop because the file gives one starting seed, and each checkpoint then
    // supplies the seed for the next.
    TBytes seed;
    std::size_t checkpoints = 0;
    for (const TRecord& record : records) {
        if (record.contains("Seed")) {
            seed = Hex(record.at("Seed"));
            continue;
        }
        if (!record.contains("MD")) {
            continue;
        }
        ASSERT_EQ(seed.size(), 32u);
        // Holds the last three digests of 32 bytes, oldest first; all three start as the seed.
        std::uint8_t window[96];
        std::memcpy(window, seed.data(), 32);
        std::memcpy(window + 32, seed.data(), 32);
        std::memcpy(window + 64, seed.data(), 32);
        TSHA256Digest md{};
        for (int i = 3; i < 1003; ++i) {
            md = SHA256OfBytes(window);
            // Drops the oldest digest. Source and destination overlap by 32 bytes, so this has to
            // be memmove.
            std::memmove(window, window + 32, 64);
            std::memcpy(window + 64, md.data(), 32);
        }
        EXPECT_EQ(BytesToHex(md), record.at("MD")) << "COUNT = " << record.at("COUNT");
        // Chains the checkpoints: one wrong digest makes the later ones wrong too, so the first
        // reported COUNT is where to look.
        seed.assign(md.begin(), md.end());
        ++checkpoints;
    }
    EXPECT_EQ(checkpoints, 100u);
}

TEST(SHA256, NistExamplesIncludingAMillionAs)
{
    std::size_t count = 0;
    for (const TRecord& record : ParseRecords(ReadTestData("derived/sha256-nist-examples.txt"))) {
        std::string message;
        for (int i = 0; i < std::stoi(record.at("REPEAT")); ++i) {
            // A record without MSGASCII stands for the empty message, so repeating it adds
            // nothing.
            message += record.contains("MSGASCII") ? record.at("MSGASCII") : "";
        }
        EXPECT_EQ(BytesToHex(SHA256OfString(message)), record.at("MD"));
        ++count;
    }
    EXPECT_EQ(count, 4u);
}

// 55 bytes leave room for the padding in the same block; 56, 63 and 64 need one more block.
TEST(SHA256, PaddingAtBlockBoundaries)
{
    const auto records = ParseRecords(ReadTestData("nist-cavp/sha256/SHA256ShortMsg.rsp"));
    for (const std::size_t length : {55u, 56u, 63u, 64u}) {
        const auto record = std::find_if(records.begin(), records.end(), [&](const TRecord& r) {
            return r.contains("Len") && std::stoul(r.at("Len")) == length * 8;
        });
        // The iterator is dereferenced next, so a length absent from the file must end the test
        // here.
        ASSERT_NE(record, records.end());
        const TBytes message = Hex(record->at("Msg"));
        EXPECT_EQ(BytesToHex(SHA256OfBytes(message)), record->at("MD")) << length << " bytes";

        TSHA256Context context;
        SHA256Init(context);
        SHA256Update(context, message.data(), static_cast<std::int64_t>(message.size()));
        // A full block is compressed at once and not held back: 55, 56 and 63 bytes stay buffered,
        // while 64 leaves a Count of 0. Total still reports all bytes.
        EXPECT_EQ(context.Count, static_cast<std::int32_t>(length % 64));
        EXPECT_EQ(context.Total, static_cast<std::int64_t>(length));
    }
}

TEST(SHA256, PiecesSplitAtEveryPointEqualOneShot)
{
    // 200 bytes make three full blocks and 8 bytes more, so the cuts fall inside, at and across
    // block boundaries. Cuts 0 and 200 also produce an empty piece.
    const TBytes message = SeededBytes(200, 1);
    const TSHA256Digest whole = SHA256OfBytes(message);
    for (std::size_t cut = 0; cut <= message.size(); ++cut) {
        const std::size_t cuts[] = {cut};
        ASSERT_EQ(HashInPieces(message, cuts), whole) << "split at " << cut;
    }
    std::mt19937 generator(7);
    for (int round = 0; round < 200; ++round) {
        std::vector<std::size_t> cuts(5);
        for (auto& cut : cuts) {
            cut = generator() % (message.size() + 1);
        }
        // HashInPieces subtracts each cut from the next, so random cuts have to be put in
        // ascending order.
        std::sort(cuts.begin(), cuts.end());
        ASSERT_EQ(HashInPieces(message, cuts), whole);
    }
}

TEST(SHA256, CopiedContextFinishesIndependently)
{
    TSHA256Context context;
    SHA256Init(context);
    SHA256Update(context, reinterpret_cast<const std::uint8_t*>("ab"), 2);
    TSHA256Context fork = context;
    SHA256Update(fork, reinterpret_cast<const std::uint8_t*>("c"), 1);
    TSHA256Digest forkDigest;
    // The fork is finished first, so any state shared with the original would spoil the digest
    // taken from it afterwards.
    SHA256Final(fork, forkDigest);
    TSHA256Digest digest;
    SHA256Final(context, digest);
    EXPECT_EQ(forkDigest, SHA256OfString("abc"));
    EXPECT_EQ(digest, SHA256OfString("ab"));
}

TEST(SHA256, FinalWipesTheContextAndEmptyUpdatesDoNothing)
{
    TSHA256Context context;
    SHA256Init(context);
    SHA256Update(context, reinterpret_cast<const std::uint8_t*>("abc"), 0);
    // The length is signed, and a negative one must be ignored like zero, leaving Total unchanged.
    SHA256Update(context, reinterpret_cast<const std::uint8_t*>("abc"), -5);
    EXPECT_EQ(context.Total, 0);
    TSHA256Digest digest;
    SHA256Final(context, digest);
    EXPECT_EQ(digest, SHA256OfString(""));
    const TSHA256Context zero{};
    EXPECT_EQ(std::memcmp(&context, &zero, sizeof context), 0);
}

TEST(SHA256, TextFormHashesTheUtf8Bytes)
{
    // The escapes spell two non-ASCII letters as two UTF-8 bytes each, giving 10 bytes for 8
    // characters whatever the encoding of the source.
    const std::string text = "p\xc3\xa4ssw\xc3\xb6rd";
    EXPECT_EQ(SHA256OfString(text), SHA256OfBytes(StringToBytes(text)));
}

}  // namespace
