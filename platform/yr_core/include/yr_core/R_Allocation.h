#pragma once
// Allocation that throws: running out of memory is the program's one R_MemoryException_Allocation
// ("Out of system memory resources"), thrown like every other runtime exception, whichever
// library or plug-in ran out.

#include "yr_core/R_Exception.h"

#include <new>
#include <utility>

[[noreturn]] void throwAllocationError(const R_MemoryException_Allocation& e);
// Throws the allocation error with its message.
[[noreturn]] void throwOutOfMemory();

// `size` bytes, not cleared; give them back with std::free.
void* allocOrThrow(size_t size);

// Runs `work`; a std::bad_alloc on the way (a container growing, a constructor allocating)
// becomes the allocation error. Every boundary that reports R_Exception* runs its work through
// here, so that memory running out anywhere below is reported with the allocation error's text.
template <class Work>
decltype(auto) orOutOfMemory(Work&& work)
{
    try {
        return std::forward<Work>(work)();
    } catch (const std::bad_alloc&) {
        throwOutOfMemory();
    }
}

// Constructs a T with new; out of memory, for the object or inside its constructor, throws the
// allocation error.
template <class T, class... Args>
T* newOrThrow(Args&&... args)
{
    return orOutOfMemory([&] { return new T(std::forward<Args>(args)...); });
}
