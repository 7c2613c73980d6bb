// An import that runs out of memory half-way leaves the vault exactly as it was. The program's
// allocations are counted here, and the n-th one fails, for every n until the import gets through.
#include "StoreTestSupport.h"

#include <cstdlib>
#include <new>

namespace {

// Allocations left before one fails; negative: none fails.
long allocationsBeforeFailure = -1;

}  // namespace

void* operator new(std::size_t size)
{
    if (allocationsBeforeFailure == 0) {
        throw std::bad_alloc();
    }
    if (allocationsBeforeFailure > 0) {
        --allocationsBeforeFailure;
    }
    if (void* memory = std::malloc(size == 0 ? 1 : size)) {
        return memory;
    }
    throw std::bad_alloc();
}

// The standard library's temporary buffers (std::stable_sort) come from the non-throwing form;
// it must allocate from the same heap as the delete below.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return operator new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void operator delete(void* memory) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}

namespace {

TEST(ImportFrom, RunningOutOfMemoryAnywhereLeavesTheVaultAsItWas)
{
    for (const bool replaceAll : {false, true}) {
        bool completed = false;
        for (long failAt = 0; !completed && failAt < 10000; ++failAt) {
            TTempFolder folder;
            TVault target;
            CreateTestVault(target, folder.File("target.khw"), "pw");
            target.AddEntry(MakeEntry("Bank", "me", "bank-secret", "https://bank.example"));
            target.AddEntry(MakeEntry("Mail", "me", "mail-secret", ""));
            TVault backup;
            backup.AddEntry(MakeEntry("Mail", "me", "mail-secret", ""));
            backup.AddEntry(MakeEntry("Shop", "buyer", "shop-secret", ""));
            backup.AddEntry(MakeEntry("Wiki", "editor", "wiki-secret", ""));

            std::int32_t added = 0;
            std::int32_t skipped = 0;
            allocationsBeforeFailure = failAt;
            try {
                target.ImportFrom(backup, replaceAll, added, skipped);
                completed = true;
            } catch (const std::bad_alloc&) {
            }
            allocationsBeforeFailure = -1;
            SCOPED_TRACE("replace all " + std::to_string(replaceAll) + ", allocation " + std::to_string(failAt));
            if (completed) {
                EXPECT_EQ(Titles(target), replaceAll ? "Mail|Shop|Wiki" : "Bank|Mail|Shop|Wiki");
            } else {
                EXPECT_EQ(Titles(target), "Bank|Mail");
                EXPECT_TRUE(std::string_view(target.Entries(0).Password) == "bank-secret");
            }
        }
        EXPECT_TRUE(completed);
    }
}

}  // namespace
