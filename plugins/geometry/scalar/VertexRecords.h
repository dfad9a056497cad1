#pragma once
// The vertex records of the two scalar pipelines, 64 bytes each at their documented offsets.
// The texture coordinate pointer has a 32-bit slot there, too small for a pointer of this
// machine: the pointer lives beside the record (a parallel array in the multi-pass store, a
// member beside the single-pass current vertex) and the slot stays 0.

#include "ColorEvaluation.h"
#include "ScalarMath.h"

#include "qe_core/P_VertexBuffer.h"
#include "yr_core/R_Exception.h"

#include <cstddef>
#include <cstdint>

namespace scalar_geometry {

struct MultiPassVertex {
    Vec3 position;  // object space until rotation, view space after it
    Vec3 normal;    // object space
    uint32_t outcode;
    uint32_t uvSlot;
    VertexColours colours;
};

struct SinglePassVertex {
    Vec3 position;  // object space while lit, view space after the transform
    Vec3 normal;
    VertexColours colours;
    uint32_t uvSlot;
    uint32_t outcode;
};

static_assert(sizeof(MultiPassVertex) == 64 && offsetof(MultiPassVertex, outcode) == 24
              && offsetof(MultiPassVertex, colours) == 32);
static_assert(sizeof(SinglePassVertex) == 64 && offsetof(SinglePassVertex, colours) == 24
              && offsetof(SinglePassVertex, outcode) == 60);

// A record of either pipeline and its texture coordinate pointer as the target of the vertex
// fill.
template <class Record>
struct RecordFill {
    Record& record;
    P_VertexBuffer::UV*& uv;

    void setUV(P_VertexBuffer::UV* p) { uv = p; }
    void setOutcode(unsigned outcode) { record.outcode = outcode; }
    void setNormal(const Vec3& normal) { record.normal = normal; }
    void setDiffuseAndAlpha(const G_FColor& c)
    {
        record.colours.diffuse = Vec3(c.r, c.g, c.b);
        record.colours.alpha = c.a;
    }
    void setSpecularAndFog(const G_FColor& c)
    {
        record.colours.specular = Vec3(c.r, c.g, c.b);
        record.colours.fog = c.a;
    }
};

// The engine vertices that engine vertex indices name; R_Exception when the pipeline was given
// none (a call before the object's vertex buffer is known).
inline P_VertexBuffer& requireVertexBuffer(P_VertexBuffer* vertices, const char* pipeline)
{
    if (!vertices) {
        R_raise("%s: engine vertex indices without the object's vertex buffer", pipeline);
    }
    return *vertices;
}

}
