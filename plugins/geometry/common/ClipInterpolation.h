#pragma once
// The attributes of a vertex made where an edge a -> b meets a clip plane, at parameter t.
// Attributes the clip flags leave out are taken from a, so a made vertex never carries an
// undefined texture coordinate pointer or colour.

#include "VertexColours.h"

#include "qe_core/P_StaticBuffers.h"
#include "qe_core/P_VertexBuffer.h"

namespace geometry_common {

enum ClipFlags : unsigned { CLIP_UV = 0x1, CLIP_DIFFUSE = 0x6, CLIP_SPECULAR = 0x18 };

inline VertexColours interpolateColours(const VertexColours& a, const VertexColours& b, float t, unsigned clipFlags)
{
    VertexColours c = a;
    if (clipFlags & CLIP_DIFFUSE) {
        c.diffuse = a.diffuse + (b.diffuse - a.diffuse) * t;
        c.alpha = a.alpha + t * (b.alpha - a.alpha);
    }
    if (clipFlags & CLIP_SPECULAR) {
        c.specular = a.specular + (b.specular - a.specular) * t;
        c.fog = a.fog + t * (b.fog - a.fog);
    }
    return c;
}

// The first `sets` coordinate records, interpolated into storage of the engine's static buffers
// (valid until the batch is drawn).
inline P_VertexBuffer::UV* interpolateUV(P_VertexBuffer::UV* a, const P_VertexBuffer::UV* b, float t, int sets,
                                         unsigned clipFlags)
{
    if (!(clipFlags & CLIP_UV) || sets <= 0 || !a || !b)
        return a;
    P_VertexBuffer::UV* uv = P_StaticBuffers::requestUV(sets);
    for (int s = 0; s < sets; ++s) {
        uv[s].u = a[s].u + t * (b[s].u - a[s].u);
        uv[s].v = a[s].v + t * (b[s].v - a[s].v);
    }
    return uv;
}

}
