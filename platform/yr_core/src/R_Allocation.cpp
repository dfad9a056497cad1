#include "yr_core/R_Allocation.h"

#include <cstdlib>

void throwAllocationError(const R_MemoryException_Allocation& e)
{
    R_throw(e);
}

void throwOutOfMemory()
{
    // The class's constructor gives it "Out of system memory resources".
    throwAllocationError(R_MemoryException_Allocation());
}

void* allocOrThrow(size_t size)
{
    void* block = std::malloc(size ? size : 1);
    if (!block)
        throwOutOfMemory();
    return block;
}
