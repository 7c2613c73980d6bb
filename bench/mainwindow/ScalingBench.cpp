// How the work on a vault grows with its size: open (after the key derivation), save (after one
// edit, fsync included), merge import (a backup of the same size, half of it new), a search
// keystroke's filter over every entry, and the title sort, from 1 000 to 100 000 entries. At the
// end a table gives the cost per entry at each size (per entry and log2 of the size for the
// sort): flat rows mean linear growth (n log n for the sort). Medians of every run: wall time for
// open, save and merge (a second thread may share their work), processor time for search and sort.
#include "mainwindow/Browsing.h"
#include "store/VaultStore.h"
#include "support/GoalTable.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

constexpr std::string_view Password = "scaling password";
const std::vector<std::int64_t> Sizes = {1000, 3000, 10000, 30000, 100000};

std::unique_ptr<TVaultEntry> Entry(std::mt19937& random, int n)
{
    static const char* categories[] = {"Work", "Banking", "Shopping", "Social", "Travel", "Home", "Email", ""};
    const std::string number = std::to_string(n);
    auto entry = std::make_unique<TVaultEntry>();
    entry->Title = ("Service " + number + " account").c_str();
    entry->Username = ("user." + number + "@example.com").c_str();
    entry->Password = ("pw-" + std::to_string(random()) + "-Xq7!").c_str();
    entry->Url = ("https://www.service" + number + ".example.com/login").c_str();
    entry->Category = categories[random() % 8];
    entry->Notes = "Shared with the team; security question answered \"blue\". Renew by March.";
    entry->Modified = 45000.0 + (random() % 2000000) / 1000.0;
    return entry;
}

// A saved vault of n entries in random title order (the lowest iteration count; the open uses
// its keys through the derivation seam, so no derivation is timed).
struct TSizedVault {
    std::filesystem::path Folder;
    std::string File;
    TVault Vault;
    TSecretString Shuffled;  // the content document, entries in random order

    explicit TSizedVault(int entries)
    {
        Folder = std::filesystem::temp_directory_path() /
                 ("kh-scaling-bench-" + std::to_string(::getpid()) + "-" + std::to_string(entries));
        std::filesystem::create_directories(Folder);
        File = (Folder / "vault.khw").string();
        Vault.SetNewKeyIterations(MinIterations);
        Vault.CreateNew(File, Password);
        std::mt19937 random(99);
        std::vector<int> order(static_cast<std::size_t>(entries));
        for (int i = 0; i < entries; ++i) {
            order[std::size_t(i)] = i;
        }
        std::shuffle(order.begin(), order.end(), random);
        for (const int n : order) {
            Vault.AddEntry(Entry(random, n));
        }
        Shuffled = Vault.ContentToJson();
        Vault.Save();
    }
    ~TSizedVault()
    {
        Vault.Close();
        std::error_code ignored;
        std::filesystem::remove_all(Folder, ignored);
    }
};

TSizedVault& Sized(int entries)
{
    static std::map<int, std::unique_ptr<TSizedVault>> vaults;
    auto& slot = vaults[entries];
    if (!slot) {
        slot = std::make_unique<TSizedVault>(entries);
    }
    return *slot;
}

std::string Name(const char* work, std::int64_t entries)
{
    return std::string(work) + "." + std::to_string(entries);
}

void BM_Open(benchmark::State& state)
{
    TSizedVault& source = Sized(int(state.range(0)));
    TVault vault;
    vault.SetKeyDerivation(
        [&source](std::string_view, std::span<const std::uint8_t>, std::uint32_t, TBytes& encKey, TBytes& macKey) {
            encKey = source.Vault.EncKey();
            macKey = source.Vault.MacKey();
        });
    for (auto _ : state) {
        state.PauseTiming();
        vault.Close();
        state.ResumeTiming();
        goals::AddSample(Name("open", state.range(0)),
                         goals::Measure([&] { vault.Open(source.File, Password); }).WallMs);
    }
}

void BM_Save(benchmark::State& state)
{
    TSizedVault& source = Sized(int(state.range(0)));
    int edits = 0;
    for (auto _ : state) {
        source.Vault.Entries(0).Notes = ("edited " + std::to_string(++edits)).c_str();
        goals::AddSample(Name("save", state.range(0)), goals::Measure([&] { source.Vault.Save(); }).WallMs);
    }
}

// A backup of n entries merged into the vault of n: every other entry of the backup is one the
// vault has, the rest are new.
void BM_MergeImport(benchmark::State& state)
{
    const int entries = int(state.range(0));
    TSizedVault& source = Sized(entries);
    TVault backup;
    std::mt19937 random(5);
    for (int i = 0; i < entries; ++i) {
        auto entry = std::make_unique<TVaultEntry>();
        if (i % 2 == 0) {
            entry->Assign(source.Vault.Entries(i));
            entry->Id.clear();
        } else {
            entry = Entry(random, entries + i);
        }
        backup.AddEntry(std::move(entry));
    }
    const std::filesystem::path folder = source.Folder / "merge";
    std::filesystem::create_directories(folder);
    TVault target;
    target.SetNewKeyIterations(MinIterations);
    target.CreateNew((folder / "target.khw").string(), Password);
    std::int32_t added = 0;
    std::int32_t skipped = 0;
    for (auto _ : state) {
        state.PauseTiming();
        target.LoadContentJson(source.Shuffled);
        state.ResumeTiming();
        goals::AddSample(Name("merge", entries),
                         goals::Measure([&] { target.ImportFrom(backup, false, added, skipped); }).WallMs);
    }
    state.counters["added"] = added;
    state.counters["skipped"] = skipped;
}

// The filter of one search keystroke over every entry (the window adds its list and repaint).
void BM_Search(benchmark::State& state)
{
    TSizedVault& source = Sized(int(state.range(0)));
    std::vector<TVaultEntry*> listed;
    source.Vault.SortByTitle();
    for (auto _ : state) {
        goals::AddSample(Name("search", state.range(0)),
                         goals::Measure([&] { CollectListed(source.Vault, "", "service 4", listed); }).CpuMs);
    }
    state.counters["listed"] = double(listed.size());
}

void BM_Sort(benchmark::State& state)
{
    TSizedVault& source = Sized(int(state.range(0)));
    TVault vault;
    for (auto _ : state) {
        state.PauseTiming();
        vault.LoadContentJson(source.Shuffled);
        state.ResumeTiming();
        goals::AddSample(Name("sort", state.range(0)), goals::Measure([&] { vault.SortByTitle(); }).CpuMs);
    }
}

void SizeArgs(benchmark::internal::Benchmark* benchmark)
{
    for (const std::int64_t size : Sizes) {
        benchmark->Arg(size);
    }
    benchmark->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Open)->Apply(SizeArgs)->Iterations(5);
BENCHMARK(BM_Save)->Apply(SizeArgs)->Iterations(5);
BENCHMARK(BM_MergeImport)->Apply(SizeArgs)->Iterations(5);
BENCHMARK(BM_Search)->Apply(SizeArgs);
BENCHMARK(BM_Sort)->Apply(SizeArgs)->Iterations(5);

void PrintScaling()
{
    std::printf("\nCost per entry, microseconds (medians; wall time for open, save and merge, which may share work "
                "with a second thread, processor time for search and sort); sort: per entry and log2 of the size\n");
    std::printf("  %-8s", "entries");
    for (const std::int64_t size : Sizes) {
        std::printf(" %10lld", static_cast<long long>(size));
    }
    std::printf("   growth 1 000 -> 100 000\n");
    for (const char* work : {"open", "save", "merge", "search", "sort"}) {
        std::printf("  %-8s", work);
        double first = std::nan("");
        double last = std::nan("");
        for (const std::int64_t size : Sizes) {
            const std::string name = Name(work, size);
            if (!goals::HasSamples(name)) {
                std::printf(" %10s", "-");
                continue;
            }
            double perEntry = goals::Median(name) * 1000.0 / double(size);
            if (std::string(work) == "sort") {
                perEntry /= std::log2(double(size));
            }
            std::printf(" %10.3f", perEntry);
            if (std::isnan(first)) {
                first = perEntry;
            }
            last = perEntry;
        }
        if (!std::isnan(first) && first > 0) {
            std::printf("   x%.2f per entry", last / first);
        }
        std::printf("\n");
    }
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    PrintScaling();
    benchmark::Shutdown();
    return 0;
}
