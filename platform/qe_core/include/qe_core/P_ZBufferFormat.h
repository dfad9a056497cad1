#pragma once
// One depth-buffer format a rendering driver can create, kept as its bit masks.

#include <cstdint>

class P_ZBufferFormat {
public:
    P_ZBufferFormat(uint32_t zBitMask, uint32_t stencilBitMask);

    // Bits of depth. Callers that keep the format as a raw record find it in the second 32-bit
    // word.
    uint32_t getDepth() const { return m_depth; }
    uint32_t getStencilDepth() const { return m_stencilDepth; }
    uint32_t getZBitMask() const { return m_zBitMask; }
    uint32_t getStencilBitMask() const { return m_stencilBitMask; }

private:
    uint32_t m_stencilDepth;
    uint32_t m_depth;
    uint32_t m_zBitMask;
    uint32_t m_stencilBitMask;
};
