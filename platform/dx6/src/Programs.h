#pragma once
// GL programs generated for each combination of texture-stage states, vertex format and the
// render states that reach the fragment (specular, fog, alpha test, flat shading). Each
// combination compiles once into straight-line code: no branching on state per fragment.

#include "dx6/Direct3D.h"

#include <epoxy/gl.h>

#include <cstdint>
#include <unordered_map>

namespace dx6 {

struct ProgramKey {
    // Per enabled stage: colour op | arg1 << 8 | arg2 << 16 | textured << 24 | coordinate set << 25,
    // then alpha op | arg1 << 8 | arg2 << 16. Stages from the first disabled one on are zero.
    uint32_t stages[D3DMAXSTAGES][2] = {};
    // texture coordinate sets | flat << 4 | specular << 5 | fog << 6 | alpha test function << 8
    uint32_t flags = 0;

    bool operator==(const ProgramKey& other) const;
};

struct ProgramKeyHash {
    size_t operator()(const ProgramKey& key) const;
};

struct Program {
    GLuint id = 0;
    GLint scale = -1, factor = -1, fogColour = -1, alphaRef = -1;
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
