#pragma once
// Asking for an object's memory before the walk reaches it. The scene's objects lie far apart,
// and by the time a frame walks them again its drawing has pushed them out of the caches: a
// walk that fetches the next objects while it works on the present one overlaps their misses.

#include <cstddef>
#include <cstdint>

// The line holding `at`. The empty statement gives the function an effect: GCC takes a function
// that does nothing but prefetch for one without effects, and drops the calls to it that it
// does not inline.
inline void prefetchLine(const void* at)
{
    __builtin_prefetch(at);
    asm volatile("" : : "r"(at));
}

// Every cache line of [begin, end), wherever the range starts within its first line.
inline void prefetchRange(const void* begin, const void* end)
{
    constexpr uintptr_t line = 64;
    for (uintptr_t at = reinterpret_cast<uintptr_t>(begin) & ~(line - 1); at < reinterpret_cast<uintptr_t>(end); at += line)
        prefetchLine(reinterpret_cast<const void*>(at));
}

inline void prefetchBytes(const void* object, size_t bytes)
{
    prefetchRange(object, static_cast<const char*>(object) + bytes);
}
