// Memory for secrets: pages kept out of core dumps (MADV_DONTDUMP) and locked in memory
// (mlock) where RLIMIT_MEMLOCK allows, so that they are never written to swap; and the process
// itself made non-dumpable.
//
// TZeroingAllocator takes its memory here. Small blocks come from size classes (16 bytes to
// 32 KiB: every multiple of 16 up to 128, then eight classes to each doubling, 144, 160, … 256,
// 288, 320, … so that a block above 128 bytes wastes at most an eighth of its class; an entry
// object of 352 bytes takes exactly 352) carved out of 2 MiB regions on transparent huge pages
// (see below); a freed block is zeroed by the allocator and kept on its class's list for reuse. Larger blocks get a
// mapping of their own, unmapped on release; from 2 MiB on (a decrypted vault file, the file image being written) that
// mapping is aligned to 2 MiB and asked for transparent huge pages, so that filling it takes one page fault per 2 MiB
// instead of one per 4 KiB. Where the system refuses to lock or mark a region, it is used as it is: secrets are still
// wiped on release. A large block read once from front to back (a decrypted file image being parsed) can give back the
// whole pages behind its reader early (SecureReleaseFront); its later release then wipes and unmaps only the rest.
//
// AddressSanitizer builds keep the allocator on the ordinary heap, where ASan sees every
// overflow; SecureAllocate itself stays testable there.
#include "VaultCrypto.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <mutex>
#include <new>
#include <thread>

#if defined(__unix__)
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>
#endif
#if defined(__linux__)
#include <sys/prctl.h>
#endif

namespace {

#if defined(__unix__)

// 16, 32, 48, … 128, then eight classes to each doubling: 144, 160, … 256, 288, … 30720, 32768.
constexpr int ClassCount = 72;
constexpr std::size_t LargestSmallBlock = 32768;

constexpr std::size_t ClassSize(int sizeClass) noexcept
{
    if (sizeClass < 8) {
        return std::size_t{16} * static_cast<std::size_t>(sizeClass + 1);
    }
    // Class 8 + 8g + j lies in the doubling from 128 << g to 256 << g, in steps of 16 << g.
    const int group = (sizeClass - 8) / 8;
    const int step = (sizeClass - 8) % 8;
    return (std::size_t{16} << group) * static_cast<std::size_t>(9 + step);
}
static_assert(ClassSize(0) == 16 && ClassSize(7) == 128 && ClassSize(8) == 144 && ClassSize(15) == 256);
static_assert(ClassSize(16) == 288 && ClassSize(18) == 352 && ClassSize(23) == 512);
static_assert(ClassSize(ClassCount - 1) == LargestSmallBlock);
constexpr std::size_t HugePageSize = std::size_t{2} << 20;
constexpr std::size_t RegionSize = HugePageSize;
constexpr std::size_t HugeBlockThreshold = std::size_t{1} << 20;

struct TFreeBlock {
    TFreeBlock* Next;
};

// The arena's lock: held for a few instructions (a free-list pop or push and the counters), so
// a spin that yields after a while beats a mutex, whose release is a second atomic
// read-modify-write on every allocation.
class TSpinLock {
public:
    void lock() noexcept
    {
        for (int tries = 0; locked_.exchange(true, std::memory_order_acquire); ++tries) {
            while (locked_.load(std::memory_order_relaxed)) {
                if (tries >= 64) {
                    std::this_thread::yield();
                }
                ++tries;
            }
        }
    }
    void unlock() noexcept { locked_.store(false, std::memory_order_release); }

private:
    std::atomic<bool> locked_{false};
};

class TSecureArena {
public:
    void* Allocate(std::size_t bytes)
    {
        if (bytes > LargestSmallBlock) {
            const std::size_t size = LargeBlockSize(bytes);
            void* region = size >= HugeBlockThreshold ? MapHugeRegion(size) : MapRegion(size);
            std::lock_guard<TSpinLock> lock(lock_);
            Count(size);
            return region;
        }
        const int sizeClass = ClassOf(bytes);
        std::lock_guard<TSpinLock> lock(lock_);
        const std::size_t size = ClassSize(sizeClass);
        Count(size);
        if (TFreeBlock* block = free_[sizeClass]) {
            free_[sizeClass] = block->Next;
            block->Next = nullptr;
            // The next pop reads that block's link: fetched now, while the caller fills this one.
            __builtin_prefetch(free_[sizeClass], 1);
            return block;
        }
        if (static_cast<std::size_t>(end_ - next_) < size) {
            next_ = static_cast<std::uint8_t*>(MapHugeRegion(RegionSize));
            end_ = next_ + RegionSize;
        }
        void* block = next_;
        next_ += size;
        return block;
    }

    // Zeroes the block and releases it.
    void Release(void* p, std::size_t bytes) noexcept
    {
        if (bytes > LargestSmallBlock) {
            const std::size_t size = LargeBlockSize(bytes);
            std::size_t given = 0;  // the front already given back
            {
                std::lock_guard<TSpinLock> lock(lock_);
                given = TakeGivenBack(p);
                Uncount(size - given);
            }
            if (given < size) {
                SecureZero(static_cast<std::uint8_t*>(p) + given, bytes - std::min(bytes, given));
                ::munmap(static_cast<std::uint8_t*>(p) + given, size - given);
            }
            return;
        }
        SecureZero(p, bytes);
        const int sizeClass = ClassOf(bytes);
        std::lock_guard<TSpinLock> lock(lock_);
        Uncount(ClassSize(sizeClass));
        auto* block = static_cast<TFreeBlock*>(p);
        block->Next = free_[sizeClass];
        free_[sizeClass] = block;
    }

    // Zeroes the first `done` bytes of a block and, for a block with pages of its own, unmaps
    // the whole pages among them: small pages, also inside a huge page (the system splits it),
    // so that a reader's front is given back within a few kilobytes. Only a few blocks at a time
    // can have a front given back; beyond that the front is only zeroed.
    void GiveBackFront(void* p, std::size_t bytes, std::size_t done) noexcept
    {
        done = std::min(done, bytes);
        if (bytes <= LargestSmallBlock) {
            SecureZero(p, done);
            return;
        }
        const std::size_t unit = PageSize();
        auto* front = static_cast<std::uint8_t*>(p);
        std::size_t already = 0;  // the whole pages given back before
        {
            std::lock_guard<TSpinLock> lock(lock_);
            if (const TGivenBack* record = FindGivenBack(p)) {
                already = record->Bytes;
            }
        }
        if (done <= already) {
            return;
        }
        SecureZero(front + already, done - already);  // outside the lock: the block is the caller's
        const std::size_t whole = done / unit * unit;
        if (whole <= already) {
            return;
        }
        {
            std::lock_guard<TSpinLock> lock(lock_);
            TGivenBack* record = FindGivenBack(p);
            if (record == nullptr) {
                record = FindGivenBack(nullptr);
                if (record == nullptr) {
                    return;  // no record free: the front stays mapped, zeroed
                }
                record->Block = p;
            }
            record->Bytes = whole;
            Uncount(whole - already);
        }
        ::munmap(front + already, whole - already);
    }

    std::size_t InUse() const noexcept { return inUse_.load(std::memory_order_relaxed); }
    std::size_t Peak() const noexcept { return peak_.load(std::memory_order_relaxed); }
    void ResetPeak() noexcept
    {
        std::lock_guard<TSpinLock> lock(lock_);
        peak_.store(inUse_.load(std::memory_order_relaxed), std::memory_order_relaxed);
    }

private:
    // A large block whose first Bytes bytes (whole pages) were unmapped by GiveBackFront.
    struct TGivenBack {
        void* Block = nullptr;
        std::size_t Bytes = 0;
    };

    // The counters change only under the lock: plain loads and stores, no atomic read-modify-write
    // on every allocation. They are atomics so that InUse and Peak may read them without it.
    void Count(std::size_t bytes) noexcept
    {
        const std::size_t now = inUse_.load(std::memory_order_relaxed) + bytes;
        inUse_.store(now, std::memory_order_relaxed);
        if (now > peak_.load(std::memory_order_relaxed)) {
            peak_.store(now, std::memory_order_relaxed);
        }
    }

    void Uncount(std::size_t bytes) noexcept
    {
        inUse_.store(inUse_.load(std::memory_order_relaxed) - bytes, std::memory_order_relaxed);
    }

    // The record of the block (nullptr: a free record), or nullptr.
    TGivenBack* FindGivenBack(const void* p) noexcept
    {
        for (TGivenBack& item : givenBack_) {
            if (item.Block == p) {
                return &item;
            }
        }
        return nullptr;
    }

    // The bytes of the block's front already unmapped (0: none), forgetting the record.
    std::size_t TakeGivenBack(void* p) noexcept
    {
        for (TGivenBack& item : givenBack_) {
            if (item.Block == p) {
                const std::size_t given = item.Bytes;
                item = TGivenBack{};
                return given;
            }
        }
        return 0;
    }

    static std::size_t PageSize() noexcept
    {
        static const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
        return page;
    }

    // The smallest class that holds `bytes` (1 to LargestSmallBlock).
    static int ClassOf(std::size_t bytes) noexcept
    {
        if (bytes <= 128) {
            return static_cast<int>((bytes + 15) / 16) - 1;
        }
        // bytes in (128 << g, 256 << g]: the doubling's classes step by 16 << g.
        const int group = static_cast<int>(std::bit_width(bytes - 1)) - 8;
        const std::size_t step = std::size_t{16} << group;
        const std::size_t above = bytes - (std::size_t{128} << group);
        return 8 + 8 * group + static_cast<int>((above + step - 1) / step) - 1;
    }

    static std::size_t RoundToPages(std::size_t bytes) noexcept
    {
        const std::size_t page = PageSize();
        return (bytes + page - 1) / page * page;
    }

    // Whole pages; from HugeBlockThreshold on, whole huge pages.
    static std::size_t LargeBlockSize(std::size_t bytes) noexcept
    {
        const std::size_t size = RoundToPages(bytes);
        return size >= HugeBlockThreshold ? (size + HugePageSize - 1) / HugePageSize * HugePageSize : size;
    }

    // A region of whole huge pages at a huge-page boundary (size is a multiple of HugePageSize):
    // one more huge page is mapped, and what lies outside the aligned part unmapped again.
    void* MapHugeRegion(std::size_t size)
    {
        void* mapped = ::mmap(nullptr, size + HugePageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED) {
            throw std::bad_alloc();
        }
        const auto start = reinterpret_cast<std::uintptr_t>(mapped);
        const std::uintptr_t aligned = (start + HugePageSize - 1) & ~std::uintptr_t(HugePageSize - 1);
        if (aligned > start) {
            ::munmap(mapped, aligned - start);
        }
        const std::uintptr_t end = start + size + HugePageSize;
        if (end > aligned + size) {
            ::munmap(reinterpret_cast<void*>(aligned + size), end - (aligned + size));
        }
        void* region = reinterpret_cast<void*>(aligned);
#if defined(MADV_HUGEPAGE)
        (void)::madvise(region, size, MADV_HUGEPAGE);  // a hint: without it the region has small pages
#endif
        Protect(region, size);
        return region;
    }

    void* MapRegion(std::size_t size)
    {
        void* region = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (region == MAP_FAILED) {
            throw std::bad_alloc();
        }
        Protect(region, size);
        return region;
    }

    // Out of core dumps, and locked where the limit allows.
    static void Protect(void* region, std::size_t size) noexcept
    {
#if defined(MADV_DONTDUMP)
        (void)::madvise(region, size, MADV_DONTDUMP);
#endif
        // Beyond RLIMIT_MEMLOCK this fails; the region is used unlocked.
        (void)::mlock(region, size);
    }

    TSpinLock lock_;
    TGivenBack givenBack_[8];
    TFreeBlock* free_[ClassCount] = {};
    std::uint8_t* next_ = nullptr;
    std::uint8_t* end_ = nullptr;
    std::atomic<std::size_t> inUse_{0};
    std::atomic<std::size_t> peak_{0};
};

// Never destroyed: secrets may be released during static destruction.
TSecureArena& Arena()
{
    static TSecureArena* arena = new TSecureArena;
    return *arena;
}

#endif

}  // namespace

void* SecureAllocate(std::size_t bytes)
{
#if defined(__unix__)
    return Arena().Allocate(bytes == 0 ? 1 : bytes);
#else
    return ::operator new(bytes);
#endif
}

void SecureRelease(void* p, std::size_t bytes) noexcept
{
    if (p == nullptr) {
        return;
    }
#if defined(__unix__)
    Arena().Release(p, bytes == 0 ? 1 : bytes);
#else
    SecureZero(p, bytes);
    ::operator delete(p);
#endif
}

void SecureReleaseFront(void* p, std::size_t bytes, std::size_t done) noexcept
{
    if (p == nullptr) {
        return;
    }
#if defined(__unix__)
    Arena().GiveBackFront(p, bytes == 0 ? 1 : bytes, done);
#else
    SecureZero(p, std::min(bytes, done));
#endif
}

std::size_t SecureMemoryInUse() noexcept
{
#if defined(__unix__)
    return Arena().InUse();
#else
    return 0;
#endif
}

std::size_t SecureMemoryPeak() noexcept
{
#if defined(__unix__)
    return Arena().Peak();
#else
    return 0;
#endif
}

void ResetSecureMemoryPeak() noexcept
{
#if defined(__unix__)
    Arena().ResetPeak();
#endif
}

void GiveBackFront(TBytes& bytes, std::size_t done) noexcept
{
    done = std::min(done, bytes.size());
#if defined(KH_SECRETS_ON_ORDINARY_HEAP)
    SecureZero(bytes.data(), done);
#else
    SecureReleaseFront(bytes.data(), bytes.capacity(), done);
#endif
}

void WipeBytesFrom(TBytes& bytes, std::size_t done) noexcept
{
    done = std::min(done, bytes.size());
    SecureZero(bytes.data() + done, bytes.size() - done);
    TBytes().swap(bytes);  // the storage released at once: the allocator wipes the spare capacity
}

void DisableCoreDumps() noexcept
{
#if defined(__unix__)
    const struct rlimit none = {0, 0};
    (void)::setrlimit(RLIMIT_CORE, &none);
#endif
#if defined(__linux__)
    (void)::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
#endif
}
