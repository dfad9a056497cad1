#pragma once

#include <cstdint>

// One depth-buffer format a rendering driver can create, as its bit masks. The depth in bits
// is the second 32-bit word: callers that keep the format as a raw record read it there.
class P_ZBufferFormat {
public:
  P_ZBufferFormat(uint32_t zBitMask, uint32_t stencilBitMask);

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
