#pragma once
// An allocator for the record arrays of the shadow trees' pools. Arrays of HUGE_PAGE bytes and
// more start on a huge-page boundary and ask the system to back them with huge pages: a large
// scene's frame writes its way through tens of megabytes of records and reads its lit ones back
// scattered, and on small pages nearly every record it reaches then costs a page-table walk.
// Smaller arrays come from operator new as usual.

#include <cstddef>
#include <memory>

namespace HugePages {
inline constexpr std::size_t HUGE_PAGE = std::size_t(2) << 20;

// At least bytes (HUGE_PAGE or more) on a huge-page boundary; throws std::bad_alloc.
void* allocate(std::size_t bytes);
void release(void* block);
}

template <class T>
class HugePageAllocator {
public:
    using value_type = T;

    HugePageAllocator() = default;
    template <class U>
    HugePageAllocator(const HugePageAllocator<U>&) noexcept
    {
    }

    T* allocate(std::size_t count)
    {
        if (!isLarge(count))
            return std::allocator<T>().allocate(count);
        return static_cast<T*>(HugePages::allocate(count * sizeof(T)));
    }
    void deallocate(T* block, std::size_t count) noexcept
    {
        if (!isLarge(count))
            std::allocator<T>().deallocate(block, count);
        else
            HugePages::release(block);
    }

    template <class U>
    bool operator==(const HugePageAllocator<U>&) const noexcept
    {
        return true;
    }

private:
    static bool isLarge(std::size_t count) { return count >= HugePages::HUGE_PAGE / sizeof(T); }
};
