// Speed of the cryptographic core, side by side with OpenSSL, with the ratios printed at the end.
#include "CryptoPaths.h"
#include "VaultCrypto.h"
#include "support/GoalTable.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

namespace {

constexpr std::int64_t MiB = 1024 * 1024;
// The labels and goals printed by main spell this count out as text, so they have to be changed
// along with it.
constexpr std::uint32_t VaultIterations = 600000;

// Fixed inputs shared by both sides, so a ratio compares the same work. The key is 32 bytes, as
// AES-256 requires, and the IV 16 bytes, one full counter block.
const TBytes Password = StringToBytes("correct horse battery staple");
const TBytes Salt = HexToBytes("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
const TBytes Key = HexToBytes("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
const TBytes Iv = HexToBytes("f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff");

// Call it after the timing loop, when state.iterations() holds the number of iterations run: 10
// iterations over 1 MiB report 10 MiB.
void SetBytes(benchmark::State& state, std::int64_t bytes)
{
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * bytes);
}

// Runs one benchmark body with the portable code forced, as KEYHOLLOW_PORTABLE_CRYPTO=1 would.
class TPortableScope {
public:
    // The active paths are saved in the initialiser, before the body switches them. The destructor
    // puts them back, so benchmarks that run later, and the paths line in main, see the earlier
    // choice again.
    TPortableScope() : previous_(ActiveCryptoPaths()) { UseCryptoPaths({}); }
    ~TPortableScope() { UseCryptoPaths(previous_); }

private:
    TCryptoPaths previous_;
};

// PBKDF2
// ------

void PBKDF2_Ours(benchmark::State& state)
{
    for (auto _ : state) {
        // 32 bytes are exactly one SHA-256 output, so PBKDF2 computes a single block and goes
        // through the 600000 iterations once; a longer key would multiply the work.
        benchmark::DoNotOptimize(PBKDF2SHA256(Password, Salt, VaultIterations, 32));
    }
}

void PBKDF2_OursPortable(benchmark::State& state)
{
    // Lives until the function returns and so covers the whole timing loop. The switch itself
    // happens outside the loop and is not timed.
    const TPortableScope portable;
    PBKDF2_Ours(state);
}

// The floor for PBKDF2: 1.2 million chained compressions (two per iteration) of whatever
// SHA-256 path runs.
void SHA256_ChainedCompressions(benchmark::State& state)
{
    std::uint8_t block[64] = {};
    std::uint32_t chain[8] = {};
    for (auto _ : state) {
        for (std::uint32_t i = 0; i < 2 * VaultIterations; ++i) {
            SHA256Compress(chain, block, 1);
            // Feeds the result into the first 32 bytes of the next block; the other 32 stay zero.
            // Each compression thus depends on the one before, as in PBKDF2, and the processor
            // cannot overlap them.
            std::memcpy(block, chain, sizeof chain);
        }
        benchmark::DoNotOptimize(chain);
    }
}

void PBKDF2_OpenSSL(benchmark::State& state)
{
    unsigned char out[32];
    for (auto _ : state) {
        PKCS5_PBKDF2_HMAC(reinterpret_cast<const char*>(Password.data()), static_cast<int>(Password.size()),
                          Salt.data(), static_cast<int>(Salt.size()), VaultIterations, EVP_sha256(), sizeof out, out);
        benchmark::DoNotOptimize(out);
    }
}

// The portable PBKDF2 and OpenSSL's, run in pairs: each iteration derives once with each, the
// order alternating, and keeps the ratio of the two processor times. The goal is judged on the
// median ratio of all pairs, so that a neighbour's burst on the shared machine slows both sides
// of a pair rather than one benchmark.
void PBKDF2_PortablePairedWithOpenSSL(benchmark::State& state)
{
    const TPortableScope portable;
    unsigned char out[32];
    // Both lambdas derive 32 bytes from the same password, salt and iteration count, so their
    // times can be divided directly.
    const auto ours = [&] { benchmark::DoNotOptimize(PBKDF2SHA256(Password, Salt, VaultIterations, 32)); };
    const auto theirs = [&] {
        PKCS5_PBKDF2_HMAC(reinterpret_cast<const char*>(Password.data()), static_cast<int>(Password.size()),
                          Salt.data(), static_cast<int>(Salt.size()), VaultIterations, EVP_sha256(), sizeof out, out);
        benchmark::DoNotOptimize(out);
    };
    bool oursFirst = true;
    for (auto _ : state) {
        double oursMs = 0;
        double theirsMs = 0;
        // Taking turns at going first keeps an effect of the order, such as a warmer cache or a
        // changed clock rate, from favouring one side.
        if (oursFirst) {
            oursMs = goals::Measure(ours).CpuMs;
            theirsMs = goals::Measure(theirs).CpuMs;
        } else {
            theirsMs = goals::Measure(theirs).CpuMs;
            oursMs = goals::Measure(ours).CpuMs;
        }
        oursFirst = !oursFirst;
        goals::AddSample("pbkdf2.portable", oursMs);
        goals::AddSample("pbkdf2.openssl", theirsMs);
        // The ratio is taken within the pair: 300 ms against 200 ms gives 1.5, and if a busy
        // machine doubles both, 600 against 400 still gives 1.5. Main reads these three sample
        // names after the run, so they must match there.
        goals::AddSample("pbkdf2.ratio", oursMs / theirsMs);
    }
    state.counters["ratio_median"] = goals::Median("pbkdf2.ratio");
}

// SHA-256 and HMAC
// ----------------

void SHA256_Ours(benchmark::State& state)
{
    const TBytes data(static_cast<std::size_t>(state.range(0)), 0x61);
    for (auto _ : state) {
        benchmark::DoNotOptimize(SHA256OfBytes(data));
    }
    SetBytes(state, state.range(0));
}

void SHA256_OpenSSL(benchmark::State& state)
{
    const TBytes data(static_cast<std::size_t>(state.range(0)), 0x61);
    unsigned char digest[32];
    for (auto _ : state) {
        // One-shot digest; the two null pointers decline the digest length and a custom engine.
        EVP_Digest(data.data(), data.size(), digest, nullptr, EVP_sha256(), nullptr);
        benchmark::DoNotOptimize(digest);
    }
    SetBytes(state, state.range(0));
}

void HMAC_Ours(benchmark::State& state)
{
    const TBytes data(static_cast<std::size_t>(state.range(0)), 0x61);
    for (auto _ : state) {
        benchmark::DoNotOptimize(HMACSHA256(Key, data));
    }
    SetBytes(state, state.range(0));
}

void HMAC_OursPortable(benchmark::State& state)
{
    const TPortableScope portable;
    HMAC_Ours(state);
}

void HMAC_OpenSSL(benchmark::State& state)
{
    const TBytes data(static_cast<std::size_t>(state.range(0)), 0x61);
    unsigned char tag[32];
    unsigned int tagLength = 0;
    for (auto _ : state) {
        HMAC(EVP_sha256(), Key.data(), static_cast<int>(Key.size()), data.data(), data.size(), tag, &tagLength);
        benchmark::DoNotOptimize(tag);
    }
    SetBytes(state, state.range(0));
}

// AES-256-CTR
// -----------

void AES256CTR_Ours(benchmark::State& state)
{
    TBytes data(static_cast<std::size_t>(state.range(0)), 0x61);
    for (auto _ : state) {
        AES256CTR(Key, Iv, data);
        benchmark::DoNotOptimize(data.data());
    }
    SetBytes(state, state.range(0));
}

void AES256CTR_OursPortable(benchmark::State& state)
{
    const TPortableScope portable;
    AES256CTR_Ours(state);
}

void AES256CTR_OpenSSL(benchmark::State& state)
{
    TBytes data(static_cast<std::size_t>(state.range(0)), 0x61);
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    for (auto _ : state) {
        int written = 0;
        // Set up anew in each iteration, because AES256CTR is also handed the raw key and IV on
        // each call. It also restarts the counter.
        EVP_EncryptInit_ex(context, EVP_aes_256_ctr(), nullptr, Key.data(), Iv.data());
        // Encrypts in place. CTR is a stream mode without padding, so this call writes the full
        // length and no final call is needed.
        EVP_EncryptUpdate(context, data.data(), &written, data.data(), static_cast<int>(data.size()));
        benchmark::DoNotOptimize(data.data());
    }
    EVP_CIPHER_CTX_free(context);
    SetBytes(state, state.range(0));
}

BENCHMARK(PBKDF2_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(PBKDF2_OursPortable)->Unit(benchmark::kMillisecond);
BENCHMARK(SHA256_ChainedCompressions)->Unit(benchmark::kMillisecond);
BENCHMARK(PBKDF2_OpenSSL)->Unit(benchmark::kMillisecond);
// A fixed count gives six pairs in each order. It also spares the trial runs with which the
// library otherwise searches for a count, whose samples would be added too.
BENCHMARK(PBKDF2_PortablePairedWithOpenSSL)->Unit(benchmark::kMillisecond)->Iterations(12);
// The argument becomes part of the benchmark's name, "SHA256_Ours/1048576", and main looks results
// up by that text. After a change of size here the matching ratio row disappears without an error.
BENCHMARK(SHA256_Ours)->Arg(MiB)->Unit(benchmark::kMicrosecond);
// The 8 MiB run serves as the reference for the HMAC rows.
BENCHMARK(SHA256_OpenSSL)->Arg(MiB)->Arg(8 * MiB)->Unit(benchmark::kMicrosecond);
BENCHMARK(HMAC_Ours)->Arg(8 * MiB)->Unit(benchmark::kMicrosecond);
BENCHMARK(HMAC_OursPortable)->Arg(8 * MiB)->Unit(benchmark::kMicrosecond);
BENCHMARK(HMAC_OpenSSL)->Arg(8 * MiB)->Unit(benchmark::kMicrosecond);
BENCHMARK(AES256CTR_Ours)->Arg(MiB)->Arg(8 * MiB)->Unit(benchmark::kMicrosecond);
BENCHMARK(AES256CTR_OursPortable)->Arg(MiB)->Unit(benchmark::kMicrosecond);
BENCHMARK(AES256CTR_OpenSSL)->Arg(MiB)->Arg(8 * MiB)->Unit(benchmark::kMicrosecond);

// Remembers the processor seconds per iteration (steadier than wall time on a shared machine) of every benchmark so the
// ratios can be printed afterwards.
class TCollectingReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> seconds;

    void ReportRuns(const std::vector<Run>& reports) override
    {
        for (const Run& run : reports) {
            // Leaves out failed runs and aggregates such as mean or median, and avoids a division
            // by zero.
            if (!run.error_occurred && run.run_type == Run::RT_Iteration && run.iterations > 0) {
                // The library's figure is the total over all iterations: 2 s over 10 iterations
                // are stored as 0.2. With repetitions the last run replaces the earlier ones.
                seconds[run.benchmark_name()] = run.cpu_accumulated_time / static_cast<double>(run.iterations);
            }
        }
        // The base class still prints the usual table.
        ConsoleReporter::ReportRuns(reports);
    }
};

// Prints ours / theirs as a time ratio (lower is better) against the goal.
void PrintRatio(const TCollectingReporter& reporter, const char* what, const std::string& ours,
                const std::string& theirs, const char* goal)
{
    const auto a = reporter.seconds.find(ours);
    const auto b = reporter.seconds.find(theirs);
    // A benchmark excluded by a filter has no entry; its row is then skipped.
    if (a == reporter.seconds.end() || b == reporter.seconds.end()) {
        return;
    }
    // 0.1 s against 0.2 s prints 0.500. The goal is only text beside the number; nothing is
    // compared here.
    std::printf("  %-58s %6.3f   (%s)\n", what, a->second / b->second, goal);
}

}  // namespace

int main(int argc, char** argv)
{
    // Removes the flags the library knows from argv, so whatever remains is reported as
    // unrecognised.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    TCollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    // Read after the run, when each portable scope has restored the paths, so this names the code
    // behind the unforced benchmarks.
    const TCryptoPaths paths = ActiveCryptoPaths();
    std::printf("\nPaths: SHA-256 %s, AES-256 %s\n", paths.Sha ? "SHA extensions" : "portable",
                paths.Aes ? "AES-NI" : "portable");
    std::printf("CPU time ratios (ours / reference; below 1 means faster than the reference):\n");
    PrintRatio(reporter, "PBKDF2 600000 x 32 bytes / OpenSSL", "PBKDF2_Ours", "PBKDF2_OpenSSL", "goal <= 0.4");
    PrintRatio(reporter, "PBKDF2 / 1.2 million chained compressions of ours", "PBKDF2_Ours",
               "SHA256_ChainedCompressions", "goal <= 1.3");
    PrintRatio(reporter, "PBKDF2 portable path forced / OpenSSL", "PBKDF2_OursPortable", "PBKDF2_OpenSSL", "goal <= 2");
    PrintRatio(reporter, "SHA-256 1 MiB / OpenSSL", "SHA256_Ours/1048576", "SHA256_OpenSSL/1048576", "-");
    // HMAC is set against plain SHA-256 of the same size. Time is the inverse of throughput, so
    // 0.8 times the throughput is 1 / 0.8 = 1.25 times the time.
    PrintRatio(reporter, "HMAC-SHA256 8 MiB / OpenSSL SHA-256 8 MiB", "HMAC_Ours/8388608", "SHA256_OpenSSL/8388608",
               "goal <= 1.25, i.e. >= 0.8 x throughput");
    PrintRatio(reporter, "HMAC-SHA256 8 MiB / OpenSSL HMAC 8 MiB", "HMAC_Ours/8388608", "HMAC_OpenSSL/8388608", "-");
    PrintRatio(reporter, "HMAC-SHA256 8 MiB portable / OpenSSL SHA-256 8 MiB", "HMAC_OursPortable/8388608",
               "SHA256_OpenSSL/8388608", "-");
    PrintRatio(reporter, "AES-256-CTR 1 MiB portable / OpenSSL", "AES256CTR_OursPortable/1048576",
               "AES256CTR_OpenSSL/1048576", "-");
    PrintRatio(reporter, "AES-256-CTR 1 MiB / OpenSSL", "AES256CTR_Ours/1048576", "AES256CTR_OpenSSL/1048576", "-");
    PrintRatio(reporter, "AES-256-CTR 8 MiB / OpenSSL", "AES256CTR_Ours/8388608", "AES256CTR_OpenSSL/8388608",
               "goal <= 2, i.e. >= 0.5 x throughput");

    std::printf("\n");
    // Without samples, as when a filter left the paired benchmark out, there is no median to
    // judge.
    if (goals::HasSamples("pbkdf2.ratio")) {
        const double ratio = goals::Median("pbkdf2.ratio");
        // The verdict uses the unrounded ratio: 1.604 prints as 1.60 yet misses the goal. The
        // milliseconds are separate medians, so their quotient can differ from the ratio shown.
        goals::Report("portable PBKDF2 (600 000 iterations) / OpenSSL",
                      goals::Format("%.2f x", ratio) + goals::Format(" (%.0f ms)", goals::Median("pbkdf2.portable")),
                      goals::Format("OpenSSL %.0f ms", goals::Median("pbkdf2.openssl")), "<= 1.6 x", ratio <= 1.6);
    }
    benchmark::Shutdown();
    // A missed goal does not change this exit code.
    return 0;
}
