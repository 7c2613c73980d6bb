// Password health benchmarks: the analysis of a 100 000-entry vault (no breached-password list),
// the strength estimate alone, and lookups in a generated breached-password list of a million
// lines (file in the page cache).
//
// The vault is a realistic mix: most passwords generated (20 characters with symbols), a share of
// short human ones reused across entries, dates spread over five years, some password histories.
#include "PasswordHealth.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include <unistd.h>

namespace {

constexpr std::int32_t VaultSize = 100000;
const double Now = DayCountOf(2026, 12, 16) + 0.5;

// Passwords from a seeded generator, so every run analyses the same vault.
TSecretString GeneratedPassword(std::mt19937_64& random)
{
    const TRandomFill fill = [&random](std::uint8_t* buffer, std::int64_t count) {
        for (std::int64_t i = 0; i < count; ++i) {
            buffer[i] = std::uint8_t(random());
        }
    };
    return GeneratePasswordFrom(20, true, fill);
}

const TVault& BenchVault()
{
    static const std::unique_ptr<TVault> vault = [] {
        auto made = std::make_unique<TVault>();
        std::mt19937_64 random(42);
        std::uniform_real_distribution<double> age(0, 5 * 365.25);
        for (std::int32_t i = 0; i < VaultSize; ++i) {
            auto entry = std::make_unique<TVaultEntry>();
            entry->Title = "Entry " + std::to_string(i);
            entry->Username = "user" + std::to_string(i) + "@example.org";
            const auto kind = random() % 10;
            if (kind < 7) {
                entry->Password = GeneratedPassword(random);
            } else if (kind < 9) {
                entry->Password = "summer" + std::to_string(random() % 2000);  // reused, weak
            } else if (random() % 2 == 0) {
                entry->Password = "";
            } else {
                entry->Password = "Correct-Horse-" + std::to_string(i);
            }
            entry->Modified = Now - age(random);
            made->AddEntry(std::move(entry));
        }
        return made;
    }();
    return *vault;
}

void BM_AnalyzeVault100k(benchmark::State& state)
{
    const TVault& vault = BenchVault();
    std::int32_t findings = 0;
    for (auto _ : state) {
        const THealthReport report = AnalyzePasswordHealth(vault, Now);
        findings = report.WithFindings;
        benchmark::DoNotOptimize(findings);
    }
    state.counters["entries"] = VaultSize;
    state.counters["with_findings"] = findings;
}
BENCHMARK(BM_AnalyzeVault100k)->Unit(benchmark::kMillisecond);

void BM_PasswordScore(benchmark::State& state)
{
    const TVault& vault = BenchVault();
    std::int32_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(PasswordScore(vault.Entries(i).Password));
        i = (i + 1) % VaultSize;
    }
}
BENCHMARK(BM_PasswordScore);

// A sorted list of a million random hashes in a temporary file, removed at exit.
class TBenchList {
public:
    TBenchList()
    {
        path_ = (std::filesystem::temp_directory_path() / ("kh-health-bench-" + std::to_string(::getpid()))).string();
        std::mt19937_64 random(7);
        std::vector<TBreachHash> hashes(1000000);
        for (TBreachHash& hash : hashes) {
            for (std::uint8_t& byte : hash) {
                byte = std::uint8_t(random());
            }
        }
        std::sort(hashes.begin(), hashes.end());
        std::FILE* file = std::fopen(path_.c_str(), "wb");
        std::string line;
        for (const TBreachHash& hash : hashes) {
            line = BytesToHex(hash);
            std::transform(line.begin(), line.end(), line.begin(), [](char c) { return char(std::toupper(c)); });
            line += ":1\r\n";
            std::fwrite(line.data(), 1, line.size(), file);
        }
        std::fclose(file);
    }
    ~TBenchList() { std::filesystem::remove(path_); }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

void BM_BreachLookup1M(benchmark::State& state)
{
    static const TBenchList file;
    TBreachList list(file.Path());
    std::int64_t i = 0;
    std::int64_t blocks = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(list.Find("password" + std::to_string(i++)));
        blocks += list.LastLookupBlocks();
    }
    state.counters["blocks_per_lookup"] = double(blocks) / double(std::max<std::int64_t>(i, 1));
}
BENCHMARK(BM_BreachLookup1M)->Unit(benchmark::kMicrosecond);

}  // namespace
