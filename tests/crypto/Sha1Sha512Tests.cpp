// SHA-1 and SHA-512 against the NIST CAVP files and the properties their streaming contexts must keep.
#include "TestVectors.h"
#include "VaultCrypto.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

namespace {

// One hash's API in a form the checks below can share.
struct TSHA1 {
    using TContext = TSHA1Context;
    using TDigest = TSHA1Digest;
    static constexpr std::size_t BlockSize = 64;
    static constexpr const char* Folder = "nist-cavp/sha1/SHA1";
    static void Init(TContext& c) { SHA1Init(c); }
    static void Update(TContext& c, const std::uint8_t* d, std::int64_t n) { SHA1Update(c, d, n); }
    static void Final(TContext& c, TDigest& d) { SHA1Final(c, d); }
    static TDigest OfBytes(std::span<const std::uint8_t> d) { return SHA1OfBytes(d); }
};

struct TSHA512 {
    using TContext = TSHA512Context;
    using TDigest = TSHA512Digest;
    static constexpr std::size_t BlockSize = 128;
    static constexpr const char* Folder = "nist-cavp/sha512/SHA512";
    static void Init(TContext& c) { SHA512Init(c); }
    static void Update(TContext& c, const std::uint8_t* d, std::int64_t n) { SHA512Update(c, d, n); }
    static void Final(TContext& c, TDigest& d) { SHA512Final(c, d); }
    static TDigest OfBytes(std::span<const std::uint8_t> d) { return SHA512OfBytes(d); }
};

// ShortMsg and LongMsg: hash the first Len/8 bytes of Msg (Len 0 is written as Msg = 00).
template <typename H>
void CheckMessageFile(const std::string& kind, std::size_t expectedCount)
{
    const std::string file = std::string(H::Folder) + kind + ".rsp";
    std::size_t count = 0;
    for (const TRecord& record : ParseRecords(ReadTestData(file))) {
        if (!record.contains("Msg")) {
            continue;
        }
        ++count;
        const std::size_t length = std::stoul(record.at("Len")) / 8;
        const TBytes message = Hex(record.at("Msg"));
        ASSERT_GE(message.size(), length);
        EXPECT_EQ(BytesToHex(H::OfBytes(std::span(message).first(length))), record.at("MD"))
            << file << " Len = " << record.at("Len");
    }
    EXPECT_EQ(count, expectedCount);
}

// SHAVS Monte Carlo: MD0 = MD1 = MD2 = Seed; MDi = H(MD(i-3) || MD(i-2) || MD(i-1)) for i in
// 3..1002; MD1002 is the checkpoint and the next seed.
template <typename H>
void CheckMonteCarlo()
{
    constexpr std::size_t Size = std::tuple_size_v<typename H::TDigest>;
    std::size_t checkpoints = 0;
    TBytes seed;
    for (const TRecord& record : ParseRecords(ReadTestData(std::string(H::Folder) + "Monte.rsp"))) {
        if (record.contains("Seed")) {
            seed = Hex(record.at("Seed"));
            continue;
        }
        if (!record.contains("MD")) {
            continue;
        }
        ASSERT_EQ(seed.size(), Size);
        std::uint8_t window[3 * Size];
        for (std::size_t i = 0; i < 3; ++i) {
            std::memcpy(window + i * Size, seed.data(), Size);
        }
        typename H::TDigest md{};
        for (int i = 3; i < 1003; ++i) {
            md = H::OfBytes(window);
            std::memmove(window, window + Size, 2 * Size);
            std::memcpy(window + 2 * Size, md.data(), Size);
        }
        EXPECT_EQ(BytesToHex(md), record.at("MD")) << "COUNT = " << record.at("COUNT");
        seed.assign(md.begin(), md.end());
        ++checkpoints;
    }
    EXPECT_EQ(checkpoints, 100u);
}

template <typename H>
typename H::TDigest HashInPieces(std::span<const std::uint8_t> message, std::span<const std::size_t> cuts)
{
    typename H::TContext context;
    H::Init(context);
    std::size_t start = 0;
    for (const std::size_t cut : cuts) {
        H::Update(context, message.data() + start, static_cast<std::int64_t>(cut - start));
        start = cut;
    }
    H::Update(context, message.data() + start, static_cast<std::int64_t>(message.size() - start));
    typename H::TDigest digest;
    H::Final(context, digest);
    return digest;
}

// Feeding in pieces split at every point (and at random points) equals one shot, over more than
// two blocks so that a split inside, at and across block boundaries all occur.
template <typename H>
void CheckPieces()
{
    std::mt19937 generator(1);
    TBytes message(3 * H::BlockSize + 7);
    for (auto& b : message) {
        b = static_cast<std::uint8_t>(generator());
    }
    const auto whole = H::OfBytes(message);
    for (std::size_t cut = 0; cut <= message.size(); ++cut) {
        const std::size_t cuts[] = {cut};
        ASSERT_EQ(HashInPieces<H>(message, cuts), whole) << "split at " << cut;
    }
    for (int round = 0; round < 200; ++round) {
        std::vector<std::size_t> cuts(5);
        for (auto& cut : cuts) {
            cut = generator() % (message.size() + 1);
        }
        std::sort(cuts.begin(), cuts.end());
        ASSERT_EQ(HashInPieces<H>(message, cuts), whole);
    }
}

// A copy forks the computation; Final leaves only zeros; empty and negative lengths do nothing.
template <typename H>
void CheckContextRules()
{
    const auto bytes = [](const char* text) { return reinterpret_cast<const std::uint8_t*>(text); };
    typename H::TContext context;
    H::Init(context);
    H::Update(context, bytes("ab"), 2);
    H::Update(context, bytes("xyz"), 0);
    H::Update(context, bytes("xyz"), -3);
    typename H::TContext fork = context;
    H::Update(fork, bytes("c"), 1);
    typename H::TDigest forkDigest;
    H::Final(fork, forkDigest);
    typename H::TDigest digest;
    H::Final(context, digest);
    EXPECT_EQ(forkDigest, H::OfBytes(StringToBytes("abc")));
    EXPECT_EQ(digest, H::OfBytes(StringToBytes("ab")));
    const typename H::TContext zero{};
    EXPECT_EQ(std::memcmp(&context, &zero, sizeof context), 0);
}

TEST(SHA1, NistShortMessages)
{
    CheckMessageFile<TSHA1>("ShortMsg", 65);
}

TEST(SHA1, NistLongMessages)
{
    CheckMessageFile<TSHA1>("LongMsg", 64);
}

TEST(SHA1, NistMonteCarlo)
{
    CheckMonteCarlo<TSHA1>();
}

TEST(SHA1, PiecesEqualOneShot)
{
    CheckPieces<TSHA1>();
}

TEST(SHA1, ContextCopiesFinishIndependentlyAndFinalWipes)
{
    CheckContextRules<TSHA1>();
}

// FIPS 180-4's own examples (one and two blocks) beside the random CAVP messages.
TEST(SHA1, FipsExamples)
{
    EXPECT_EQ(BytesToHex(SHA1OfBytes(StringToBytes("abc"))), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(BytesToHex(SHA1OfBytes(StringToBytes("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"))),
              "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
}

TEST(SHA512, NistShortMessages)
{
    CheckMessageFile<TSHA512>("ShortMsg", 129);
}

TEST(SHA512, NistLongMessages)
{
    CheckMessageFile<TSHA512>("LongMsg", 128);
}

TEST(SHA512, NistMonteCarlo)
{
    CheckMonteCarlo<TSHA512>();
}

TEST(SHA512, PiecesEqualOneShot)
{
    CheckPieces<TSHA512>();
}

TEST(SHA512, ContextCopiesFinishIndependentlyAndFinalWipes)
{
    CheckContextRules<TSHA512>();
}

TEST(SHA512, FipsExamples)
{
    EXPECT_EQ(BytesToHex(SHA512OfBytes(StringToBytes("abc"))),
              "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
              "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f");
}

// The byte count is kept in 64 bits; the 128-bit length field's upper half must take its top bits.
TEST(SHA512, LengthFieldCarriesTheTopBitsOfTheByteCount)
{
    // A context that claims 2^61 bytes (2^64 bits) and has nothing buffered pads to one block:
    // 0x80, zeros, then the length 2^64 as 16 bytes big-endian (upper word 1, lower word 0).
    TSHA512Context claimed;
    SHA512Init(claimed);
    claimed.Total = std::int64_t{1} << 61;
    TSHA512Digest digest;
    SHA512Final(claimed, digest);

    std::uint8_t block[128] = {0x80};
    block[119] = 1;
    TSHA512Context byHand;
    SHA512Init(byHand);
    SHA512Update(byHand, block, sizeof block);
    ASSERT_EQ(byHand.Count, 0);
    for (std::size_t word = 0; word < 8; ++word) {
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < 8; ++i) {
            value = (value << 8) | digest[8 * word + i];
        }
        EXPECT_EQ(value, byHand.State[word]) << "word " << word;
    }
}

}  // namespace
