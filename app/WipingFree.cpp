// Heap memory is overwritten before it goes back to the C library's allocator. The program's own
// secrets live in wiping memory, but Qt copies texts on its own: every keystroke in a revealed
// password box lays the text out afresh, a growing text moves to a larger block, a closed dialog
// frees its edit boxes. Without this, those copies would stay readable in freed blocks after the
// vault is locked.
//
// Linked into the keyhollow executable only, where the dynamic linker binds every library's
// free and realloc (Qt's included) to these definitions; glibc supports such replacements and
// exports its own functions as __libc_*. Left out of sanitizer builds, whose runtime replaces the
// allocator itself.
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#if defined(__GLIBC__)

#include <malloc.h>

extern "C" {

void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void __libc_free(void* block);

void* malloc(std::size_t size) noexcept
{
    return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size) noexcept
{
    return __libc_calloc(count, size);
}

void free(void* block) noexcept
{
    if (block == nullptr) {
        return;
    }
    // The whole block, also the bytes beyond what was asked for: a shrunken block kept its tail.
    explicit_bzero(block, malloc_usable_size(block));
    __libc_free(block);
}

// The C library's realloc extends a block in place or moves it and frees the old one without
// overwriting it. Here a block that has to grow always moves, and the old block is wiped on the
// way out; a block that shrinks by less than half stays where it is, its tail overwritten.
void* realloc(void* block, std::size_t size) noexcept
{
    if (block == nullptr) {
        return __libc_malloc(size);
    }
    if (size == 0) {
        free(block);
        return nullptr;
    }
    const std::size_t usable = malloc_usable_size(block);
    if (size <= usable && size >= usable / 2) {
        explicit_bzero(static_cast<char*>(block) + size, usable - size);
        return block;
    }
    void* moved = __libc_malloc(size);
    if (moved == nullptr) {
        return nullptr;  // the old block stays valid, as realloc promises
    }
    std::memcpy(moved, block, std::min(size, usable));
    free(block);
    return moved;
}

void* reallocarray(void* block, std::size_t count, std::size_t size) noexcept
{
    std::size_t total = 0;
    if (__builtin_mul_overflow(count, size, &total)) {
        errno = ENOMEM;
        return nullptr;
    }
    return realloc(block, total);
}

}  // extern "C"

#endif
