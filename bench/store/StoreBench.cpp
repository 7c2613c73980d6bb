// Vault store benchmarks: Save and Open of vaults of realistic entries without the key derivation
// (the vaults use the lowest iteration count; Open is measured from reading the file on, with the
// keys already derived), and the content codec's throughput.
//
// Counters: file_MB is the vault file's size; peak_x_file is the peak memory growth (heap and
// secure memory) during one operation divided by the file size (for Open it includes the loaded entries themselves).
#include "FileIO.h"
#include "VaultStore.h"
#include "support/GoalTable.h"

#include <benchmark/benchmark.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <new>
#include <random>

#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

// Heap accounting
// ---------------

namespace {
std::atomic<std::size_t> liveBytes{0};
std::atomic<std::size_t> peakBytes{0};

void CountAllocation(void* p)
{
    if (p == nullptr) {
        return;
    }
    const std::size_t now = liveBytes += malloc_usable_size(p);
    std::size_t peak = peakBytes.load();
    while (now > peak && !peakBytes.compare_exchange_weak(peak, now)) {
    }
}
}  // namespace

void* operator new(std::size_t size)
{
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    CountAllocation(p);
    return p;
}

// GCC sees free() on memory from "operator new" and warns, not knowing that this operator new
// is the malloc above.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept
{
    if (p != nullptr) {
        liveBytes -= malloc_usable_size(p);
        std::free(p);
    }
}

void operator delete(void* p, std::size_t) noexcept
{
    operator delete(p);
}
#pragma GCC diagnostic pop

namespace {

// Runs `action` once and returns the peak growth during it, in bytes: of the heap plus of the
// secure memory that holds keys, texts and file images (an upper bound, as the two peaks need
// not coincide).
template <typename F>
std::size_t PeakGrowth(F&& action)
{
    const std::size_t before = liveBytes.load();
    const std::size_t secureBefore = SecureMemoryInUse();
    peakBytes = before;
    ResetSecureMemoryPeak();
    action();
    return (peakBytes.load() - before) + (SecureMemoryPeak() - secureBefore);
}

// Vaults of realistic entries
// ---------------------------

std::unique_ptr<TVaultEntry> RealisticEntry(std::mt19937& random, int index)
{
    static const char* categories[] = {"Work", "Banking", "Shopping", "Social", "Travel", "Home", "Email", ""};
    static const char* icons[] = {"", "", "key", "mail", "bank", "cart", "globe", "wifi"};
    static constexpr std::string_view alphabet = "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789!@#$%^&*";
    auto entry = std::make_unique<TVaultEntry>();
    const std::string n = std::to_string(index);
    entry->Title = "Service " + n + " account";
    entry->Username = "user." + n + "@example.com";
    for (int i = 0; i < 20; ++i) {
        entry->Password.push_back(alphabet[random() % alphabet.size()]);
    }
    entry->Url = "https://www.service" + n + ".example.com/login";
    entry->Category = categories[random() % 8];
    entry->Notes = "Shared with the team; security question answered \"blue\". Renew by March.";
    entry->Icon = icons[random() % 8];
    if (random() % 4 == 0) {
        entry->Color = "#2f80ed";
    }
    entry->Modified = 45000.0 + (random() % 2000000) / 1000.0;
    return entry;
}

constexpr std::string_view BenchPassword = "bench password";

// One saved vault per size, built once and shared by the benchmarks.
struct TBenchVault {
    std::filesystem::path Folder;
    std::string File;
    TVault Vault;
    TBytes EncKey;
    TBytes MacKey;

    explicit TBenchVault(int entries)
    {
        Folder = std::filesystem::temp_directory_path() /
                 ("kh-store-bench-" + std::to_string(::getpid()) + "-" + std::to_string(entries));
        std::filesystem::create_directories(Folder);
        File = (Folder / "vault.khw").string();
        Vault.SetNewKeyIterations(MinIterations);
        Vault.CreateNew(File, BenchPassword);
        std::mt19937 random(12345);
        for (int i = 0; i < entries; ++i) {
            Vault.AddEntry(RealisticEntry(random, i));
        }
        Vault.Save();
        EncKey = Vault.EncKey();
        MacKey = Vault.MacKey();
    }
    ~TBenchVault()
    {
        std::error_code ignored;
        std::filesystem::remove_all(Folder, ignored);
    }
    double FileMB() const { return static_cast<double>(std::filesystem::file_size(File)) / 1e6; }
};

TBenchVault& BenchVault(int entries)
{
    static std::map<int, std::unique_ptr<TBenchVault>> vaults;
    auto& slot = vaults[entries];
    if (!slot) {
        slot = std::make_unique<TBenchVault>(entries);
    }
    return *slot;
}

TBytes ReadImage(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    in.seekg(0, std::ios::end);
    TBytes image(static_cast<std::size_t>(in.tellg()));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(image.data()), static_cast<std::streamsize>(image.size()));
    return image;
}

// Open from reading the file on, with the keys already derived.
void OpenAfterDerivation(TVault& target, const TBenchVault& source)
{
    TBytes image = ReadImage(source.File);
    CheckVaultHeader(image);
    target.UnlockImage(image, source.EncKey, source.MacKey);
}

void BM_OpenAfterDerivation(benchmark::State& state)
{
    TBenchVault& source = BenchVault(static_cast<int>(state.range(0)));
    TVault target;
    for (auto _ : state) {
        OpenAfterDerivation(target, source);
        benchmark::DoNotOptimize(target.Count());
    }
    target.Close();
    const std::size_t peak = PeakGrowth([&] { OpenAfterDerivation(target, source); });
    state.counters["file_MB"] = source.FileMB();
    state.counters["peak_x_file"] = static_cast<double>(peak) / (source.FileMB() * 1e6);
}

// Everything Save does apart from writing: content document, encryption and tag.
void BM_BuildFileImage(benchmark::State& state)
{
    TBenchVault& source = BenchVault(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        TBytes image = source.Vault.BuildFileImage();
        benchmark::DoNotOptimize(image.data());
    }
    state.counters["file_MB"] = source.FileMB();
}

// The whole Save: temporary written and flushed, backup link, rename, folder flushed.
void BM_Save(benchmark::State& state)
{
    TBenchVault& source = BenchVault(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        source.Vault.Save();
    }
    // Beyond the image kept from the saves before.
    const std::size_t peak = PeakGrowth([&] { source.Vault.Save(); });
    state.counters["file_MB"] = source.FileMB();
    state.counters["peak_x_file"] = static_cast<double>(peak) / (source.FileMB() * 1e6);
}

void BM_ContentToJson(benchmark::State& state)
{
    TBenchVault& source = BenchVault(static_cast<int>(state.range(0)));
    std::size_t bytes = 0;
    for (auto _ : state) {
        TSecretString text = source.Vault.ContentToJson();
        bytes += text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

void BM_LoadContentJson(benchmark::State& state)
{
    TBenchVault& source = BenchVault(static_cast<int>(state.range(0)));
    const TSecretString text = source.Vault.ContentToJson();
    TVault target;
    for (auto _ : state) {
        target.LoadContentJson(text);
        benchmark::DoNotOptimize(target.Count());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// Hostile documents of about 10 MB: one entry-like object repeated. peak_x_doc is the heap's peak
// growth while loading divided by the document's size. Objects without any entry key ("{}")
// are skipped; the smallest object that is an entry ({"url":""}) bounds the ratio from above.
void BM_LoadRepeatedObjects(benchmark::State& state)
{
    const std::string item = state.range(0) == 0 ? "{}" : R"({"url":""})";
    std::string document = R"({"format":1,"entries":[)";
    while (document.size() < 10'000'000) {
        document += item + ",";
    }
    document += item + "]}";
    TVault target;
    for (auto _ : state) {
        target.LoadContentJson(document);
        benchmark::DoNotOptimize(target.Count());
    }
    target.ClearEntries();
    const std::size_t peak = PeakGrowth([&] { target.LoadContentJson(document); });
    state.counters["entries"] = target.Count();
    state.counters["peak_x_doc"] = static_cast<double>(peak) / static_cast<double>(document.size());
    state.SetLabel(item);
}

}  // namespace

// The goal benchmarks (defined at the end) run first, before the larger benchmarks below churn
// the process's memory.
namespace {
constexpr int GoalEntries = 100000;
void BM_GoalOpenPairedWithOpenSSL(benchmark::State& state);
void BM_GoalFirstOpenInAFreshProcess(benchmark::State& state);
void BM_GoalSaveAfterEdit(benchmark::State& state);
void BM_GoalSortTitles(benchmark::State& state);
}  // namespace

BENCHMARK(BM_GoalOpenPairedWithOpenSSL)->Arg(GoalEntries)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_GoalFirstOpenInAFreshProcess)->Arg(GoalEntries)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GoalSaveAfterEdit)->Arg(GoalEntries)->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_GoalSortTitles)->Arg(GoalEntries)->Unit(benchmark::kMillisecond)->Iterations(10);

BENCHMARK(BM_LoadRepeatedObjects)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenAfterDerivation)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildFileImage)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ContentToJson)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadContentJson)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Backup merge
// ------------

namespace {

// Merging a backup of n entries into a vault of n: every entry new, or every entry already there.
// Duplicates are looked up by hashing, so the time grows with n, not with n squared.
void MergeBench(benchmark::State& state, bool duplicates)
{
    const int entries = static_cast<int>(state.range(0));
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("kh-store-bench-merge-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    TVault target;
    target.SetNewKeyIterations(MinIterations);
    target.CreateNew((folder / "target.khw").string(), BenchPassword);
    TVault backup;
    std::vector<std::unique_ptr<TVaultEntry>> own;
    std::mt19937 random(12345);
    for (int i = 0; i < entries; ++i) {
        own.push_back(RealisticEntry(random, i));
        auto entry = std::make_unique<TVaultEntry>();
        entry->Assign(duplicates ? *own.back() : *RealisticEntry(random, entries + i));
        backup.AddEntry(std::move(entry));
    }
    const auto restore = [&] {
        target.ClearEntries();
        for (const auto& entry : own) {
            auto copy = std::make_unique<TVaultEntry>();
            copy->Assign(*entry);
            target.AddEntry(std::move(copy));
        }
    };
    restore();
    std::int32_t added = 0;
    std::int32_t skipped = 0;
    for (auto _ : state) {
        const goals::TCost cost = goals::Measure([&] { target.ImportFrom(backup, false, added, skipped); });
        goals::AddSample(std::string("import.") + (duplicates ? "duplicates." : "new.") + std::to_string(entries),
                         cost.CpuMs);
        state.PauseTiming();
        restore();
        state.ResumeTiming();
    }
    state.counters["added"] = added;
    state.counters["skipped"] = skipped;
    state.SetComplexityN(entries);
    target.Close();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

void BM_MergeBackupAllNew(benchmark::State& state)
{
    MergeBench(state, false);
}

void BM_MergeBackupAllDuplicates(benchmark::State& state)
{
    MergeBench(state, true);
}

}  // namespace

BENCHMARK(BM_MergeBackupAllNew)->Arg(5000)->Arg(20000)->Arg(80000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_MergeBackupAllDuplicates)->Arg(5000)->Arg(20000)->Arg(80000)->Unit(benchmark::kMillisecond)->Complexity();

// Merging another device's version
// --------------------------------

namespace {

// Two versions of a vault of n entries that grew apart from one saved version: each side edited
// a tenth of the entries (a twentieth on both sides, differently: conflict copies), deleted a
// fiftieth and added a fiftieth. The merge takes time in proportion to n: entries are found by id
// and compared by digest in hash tables.
struct TDivergedVersions {
    std::filesystem::path Folder;
    std::string BaseFile;
    TSecretString Ours;
    TSecretString Theirs;

    explicit TDivergedVersions(int entries)
    {
        Folder = std::filesystem::temp_directory_path() /
                 ("kh-store-bench-sync-" + std::to_string(::getpid()) + "-" + std::to_string(entries));
        std::filesystem::create_directories(Folder);
        BaseFile = (Folder / "base.khw").string();
        TVault base;
        base.SetNewKeyIterations(MinIterations);
        base.CreateNew(BaseFile, BenchPassword);
        std::mt19937 random(777);
        for (int i = 0; i < entries; ++i) {
            base.AddEntry(RealisticEntry(random, i));
        }
        base.Save();
        const TSecretString baseText = base.ContentToJson();
        Ours = Diverge(baseText, entries, 0, random);
        Theirs = Diverge(baseText, entries, 1, random);
    }
    ~TDivergedVersions()
    {
        std::error_code ignored;
        std::filesystem::remove_all(Folder, ignored);
    }

    static TSecretString Diverge(const TSecretString& baseText, int entries, int side, std::mt19937& random)
    {
        TVault version;
        version.LoadContentJson(baseText);
        for (int i = 0; i < entries; i += 20) {
            version.Entries(i).Notes = side == 0 ? "edited here" : "edited there";  // both sides
            version.Entries(i + 1 + side * 5).Notes = "edited on one side";
        }
        for (int i = 0; i < entries / 50; ++i) {
            version.AddEntry(RealisticEntry(random, entries * (side + 2) + i));
        }
        std::vector<const TVaultEntry*> doomed;
        for (int i = 3 + side * 7; i < entries; i += 50) {
            doomed.push_back(&version.Entries(i));
        }
        for (const TVaultEntry* entry : doomed) {
            version.DeleteEntry(entry);
        }
        return version.ContentToJson();
    }
};

void BM_MergeDivergedVersions(benchmark::State& state)
{
    const int entries = static_cast<int>(state.range(0));
    TDivergedVersions versions(entries);
    TVault ours;
    TVault theirs;
    TMergeReport report;
    for (auto _ : state) {
        state.PauseTiming();
        ours.Open(versions.BaseFile, BenchPassword);  // the common version: the file as last read
        ours.LoadContentJson(versions.Ours);
        theirs.LoadContentJson(versions.Theirs);
        state.ResumeTiming();
        report = ours.MergeVersion(theirs, true);
    }
    state.counters["entries_after"] = ours.Count();
    state.counters["conflicts"] = report.Conflicts;
    state.counters["updated"] = report.Updated;
    state.counters["removed"] = report.Removed;
    state.counters["added"] = report.Added;
    state.SetComplexityN(entries);
}

// Looking for another writer, as before each save and after each change notice: mode 0, the
// file as this vault wrote it (ChangedOnDisk reads its header and last bytes); mode 1, the same
// bytes written again (a new time: the file is read whole and its tag verified); mode 2, reading
// and hashing the whole file, which is what every look cost when the stamp was such a hash.
void BM_LookForAnotherWriter(benchmark::State& state)
{
    TBenchVault& source = BenchVault(static_cast<int>(state.range(0)));
    const int mode = static_cast<int>(state.range(1));
    auto time = std::filesystem::last_write_time(source.File);
    bool changed = false;
    for (auto _ : state) {
        if (mode == 1) {
            state.PauseTiming();
            time += std::chrono::milliseconds(1);
            std::filesystem::last_write_time(source.File, time);
            state.ResumeTiming();
        }
        if (mode == 2) {
            const TBytes image = ReadRegularFile(source.File, MaxVaultFileSize);
            const TSHA256Digest hash = SHA256OfBytes(image);
            changed = hash[0] == 0;
        } else {
            changed = source.Vault.ChangedOnDisk();
        }
        benchmark::DoNotOptimize(changed);
    }
    state.SetLabel(mode == 0   ? "file's ends"
                   : mode == 1 ? "written again: read whole, tag verified"
                               : "anchor: whole file read and hashed");
    state.counters["changed"] = changed ? 1 : 0;
}

}  // namespace

BENCHMARK(BM_LookForAnotherWriter)
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Args({100000, 2})
    ->Unit(benchmark::kMicrosecond);

BENCHMARK(BM_MergeDivergedVersions)
    ->Arg(10000)
    ->Arg(30000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity()
    ->Iterations(5);

// Goals
// -----

namespace {

// What OpenSSL takes for the same file: read it into fresh memory, check the tag (HMAC-SHA256 over
// header and ciphertext, compared in constant time) and decrypt the content in place (AES-256-CTR).
bool OpenSSLCheckAndDecrypt(const std::string& file, const TBytes& encKey, const TBytes& macKey)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    ::fstat(fd, &info);
    const auto size = static_cast<std::size_t>(info.st_size);
    std::unique_ptr<std::uint8_t[]> image(new std::uint8_t[size]);
    std::size_t used = 0;
    while (used < size) {
        const ssize_t got = ::read(fd, image.get() + used, size - used);
        if (got <= 0) {
            break;
        }
        used += static_cast<std::size_t>(got);
    }
    ::close(fd);
    unsigned char tag[32];
    unsigned int tagLength = 0;
    HMAC(EVP_sha256(), macKey.data(), static_cast<int>(macKey.size()), image.get(), size - TagLength, tag, &tagLength);
    const bool tagMatches = CRYPTO_memcmp(tag, image.get() + size - TagLength, TagLength) == 0;
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    int written = 0;
    EVP_DecryptInit_ex(context, EVP_aes_256_ctr(), nullptr, encKey.data(), image.get() + 25);
    EVP_DecryptUpdate(context, image.get() + HeaderLength, &written, image.get() + HeaderLength,
                      static_cast<int>(size - HeaderLength - TagLength));
    EVP_CIPHER_CTX_free(context);
    benchmark::DoNotOptimize(image.get());
    OPENSSL_cleanse(image.get(), size);
    return tagMatches;
}

// A vault whose key derivation hands out the bench vault's keys: Open does everything it does
// for the user (read, stamp, tag, decryption, loading, the merge base) except the derivation.
void UseBenchKeys(TVault& vault, const TBenchVault& source)
{
    vault.SetKeyDerivation(
        [&source](std::string_view, std::span<const std::uint8_t>, std::uint32_t, TBytes& encKey, TBytes& macKey) {
            encKey = source.EncKey;
            macKey = source.MacKey;
        });
}

// Open after the key derivation against OpenSSL's check and decryption of the same file, in pairs
// (the order alternating). Also the page faults and the peak memory of one open.
void BM_GoalOpenPairedWithOpenSSL(benchmark::State& state)
{
    TBenchVault& source = BenchVault(static_cast<int>(state.range(0)));
    TVault target;
    UseBenchKeys(target, source);
    bool oursFirst = true;
    for (auto _ : state) {
        state.PauseTiming();
        target.Close();
        state.ResumeTiming();
        goals::TCost ours;
        goals::TCost theirs;
        const auto openOurs = [&] { target.Open(source.File, BenchPassword); };
        const auto openTheirs = [&] {
            benchmark::DoNotOptimize(OpenSSLCheckAndDecrypt(source.File, source.EncKey, source.MacKey));
        };
        if (oursFirst) {
            ours = goals::Measure(openOurs);
            theirs = goals::Measure(openTheirs);
        } else {
            theirs = goals::Measure(openTheirs);
            ours = goals::Measure(openOurs);
        }
        oursFirst = !oursFirst;
        goals::AddSample("open.cpu", ours.CpuMs);
        goals::AddSample("open.wall", ours.WallMs);
        goals::AddSample("open.faults", double(ours.Faults));
        goals::AddSample("open.openssl.cpu", theirs.CpuMs);
        goals::AddSample("open.openssl.wall", theirs.WallMs);
        // Wall time: the open shares its work with a second thread, OpenSSL's check does not.
        goals::AddSample("open.ratio", ours.WallMs / theirs.WallMs);
    }
    target.Close();
    const std::size_t peak = PeakGrowth([&] { target.Open(source.File, BenchPassword); });
    goals::AddSample("open.peak", static_cast<double>(peak) / (source.FileMB() * 1e6));
    state.counters["ratio_median"] = goals::Median("open.ratio");
    state.counters["faults_median"] = goals::Median("open.faults");
    state.counters["file_MB"] = source.FileMB();
}

// One edit, then Save: the document written, encrypted, flushed (fsync) and renamed in place.
void BM_GoalSaveAfterEdit(benchmark::State& state)
{
    TBenchVault& source = BenchVault(static_cast<int>(state.range(0)));
    TVault& vault = source.Vault;
    int edits = 0;
    for (auto _ : state) {
        vault.Entries(edits % vault.Count()).Notes = "edited " + std::to_string(edits);
        ++edits;
        const goals::TCost cost = goals::Measure([&] { vault.Save(); });
        goals::AddSample("save.cpu", cost.CpuMs);
        goals::AddSample("save.wall", cost.WallMs);
    }
    // A vault keeps its last file image's memory for the next save: the peak is taken on the
    // first save of a vault just opened (from a copy of the file), which maps its image afresh.
    const std::string copy = source.File + ".peak";
    std::filesystem::copy_file(source.File, copy, std::filesystem::copy_options::overwrite_existing);
    TVault opened;
    opened.Open(copy, BenchPassword);
    opened.Entries(0).Notes = "edited";
    const std::size_t peak = PeakGrowth([&] { opened.Save(); });
    goals::AddSample("save.peak", static_cast<double>(peak) / (source.FileMB() * 1e6));
}

// SortByTitle on 100 000 entries in random title order.
void BM_GoalSortTitles(benchmark::State& state)
{
    const int entries = static_cast<int>(state.range(0));
    TVault shuffled;
    std::mt19937 random(4242);
    std::vector<int> order(static_cast<std::size_t>(entries));
    for (int i = 0; i < entries; ++i) {
        order[static_cast<std::size_t>(i)] = i;
    }
    std::shuffle(order.begin(), order.end(), random);
    for (const int n : order) {
        shuffled.AddEntry(RealisticEntry(random, n));
    }
    const TSecretString document = shuffled.ContentToJson();
    TVault vault;
    for (auto _ : state) {
        state.PauseTiming();
        vault.LoadContentJson(document);
        state.ResumeTiming();
        const goals::TCost cost = goals::Measure([&] { vault.SortByTitle(); });
        goals::AddSample("sort.cpu." + std::to_string(entries), cost.CpuMs);
        goals::AddSample("sort.faults", double(cost.Faults));
    }
    state.counters["sorted"] = vault.IsSortedByTitle() ? 1 : 0;
    state.counters["faults_median"] = goals::Median("sort.faults");
}

// The first open in a fresh process: `kh_bench_store --first-open <file>` opens the bench vault
// once (its key derivation has the lowest iteration count: about a millisecond) and prints the
// page faults and processor time; the goal benchmark runs itself that way, since a process that
// opened a vault before reuses the memory it freed.
int FirstOpen(const std::string& file)
{
    TVault vault;
    const goals::TCost cost = goals::Measure([&] { vault.Open(file, BenchPassword); });
    std::printf("%ld %.3f\n", cost.Faults, cost.CpuMs);
    return 0;
}

// Runs FirstOpen in a new process of this program; false when that failed.
bool MeasureFirstOpen(const TBenchVault& source, long& faults, double& cpuMs)
{
    const std::string command = "/proc/" + std::to_string(::getpid()) + "/exe --first-open '" + source.File + "'";
    std::FILE* child = ::popen(command.c_str(), "r");
    if (child == nullptr) {
        return false;
    }
    const bool read = std::fscanf(child, "%ld %lf", &faults, &cpuMs) == 2;
    return ::pclose(child) == 0 && read;
}

void BM_GoalFirstOpenInAFreshProcess(benchmark::State& state)
{
    TBenchVault& source = BenchVault(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        long faults = 0;
        double cpuMs = 0;
        if (!MeasureFirstOpen(source, faults, cpuMs)) {
            state.SkipWithError("the child process failed");
            break;
        }
        goals::AddSample("open.first.faults", double(faults));
        goals::AddSample("open.first.cpu", cpuMs);
    }
    state.counters["faults_median"] = goals::Median("open.first.faults");
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string_view(argv[1]) == "--first-open") {
        return FirstOpen(argv[2]);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();

    std::printf("\nGoals (medians of every timed run; processor time, or wall time where a second thread shares "
                "the work or the disk is waited for):\n");
    if (goals::HasSamples("open.ratio")) {
        const double ratio = goals::Median("open.ratio");
        goals::Report("open after the derivation, 100 000 entries / OpenSSL (wall)",
                      goals::Format("%.2f x", ratio) + goals::Format(" (wall %.0f ms", goals::Median("open.wall")) +
                          goals::Format(", thread CPU %.0f ms)", goals::Median("open.cpu")),
                      goals::Format("OpenSSL %.0f ms", goals::Median("open.openssl.wall")), "<= 2 x", ratio <= 2);
        const double faults = goals::Median("open.faults");
        goals::Report("page faults of that open (a process that opened one before)", goals::Format("%.0f", faults), "-",
                      "<= 3000", faults <= 3000);
    }
    if (goals::HasSamples("open.first.faults")) {
        const double faults = goals::Median("open.first.faults");
        goals::Report("page faults of the first open in a fresh process",
                      goals::Format("%.0f", faults) + goals::Format(" (%.0f ms)", goals::Median("open.first.cpu")), "-",
                      "<= 3000", faults <= 3000);
    }
    for (const char* what : {"open", "save"}) {
        const std::string name = std::string(what) + ".peak";
        if (goals::HasSamples(name)) {
            const double peak = goals::Median(name);
            goals::Report(std::string("peak memory while ") + (what == std::string("open") ? "opening" : "saving") +
                              ", 100 000 entries",
                          goals::Format("%.2f x the file", peak), "-", "<= 2 x the file", peak <= 2);
        }
    }
    goals::ReportTime("save after one edit, 100 000 entries (fsync included; store only)", "save.cpu", "save.wall",
                      250);
    goals::ReportTime("sort 100 000 titles", "sort.cpu.100000", "", 15);
    goals::ReportTime("merge import 20 000 into 20 000, all new", "import.new.20000", "", 100);
    goals::ReportTime("merge import 20 000 into 20 000, all duplicates", "import.duplicates.20000", "", 100);
    benchmark::Shutdown();
    return 0;
}
