// CSV import benchmarks: a file of 10 000 rows into a vault of 10 000 entries, from reading the
// file to the entries added (the save that follows is BM_Save in the store benchmarks), once with
// every row new and once with every row already in the vault. Duplicates are found by hashing;
// the rows-per-second counter stays flat as the sizes grow.
#include "Interchange.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <memory>
#include <random>

#include <unistd.h>

namespace {

std::unique_ptr<TVaultEntry> RealisticEntry(std::mt19937& random, int index)
{
    static const char* categories[] = {"Work", "Banking", "Shopping", "Social", "Travel", "Home", "Email", ""};
    static constexpr std::string_view alphabet = "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789!@#$%^&*\"";
    auto entry = std::make_unique<TVaultEntry>();
    const std::string n = std::to_string(index);
    entry->Title = "Service " + n + " account";
    entry->Username = "user." + n + "@example.com";
    for (int i = 0; i < 20; ++i) {
        entry->Password.push_back(alphabet[random() % alphabet.size()]);
    }
    entry->Url = "https://www.service" + n + ".example.com/login";
    entry->Category = categories[random() % 8];
    entry->Notes = "Shared with the team; security question answered \"blue\".\nRenew by March.";
    entry->Modified = 45000.0 + static_cast<double>(random() % 86400000) / 86400000.0;
    return entry;
}

// A vault of `entries` entries and two CSV exports beside it: one of other entries, one of the
// vault's own.
struct TImportSetup {
    std::filesystem::path Folder;
    TVault Vault;
    std::vector<std::unique_ptr<TVaultEntry>> Template;  // the vault's entries, to restore it
    std::string NewRowsFile;
    std::string DuplicateRowsFile;

    explicit TImportSetup(int entries)
    {
        Folder = std::filesystem::temp_directory_path() /
                 ("kh-interchange-bench-" + std::to_string(::getpid()) + "-" + std::to_string(entries));
        std::filesystem::create_directories(Folder);
        Vault.SetNewKeyIterations(MinIterations);
        Vault.CreateNew((Folder / "vault.khw").string(), "bench password");
        std::mt19937 random(12345);
        TVault others;
        for (int i = 0; i < entries; ++i) {
            Template.push_back(RealisticEntry(random, i));
            others.AddEntry(RealisticEntry(random, entries + i));
        }
        Restore();
        NewRowsFile = (Folder / "new.csv").string();
        DuplicateRowsFile = (Folder / "duplicates.csv").string();
        ExportCsvFile(others, NewRowsFile);
        ExportCsvFile(Vault, DuplicateRowsFile);
    }
    ~TImportSetup()
    {
        Vault.Close();
        std::error_code ignored;
        std::filesystem::remove_all(Folder, ignored);
    }

    void Restore()
    {
        Vault.ClearEntries();
        for (const auto& entry : Template) {
            auto copy = std::make_unique<TVaultEntry>();
            copy->Assign(*entry);
            Vault.AddEntry(std::move(copy));
        }
    }
};

TImportSetup& Setup(int entries)
{
    static std::map<int, std::unique_ptr<TImportSetup>> setups;
    auto& slot = setups[entries];
    if (!slot) {
        slot = std::make_unique<TImportSetup>(entries);
    }
    return *slot;
}

// Reading, recognising, making entries, planning and adding: everything but the save.
void ImportBench(benchmark::State& state, bool duplicates)
{
    TImportSetup& setup = Setup(static_cast<int>(state.range(0)));
    const std::string& file = duplicates ? setup.DuplicateRowsFile : setup.NewRowsFile;
    std::int32_t added = 0;
    std::int32_t skipped = 0;
    for (auto _ : state) {
        const TCsvTable table = ReadCsvFile(file);
        TImportPlan plan = PlanImport(setup.Vault, EntriesFromLayout(table, RecognizeCsvLayout(table), 46000.0));
        skipped = plan.Skipped;
        added = AddPlannedEntries(setup.Vault, plan);
        state.PauseTiming();
        setup.Restore();
        state.ResumeTiming();
    }
    state.counters["added"] = added;
    state.counters["skipped"] = skipped;
    state.counters["rows_per_s"] =
        benchmark::Counter(static_cast<double>(state.range(0)), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_ImportCsvNewRows(benchmark::State& state)
{
    ImportBench(state, false);
}

void BM_ImportCsvDuplicateRows(benchmark::State& state)
{
    ImportBench(state, true);
}

}  // namespace

BENCHMARK(BM_ImportCsvNewRows)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportCsvDuplicateRows)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);
