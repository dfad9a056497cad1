/*
 * Holds float elements in an aligned, zero-padded block whose layout follows the active math
 * driver. setSize takes granularity and alignment from that driver and moves the elements over if
 * either has changed. An array keeps its layout until its next setSize, even when another driver
 * becomes active, so its own m_granularity and not the driver's must be used to index it. Copies
 * take over the layout of their source.
 */
#include "yr_core/M_Array.h"

#include "yr_core/R_CPUDriver.h"
#include "yr_core/R_Exception.h"
#include "yr_core/R_Memory.h"
#include "yr_core/R_System.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <utility>

namespace {
struct Layout {
    int granularity;
    int alignment;
};

Layout activeLayout()
{
    if (const R_CPUDriver* driver = Sys->getActiveCPUDriver())
        return {driver->getStructureGranularity(), driver->getMemoryAlignment()};
    // Without an active driver elements are not grouped into blocks, and memory is aligned to 16
    // bytes.
    return {1, 16};
}

// Floats of `size` elements padded to whole blocks. A size an int cannot count is an allocation
// failure like any other, with its message.
int paddedFloats(int size, int components, int granularity)
{
    // Rounds up to whole blocks: 5 elements of 3 components at granularity 4 give (5 + 3) / 4 = 2
    // blocks, so 2 * 4 * 3 = 24 floats. Size 0 gives 0 floats.
    const int64_t blocks = (int64_t(size) + granularity - 1) / granularity;
    const int64_t floats = blocks * granularity * components;
    if (size < 0 || floats > INT_MAX)
        R_throw(R_MemoryException_Allocation());
    return static_cast<int>(floats);
}

float* alignUp(void* block, int alignment)
{
    const auto address = reinterpret_cast<uintptr_t>(block);
    // The alignment must be a power of two for the mask to work: with 16, address 0x1009 becomes
    // 0x1010. The address moves up by at most alignment - 1 bytes, which the extra bytes in each
    // allocation cover.
    const uintptr_t mask = static_cast<uintptr_t>(alignment) - 1;
    return reinterpret_cast<float*>((address + mask) & ~mask);
}
}

M_FloatArray::M_FloatArray(int components, int size) : m_components(components)
{
    setSize(size);
}

M_FloatArray::M_FloatArray(const M_FloatArray& other)
    : m_components(other.m_components), m_granularity(other.m_granularity), m_alignment(other.m_alignment)
{
    // Source and copy share one layout, so the floats can be copied as a single run, padding
    // included. The aligned start is computed anew because the new block may lie differently.
    if (other.m_floats) {
        m_block = R_Memory::allocate(size_t(other.m_floats) * sizeof(float) + size_t(m_alignment));
        m_memory = alignUp(m_block, m_alignment);
        std::memcpy(m_memory, other.m_memory, size_t(other.m_floats) * sizeof(float));
    }
    m_size = other.m_size;
    m_floats = other.m_floats;
}

M_FloatArray::M_FloatArray(M_FloatArray&& other) noexcept : m_components(other.m_components)
{
    // The component count was copied first, so the swap leaves the source with its own count and
    // this object's initial, empty state.
    swap(other);
}

M_FloatArray& M_FloatArray::operator=(const M_FloatArray& other)
{
    if (this != &other) {
        // The copy is complete before anything is swapped, so a failed allocation leaves this
        // array unchanged. The old block goes away with the copy.
        M_FloatArray copy(other);
        swap(copy);
    }
    return *this;
}

M_FloatArray& M_FloatArray::operator=(M_FloatArray&& other) noexcept
{
    // The old contents pass to the source and are released when it is destroyed or resized.
    swap(other);
    return *this;
}

M_FloatArray::~M_FloatArray()
{
    R_Memory::release(m_block);
}

void M_FloatArray::swap(M_FloatArray& other) noexcept
{
    std::swap(m_components, other.m_components);
    std::swap(m_size, other.m_size);
    std::swap(m_granularity, other.m_granularity);
    std::swap(m_alignment, other.m_alignment);
    std::swap(m_floats, other.m_floats);
    std::swap(m_block, other.m_block);
    std::swap(m_memory, other.m_memory);
}

void M_FloatArray::setSize(int size)
{
    const Layout layout = activeLayout();
    if (size == m_size && layout.granularity == m_granularity && layout.alignment == m_alignment) {
        // Laid out so already (the engine sizes its plane arrays per object): only the padding
        // returns to the zeros a new layout has.
        for (int k = size; k < m_floats / m_components; ++k)
            for (int c = 0; c < m_components; ++c)
                m_memory[floatIndex(k, c)] = 0.0f;
        return;
    }
    const int floats = paddedFloats(size, m_components, layout.granularity);
    void* block = nullptr;
    float* memory = nullptr;
    if (floats) {
        block = R_Memory::allocate(size_t(floats) * sizeof(float) + size_t(layout.alignment));
        memory = alignUp(block, layout.alignment);
        std::memset(memory, 0, size_t(floats) * sizeof(float));
    }
    // Element by element: the old and the new layout may differ in g.
    const int kept = size < m_size ? size : m_size;
    for (int k = 0; k < kept; ++k)
        for (int c = 0; c < m_components; ++c)
            memory[M_blockedIndex(k, c, m_components, layout.granularity)] = m_memory[floatIndex(k, c)];
    // The old block is released after the elements are copied out of it, and a failed allocation
    // above leaves the array as it was.
    R_Memory::release(m_block);
    m_block = block;
    m_memory = memory;
    m_size = size;
    m_floats = floats;
    m_granularity = layout.granularity;
    m_alignment = layout.alignment;
}
