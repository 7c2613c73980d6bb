// The program's free and realloc overwrite heap memory before the C library takes it back. Linked
// into this test program the same way as into keyhollow. Freed memory itself cannot be read
// lawfully; what can be: a block handed out again, and the tail a shrinking realloc keeps.
#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#if defined(__GLIBC__)

namespace {

bool ZeroFrom(const void* block, std::size_t from, std::size_t to)
{
    const auto* bytes = static_cast<const unsigned char*>(block);
    return std::all_of(bytes + from, bytes + to, [](unsigned char b) { return b == 0; });
}

// The allocator keeps a free list in the first bytes of a freed block.
constexpr std::size_t Bookkeeping = 2 * sizeof(void*);

// Keeps the compiler from dropping stores to a block that is freed next.
void Escape(void* block)
{
    asm volatile("" : : "r"(block) : "memory");
}

TEST(WipingFree, ABlockHandedOutAgainHoldsNoneOfItsOldBytes)
{
    bool handedBack = false;
    for (const std::size_t size : {std::size_t(40), std::size_t(200), std::size_t(1000), std::size_t(5000)}) {
        SCOPED_TRACE(size);
        auto* block = static_cast<unsigned char*>(std::malloc(size));
        ASSERT_NE(block, nullptr);
        const std::size_t usable = malloc_usable_size(block);
        std::memset(block, 0xA5, usable);
        Escape(block);
        std::free(block);
        // The allocator hands the block of the same size back first (most recently freed).
        auto* again = static_cast<unsigned char*>(std::malloc(size));
        ASSERT_NE(again, nullptr);
        if (again == block) {
            handedBack = true;
            EXPECT_TRUE(ZeroFrom(again, Bookkeeping, usable));
        }
        std::free(again);
    }
    EXPECT_TRUE(handedBack);
}

TEST(WipingFree, ReallocKeepsTheContentAndWipesWhatItLetsGo)
{
    auto* block = static_cast<unsigned char*>(std::malloc(1000));
    ASSERT_NE(block, nullptr);
    std::memset(block, 0x5A, 1000);
    Escape(block);

    // Shrinking by less than half stays in place; the bytes past the new size are overwritten.
    auto* shrunk = static_cast<unsigned char*>(std::realloc(block, 900));
    ASSERT_EQ(shrunk, block);
    EXPECT_TRUE(std::all_of(shrunk, shrunk + 900, [](unsigned char b) { return b == 0x5A; }));
    EXPECT_TRUE(ZeroFrom(shrunk, 900, malloc_usable_size(shrunk)));

    // Growing moves the block with its content.
    auto* grown = static_cast<unsigned char*>(std::realloc(shrunk, 5000));
    ASSERT_NE(grown, nullptr);
    EXPECT_TRUE(std::all_of(grown, grown + 900, [](unsigned char b) { return b == 0x5A; }));

    // Shrinking a lot moves it into a smaller block.
    auto* small = static_cast<unsigned char*>(std::realloc(grown, 100));
    ASSERT_NE(small, nullptr);
    EXPECT_TRUE(std::all_of(small, small + 100, [](unsigned char b) { return b == 0x5A; }));
    EXPECT_LT(malloc_usable_size(small), std::size_t(1000));
    std::free(small);
}

}  // namespace

#endif
