// Secure memory lies in pages kept out of core dumps (and locked where the limit allows), blocks
// come back zeroed, and a process that disabled core dumps leaves no core when it crashes.
#include "VaultCrypto.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The VmFlags of the mapping that holds `p`, from /proc/self/smaps ("" when none does).
std::string VmFlagsOf(const void* p)
{
    const auto address = reinterpret_cast<std::uintptr_t>(p);
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool inside = false;
    while (std::getline(smaps, line)) {
        std::uintptr_t start = 0;
        std::uintptr_t end = 0;
        char dash = 0;
        std::istringstream head(line);
        if (head >> std::hex >> start >> dash >> end && dash == '-' && line.find(':') > line.find(' ')) {
            inside = address >= start && address < end;
            continue;
        }
        if (inside && line.starts_with("VmFlags:")) {
            return line.substr(8) + " ";
        }
    }
    return "";
}

bool MayLockMuch()
{
#if defined(KH_SECRETS_ON_ORDINARY_HEAP)
    return false;  // AddressSanitizer turns mlock into a call that does nothing
#endif
    struct rlimit limit {};
    return ::geteuid() == 0 || (::getrlimit(RLIMIT_MEMLOCK, &limit) == 0 && limit.rlim_cur == RLIM_INFINITY);
}

TEST(SecureMemory, BlocksOfEverySizeAreKeptOutOfCoreDumpsAndLocked)
{
    for (const std::size_t size : {std::size_t{1}, std::size_t{16}, std::size_t{100}, std::size_t{4096},
                                   std::size_t{32768}, std::size_t{40000}, std::size_t{3} << 20}) {
        void* block = SecureAllocate(size);
        std::memset(block, 0x5A, size);  // every byte is usable
        const std::string flags = VmFlagsOf(block);
        EXPECT_NE(flags.find(" dd "), std::string::npos) << size << " bytes: " << flags;
        if (MayLockMuch()) {
            EXPECT_NE(flags.find(" lo "), std::string::npos) << size << " bytes: " << flags;
        }
        SecureRelease(block, size);
    }
}

// Whether the system hands out transparent huge pages to regions that ask for them.
[[maybe_unused]] bool HugePagesOnRequest()
{
    std::ifstream setting("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string line;
    return std::getline(setting, line) && line.find("[never]") == std::string::npos;
}

// Blocks from 1 MiB on (a vault file image) and the regions small blocks are carved from lie at
// 2 MiB boundaries and ask for huge pages, so that filling them takes a page fault per 2 MiB.
TEST(SecureMemory, LargeBlocksAndRegionsAreOnHugePages)
{
#if defined(KH_SECRETS_ON_ORDINARY_HEAP)
    GTEST_SKIP() << "AddressSanitizer builds keep secrets on the ordinary heap";
#else
    constexpr std::uintptr_t HugePage = std::uintptr_t{2} << 20;
    for (const std::size_t size : {std::size_t{1} << 20, std::size_t{2} << 20, (std::size_t{5} << 20) + 1}) {
        auto* block = static_cast<unsigned char*>(SecureAllocate(size));
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % HugePage, 0u) << size;
        block[0] = 1;
        block[size - 1] = 1;  // the last byte is usable
        if (HugePagesOnRequest()) {
            EXPECT_NE(VmFlagsOf(block).find(" hg "), std::string::npos) << size;
        }
        SecureRelease(block, size);
    }
    void* small = SecureAllocate(40);
    if (HugePagesOnRequest()) {
        EXPECT_NE(VmFlagsOf(small).find(" hg "), std::string::npos);
    }
    SecureRelease(small, 40);
#endif
}

TEST(SecureMemory, AReleasedBlockIsZeroedBeforeItIsHandedOutAgain)
{
    for (const std::size_t size : {std::size_t{24}, std::size_t{1000}, std::size_t{20000}}) {
        auto* block = static_cast<unsigned char*>(SecureAllocate(size));
        std::memset(block, 0xC3, size);
        SecureRelease(block, size);
        auto* again = static_cast<unsigned char*>(SecureAllocate(size));
        EXPECT_EQ(again, block) << size;  // the class's free list hands the same block back
        std::size_t nonZero = 0;
        for (std::size_t i = 0; i < size; ++i) {
            nonZero += again[i] != 0;
        }
        EXPECT_EQ(nonZero, 0u) << size;
        SecureRelease(again, size);
    }
}

// Blocks are counted with the size of their class: every multiple of 16 up to 128, then eight
// classes to each doubling, so that a block above 128 bytes holds at least seven eighths of its
// class (an entry object's 352 bytes exactly).
TEST(SecureMemory, BlocksTakeTheSmallestClassThatHoldsThem)
{
    struct TCase {
        std::size_t Bytes;
        std::size_t Class;
    };
    for (const TCase c : {TCase{1, 16}, TCase{16, 16}, TCase{17, 32}, TCase{32, 32}, TCase{33, 48}, TCase{48, 48},
                          TCase{49, 64}, TCase{65, 80}, TCase{97, 112}, TCase{128, 128}, TCase{129, 144},
                          TCase{256, 256}, TCase{257, 288}, TCase{352, 352}, TCase{353, 384}, TCase{385, 416},
                          TCase{24577, 26624}, TCase{30721, 32768}, TCase{32768, 32768}}) {
        const std::size_t before = SecureMemoryInUse();
        void* block = SecureAllocate(c.Bytes);
        EXPECT_EQ(SecureMemoryInUse() - before, c.Class) << c.Bytes;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 16, 0u) << c.Bytes;
        SecureRelease(block, c.Bytes);
    }
}

TEST(SecureMemory, UseAndPeakAreCounted)
{
    const std::size_t before = SecureMemoryInUse();
    ResetSecureMemoryPeak();
    void* small = SecureAllocate(100);    // a 112-byte block
    void* large = SecureAllocate(50000);  // pages of its own
    EXPECT_EQ(SecureMemoryInUse(), before + 112 + 53248);
    SecureRelease(large, 50000);
    SecureRelease(small, 100);
    EXPECT_EQ(SecureMemoryInUse(), before);
    EXPECT_EQ(SecureMemoryPeak(), before + 112 + 53248);
}

// A large array read front to back gives back the whole pages behind the reader (also inside a
// huge page, which the system then splits): they stop counting at once, the bytes before `done`
// are zeroed, the rest stays as it was, and releasing the array afterwards counts and unmaps only
// what is left.
TEST(SecureMemory, AGivenBackFrontStopsCountingAndTheRestStaysIntact)
{
    struct TCase {
        std::size_t Bytes;
        std::vector<std::size_t> Fronts;  // successive calls
        std::size_t Unit;                 // what is unmapped at a time
    };
    constexpr std::size_t Page = 4096;
    for (const TCase& c :
         {TCase{40000, {10000, 9000, 30000}, Page},
          TCase{(std::size_t{5} << 20) + 7, {(std::size_t{3} << 20) + 100, (std::size_t{9} << 19) + 5}, Page},
          TCase{std::size_t{4} << 20, {std::size_t{4} << 20}, Page}}) {
        const std::size_t before = SecureMemoryInUse();
        TBytes bytes(c.Bytes);
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            bytes[i] = static_cast<std::uint8_t>(i % 251 + 1);
        }
        [[maybe_unused]] const std::size_t allocated = SecureMemoryInUse() - before;
        std::size_t front = 0;
        for (const std::size_t done : c.Fronts) {
            GiveBackFront(bytes, done);
            front = std::max(front, done);
#if !defined(KH_SECRETS_ON_ORDINARY_HEAP)
            EXPECT_EQ(SecureMemoryInUse() - before, allocated - front / c.Unit * c.Unit) << c.Bytes << " " << done;
#endif
            // Still mapped: the zeroed part of the front that is no whole unit, and the rest.
            std::size_t wrong = 0;
            for (std::size_t i = front / c.Unit * c.Unit; i < bytes.size(); ++i) {
                wrong += bytes[i] != (i < front ? 0 : static_cast<std::uint8_t>(i % 251 + 1));
            }
            EXPECT_EQ(wrong, 0u) << c.Bytes << " " << done;
        }
        WipeBytesFrom(bytes, front);
        EXPECT_TRUE(bytes.empty());
        EXPECT_EQ(bytes.capacity(), 0u);
        EXPECT_EQ(SecureMemoryInUse(), before) << c.Bytes;
    }
}

TEST(SecureMemory, SecretContainersUseIt)
{
#if defined(KH_SECRETS_ON_ORDINARY_HEAP)
    GTEST_SKIP() << "AddressSanitizer builds keep secrets on the ordinary heap";
#else
    TBytes key(32, 1);
    TSecretString text(200, 'x');
    EXPECT_NE(VmFlagsOf(key.data()).find(" dd "), std::string::npos);
    EXPECT_NE(VmFlagsOf(text.data()).find(" dd "), std::string::npos);
#endif
}

// Runs `child` in a forked process and returns its wait status.
template <typename F>
int RunChild(F&& child)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        child();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

TEST(CoreDumps, DisabledInTheLimitsAndTheDumpableFlag)
{
    const int status = RunChild([] {
        DisableCoreDumps();
        std::ifstream limits("/proc/self/limits");
        std::string line;
        bool coreLimitZero = false;
        while (std::getline(limits, line)) {
            if (line.starts_with("Max core file size")) {
                std::istringstream fields(line.substr(std::strlen("Max core file size")));
                std::string soft;
                std::string hard;
                fields >> soft >> hard;
                coreLimitZero = soft == "0" && hard == "0";
            }
        }
        const bool notDumpable = ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) == 0;
        ::_exit((coreLimitZero ? 0 : 1) | (notDumpable ? 0 : 2));
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: core limit not 0; 2: still dumpable";
}

TEST(CoreDumps, ACrashLeavesNoCore)
{
    const int status = RunChild([] {
        // Ask for a core first, as a user's shell may, to show that the call takes it back.
        struct rlimit any = {RLIM_INFINITY, RLIM_INFINITY};
        (void)::setrlimit(RLIMIT_CORE, &any);
        [[maybe_unused]] const int moved = ::chdir("/tmp");  // where a core would go
        DisableCoreDumps();
        std::signal(SIGSEGV, SIG_DFL);
        std::raise(SIGSEGV);
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    EXPECT_FALSE(WCOREDUMP(status));
}

}  // namespace
