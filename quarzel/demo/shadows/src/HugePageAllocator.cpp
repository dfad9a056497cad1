#include "HugePageAllocator.h"

#include <cstdlib>
#include <new>

#include <sys/mman.h>

void* HugePages::allocate(std::size_t bytes)
{
    const std::size_t rounded = (bytes + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE;
    void* block = std::aligned_alloc(HUGE_PAGE, rounded);
    if (!block)
        throw std::bad_alloc();
    // Only advice: without huge pages the block still serves, on small pages.
    madvise(block, rounded, MADV_HUGEPAGE);
    return block;
}

void HugePages::release(void* block)
{
    std::free(block);
}
