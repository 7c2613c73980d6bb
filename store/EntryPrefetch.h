// Asking the memory for an entry before it is read: for walks over many entries whose objects
// and texts are not in the cache (a list just loaded, or loaded on another core).
#pragma once

#include "VaultStore.h"

#include <algorithm>
#include <cstddef>

// Fills the prefetcher with an object's cache lines, or a text's first ones.
inline void PrefetchBytes(const void* p, std::size_t size) noexcept
{
    const auto* bytes = static_cast<const char*>(p);
    for (std::size_t offset = 0; offset < size; offset += 64) {
        __builtin_prefetch(bytes + offset);
    }
}

// The entry object itself.
inline void PrefetchEntry(const TVaultEntry& entry) noexcept
{
    PrefetchBytes(&entry, sizeof entry);
}

// The texts the entry points to (its object must be at hand already: it holds their addresses).
inline void PrefetchEntryTexts(const TVaultEntry& entry) noexcept
{
    const char* const begin = reinterpret_cast<const char*>(&entry);
    const char* const end = begin + sizeof entry;
    for (const TSecretString* field :
         {&entry.Title, &entry.Username, &entry.Password, &entry.Url, &entry.Category, &entry.Notes, &entry.Otp}) {
        const char* data = field->data();
        if (data < begin || data >= end) {  // not a short text kept inside the entry
            PrefetchBytes(data, std::min<std::size_t>(field->size(), 256));
        }
    }
    __builtin_prefetch(entry.Id.data());
}
