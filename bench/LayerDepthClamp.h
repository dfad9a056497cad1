#pragma once
// Whether the Direct3D layer clamps depth for a draw of these pre-transformed vertices: the
// layer's own rule (dx6/DepthRange.h), so that a plain loop clamps where the layer does and its
// fragments do the same work.

#include "dx6/DepthRange.h"

#include <cstddef>
#include <cstdint>

inline bool layerClampsDepth(const void* vertices, size_t count, size_t stride)
{
    return !dx6::depthsInUnitRange(static_cast<const unsigned char*>(vertices), static_cast<uint32_t>(stride),
                                   static_cast<uint32_t>(count));
}
