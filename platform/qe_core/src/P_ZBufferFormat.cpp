/*
 * Derives the depth and stencil bit counts from their masks and pins the member layout at compile
 * time.
 */
#include "qe_core/P_ZBufferFormat.h"

#include <bit>
#include <cstddef>
#include <type_traits>

// Counts set bits, wherever they sit: a mask of 0x00FFFFFF gives 24.
P_ZBufferFormat::P_ZBufferFormat(uint32_t zBitMask, uint32_t stencilBitMask)
    : m_stencilDepth(static_cast<uint32_t>(std::popcount(stencilBitMask))),
      m_depth(static_cast<uint32_t>(std::popcount(zBitMask))),
      m_zBitMask(zBitMask),
      m_stencilBitMask(stencilBitMask)
{
    static_assert(std::is_standard_layout_v<P_ZBufferFormat>);
    static_assert(offsetof(P_ZBufferFormat, m_depth) == 4, "the depth is the second 32-bit word");
}
