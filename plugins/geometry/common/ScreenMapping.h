#pragma once
// Projection of a view-space position (pre-scaled so that x / z is in pixels) to the screen
// fields of a device vertex: x, y, depth and the reciprocal of z.

#include "ReferenceMath.h"

#include <limits>

namespace geometry_common {

struct ScreenMapping {
    float centreX = 0.0f;
    float centreY = 0.0f;
    float zg = 0.0f;  // depth = zg - zh / z
    float zh = 0.0f;
    float width = std::numeric_limits<float>::max();
    float height = std::numeric_limits<float>::max();

    // The display size of the engine's initialised rendering driver; no bound without one.
    void takeDisplaySize();

    // x and y are held to [0, width] and [0, height] (a bound itself stays); a position with no
    // defined screen place (z = 0 over 0) lands at 0.
    void project(const Vec3& p, float* out) const
    {
        const float w = 1.0f / p.z;
        float sx = w * p.x + centreX;
        float sy = centreY - w * p.y;
        if (!(sx >= 0.0f))
            sx = 0.0f;
        if (!(sy >= 0.0f))
            sy = 0.0f;
        if (sx > width)
            sx = width;
        if (sy > height)
            sy = height;
        out[0] = sx;
        out[1] = sy;
        out[2] = zg - w * zh;
        out[3] = w;
    }
};

}
