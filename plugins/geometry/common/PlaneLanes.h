#pragma once
// Clip planes as the SIMD kernels read them: the x, y and z of the normals and the offsets each
// in a row of their own, plane j in lane j. Taken from the driver's arrays in place when the math
// driver laid them out in groups of four (four x, four y, four z), gathered otherwise. At most 32
// planes, the outcode's width; lanes past the count read as zero and the mask leaves them out.

#include "ReferenceMath.h"

#include "yr_core/M_Array.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace geometry_common {

// Bits 0 .. count - 1, formed in 64 bits so that 32 planes give every bit.
inline uint32_t planeMask(int count)
{
    return static_cast<uint32_t>((uint64_t{1} << std::clamp(count, 0, 32)) - 1);
}

struct PlaneLanes {
    static constexpr int MAX = 32;

    int count = 0;
    uint32_t mask = 0;
    alignas(16) float x[MAX] = {};
    alignas(16) float y[MAX] = {};
    alignas(16) float z[MAX] = {};
    alignas(16) float d[MAX] = {};

    PlaneLanes(const M_Vector3Array& normals, const M_ScalarArray& offsets, int wanted)
    {
        count = std::clamp(std::min({wanted, normals.getCurrentSize(), offsets.getCurrentSize()}), 0, MAX);
        mask = planeMask(count);
        const int groups = (count + 3) / 4;
        const bool grouped = normals.getGranularity() == 4 && normals.getFloatCount() >= 12 * groups
                             && offsets.getFloatCount() >= 4 * groups;
        if (grouped) {
            for (int g = 0; g < groups; ++g) {
                const float* n = normals.getMemory() + 12 * g;
                std::memcpy(x + 4 * g, n, 4 * sizeof(float));
                std::memcpy(y + 4 * g, n + 4, 4 * sizeof(float));
                std::memcpy(z + 4 * g, n + 8, 4 * sizeof(float));
            }
            std::memcpy(d, offsets.getMemory(), 4 * sizeof(float) * static_cast<size_t>(groups));
            return;
        }
        for (int j = 0; j < count; ++j) {
            const Vec3 n = normals.get(j);
            x[j] = n.x;
            y[j] = n.y;
            z[j] = n.z;
            d[j] = offsets.get(j);
        }
    }
};

}
