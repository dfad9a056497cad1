#pragma once
// Whether the Direct3D layer clamps depth for a draw of these pre-transformed vertices (z the
// third float of each): only where a depth lies outside [0, 1] (or is -0 or NaN). A plain loop
// clamps where the layer does, so that its fragments do the same work.

#include <cmath>
#include <cstddef>
#include <cstring>

inline bool layerClampsDepth(const void* vertices, size_t count, size_t stride)
{
    const auto* vertex = static_cast<const unsigned char*>(vertices);
    for (size_t i = 0; i < count; ++i, vertex += stride) {
        float z;
        std::memcpy(&z, vertex + 2 * sizeof(float), sizeof z);
        if (!(z >= 0.0f && z <= 1.0f) || std::signbit(z))
            return true;
    }
    return false;
}
