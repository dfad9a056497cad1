#pragma once
// The device's draw calls as it makes them, for measuring the layer against plain GL: each call
// with the GL state it draws with (program, blending, depth, culling, textures and samplers of
// the eight units) and its vertices and 16-bit indices, rebased to the vertices used. Recording
// costs GL queries and copies; nothing records unless a recorder is installed.

#include <cstdint>
#include <functional>
#include <vector>

namespace dx6 {

struct RecordedDraw {
    static constexpr int UNITS = 8;
    unsigned mode = 0;  // GL primitive
    unsigned program = 0;
    bool blend = false;
    int blendSource = 0, blendDestination = 0;
    bool depthTest = false, depthWrite = false;
    int depthFunction = 0;
    bool cull = false;
    int cullFace = 0;
    unsigned textures[UNITS] = {};
    unsigned samplers[UNITS] = {};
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
