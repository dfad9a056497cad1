#include "qe_core/P_ZBufferFormat.h"

#include <bit>

P_ZBufferFormat::P_ZBufferFormat(uint32_t zBitMask, uint32_t stencilBitMask)
    : m_stencilDepth(static_cast<uint32_t>(std::popcount(stencilBitMask))),
      m_depth(static_cast<uint32_t>(std::popcount(zBitMask))),
      m_zBitMask(zBitMask),
      m_stencilBitMask(stencilBitMask) {}
