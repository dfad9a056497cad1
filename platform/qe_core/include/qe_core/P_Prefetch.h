#pragma once
// Asking for an object's memory before the walk reaches it. The scene's objects lie far apart,
// and by the time a frame walks them again its drawing has pushed them out of the caches: a
// walk that fetches the next objects while it works on the present one overlaps their misses.

#include <cstddef>
#include <cstdint>

inline void prefetchBytes(const void* object, size_t bytes)
{
    constexpr size_t line = 64;
    const char* at = static_cast<const char*>(object);
    for (size_t offset = 0; offset < bytes; offset += line)
        __builtin_prefetch(at + offset);
}

// Every cache line of [begin, end), wherever the range starts within its first line.
inline void prefetchRange(const void* begin, const void* end)
{
    constexpr uintptr_t line = 64;
    for (uintptr_t at = reinterpret_cast<uintptr_t>(begin) & ~(line - 1); at < reinterpret_cast<uintptr_t>(end); at += line)
        __builtin_prefetch(reinterpret_cast<const void*>(at));
}
