#pragma once
// The device's side of the draw recorder (dx6/DrawRecorder.h).

#include <cstdint>

namespace dx6 {

bool recordingDraws();
// Records a draw with the GL state now current; the vertices from `first` (or the lowest index)
// to `first + count - 1` (or the highest index) of a block of `stride`-byte vertices.
void recordDraw(unsigned mode, unsigned stride, bool diffuse, bool specular, unsigned coordinateSets,
                const uint8_t* vertices, uint32_t first, uint32_t count, const uint16_t* indices, uint32_t indexCount);

}  // namespace dx6
