#pragma once
// GL programs generated for each combination of texture-stage states, vertex format and the
// render states that reach the fragment (specular, fog, alpha test, flat shading, dithering) or
// the primitive (texture wrapping, in a geometry stage). Each combination compiles once into
// straight-line code: no branching on state per fragment.

#include "dx6/Direct3D.h"

#include <epoxy/gl.h>

#include <cstdint>
#include <unordered_map>

namespace dx6 {

struct ProgramKey {
    // Per enabled stage: colour op | arg1 << 8 | arg2 << 16 | textured << 24 | coordinate set << 25
    // | kSignedTexture, then alpha op | arg1 << 8 | arg2 << 16. Stages from the first disabled one
    // on are zero.
    uint32_t stages[D3DMAXSTAGES][2] = {};
    static constexpr uint32_t kSignedTexture = 1u << 28;  // the stage's texels may be negative (dU/dV)
    // texture coordinate sets (bits 0-3) | the bits below | alpha test function << 8
    uint32_t flags = 0;
    static constexpr uint32_t kFlat = 0x10, kSpecular = 0x20, kFog = 0x40;
    static constexpr uint32_t kDither565 = 0x80;  // ordered dither before the target's 5-6-5 quantisation
    static constexpr uint32_t kLines = 0x1000;    // wrapped coordinates join two corners, not three
    // Nothing keeps or reads the fragment's alpha (a target without alpha, no alpha test, no
    // blend factor of the source alpha): the program leaves it out, and with it whatever only
    // the alpha needs, such as the interpolated diffuse colour.
    static constexpr uint32_t kAlphaUnused = 0x2000;
    // Cylindrical wrapping: coordinate set n's u and v at bits 2n and 2n + 1 (the WRAPn flags).
    uint32_t wrap = 0;

    bool operator==(const ProgramKey& other) const;
};

struct ProgramKeyHash {
    size_t operator()(const ProgramKey& key) const;
};

struct Program {
    GLuint id = 0;
    GLint scale = -1, factor = -1, fogColour = -1, alphaRef = -1;
    GLint bumpMatrix[D3DMAXSTAGES] = {-1, -1, -1, -1, -1, -1, -1, -1};  // environment-mapped bump stages
    unsigned serial = 0;  // the device's uniform serial last given to this program
};

class Programs {
public:
    explicit Programs(bool zeroToOneDepth) : m_zeroToOneDepth(zeroToOneDepth) {}
    ~Programs();  // the context must be current
    Programs(const Programs&) = delete;
    Programs& operator=(const Programs&) = delete;

    // The program of the key, compiled on first request; null when GL refuses it.
    Program* get(const ProgramKey& key);

private:
    bool m_zeroToOneDepth;
    std::unordered_map<ProgramKey, Program, ProgramKeyHash> m_programs;
};

}  // namespace dx6
