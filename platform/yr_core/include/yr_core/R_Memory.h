#pragma once
// Memory services. Every failed allocation throws R_MemoryException_Allocation.

#include <cstddef>

namespace R_Memory {
void* allocate(size_t size);           // never returns null; size 0 gives a valid block
void release(void* block);             // block from allocate or R_REALLOCATE_implementation
void copy(void* destination, const void* source, size_t size);
// Writes the allocation report (blocks and bytes in use, peak) to the log.
void dump();
size_t bytesInUse();
}

// Grows or shrinks a block from R_Memory::allocate, keeping min(oldSize, newSize) bytes.
void* R_REALLOCATE_implementation(void* block, size_t oldSize, size_t newSize);

// printf-style text in a buffer of the runtime, valid until the next call.
const char* R_STR(const char* format, ...) __attribute__((format(printf, 1, 2)));
