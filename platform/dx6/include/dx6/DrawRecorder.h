#pragma once
// The device's draw calls as it makes them, for measuring the layer against plain GL: each call
// with the GL state it draws with (program, blending, depth and its clamp, culling, the eight
// units' textures and the sampling each unit's sampler had at the call) and its vertices and
// 16-bit indices, rebased to the vertices used. Recording costs GL queries and copies; nothing
// records unless a recorder is installed.

#include <compare>
#include <cstdint>
#include <functional>
#include <vector>

namespace dx6 {

// A sampler's parameters as a draw used them: the layer's samplers are reset between draws.
struct RecordedSampling {
    int minFilter = 0, magFilter = 0, wrapS = 0, wrapT = 0;
    float lodBias = 0, minLod = 0, maxAnisotropy = 1;
    float border[4] = {};
    auto operator<=>(const RecordedSampling&) const = default;
};

struct RecordedDraw {
    static constexpr int UNITS = 8;
    unsigned mode = 0;  // GL primitive
    unsigned program = 0;
    bool blend = false;
    int blendSource = 0, blendDestination = 0;
    bool depthTest = false, depthWrite = false;
    int depthFunction = 0;
    bool depthClamp = false;
    bool cull = false;
    int cullFace = 0;
    unsigned textures[UNITS] = {};
    RecordedSampling sampling[UNITS];
    // Vertex layout: position (x, y, z, rhw) at 0, then the colours present, then the
    // coordinate sets, each pair of floats.
    unsigned stride = 0;
    bool diffuse = false, specular = false;
    unsigned coordinateSets = 0;
    std::vector<uint8_t> vertices;
    std::vector<uint16_t> indices;  // empty: the vertices in order
};

// Installs the recorder (none: recording stops); returns the one before.
using DrawRecorder = std::function<void(RecordedDraw&&)>;
DrawRecorder setDrawRecorder(DrawRecorder recorder);

}  // namespace dx6
