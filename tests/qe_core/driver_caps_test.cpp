#include "qe_core/P_ZBufferFormat.h"

#include <gtest/gtest.h>

TEST(DriverCaps, ZBufferFormatDepthComesFromItsMasks) {
  struct Case {
    uint32_t zMask, stencilMask, depth, stencilDepth;
  };
  for (const Case& c : {Case{0xFFFF, 0, 16, 0}, Case{0xFFFFFF00, 0xFF, 24, 8},
                        Case{0xFFFFFFFF, 0, 32, 0}, Case{0x00FFFFFF, 0, 24, 0}}) {
    const P_ZBufferFormat format(c.zMask, c.stencilMask);
    EXPECT_EQ(format.getDepth(), c.depth) << std::hex << c.zMask;
    EXPECT_EQ(format.getStencilDepth(), c.stencilDepth) << std::hex << c.zMask;
    // Raw readers take the depth from the second 32-bit word.
    EXPECT_EQ(reinterpret_cast<const uint32_t*>(&format)[1], c.depth);
  }
}
