#pragma once
// The layer's rule for depth clamping, public so that plain-GL references can follow it: a draw
// is clamped only where a vertex depth lies outside [0, 1].

#include <cstdint>

namespace dx6 {

// Whether the depth (z, the third float) of each of `count` pre-transformed vertices of `stride`
// bytes from `vertices` on lies in [0, 1]. NaN and -0 count as outside.
bool depthsInUnitRange(const unsigned char* vertices, uint32_t stride, uint32_t count);

}  // namespace dx6
