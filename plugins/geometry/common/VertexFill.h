#pragma once
// What the fill flags of startMaterial set on a vertex as it enters a pipeline, in this order:
// 0x1 its texture coordinate pointer, 0x2 the engine vertex's outcode, 0x4 the engine vertex's
// normal or else 0x20 the unit vector towards the camera (table estimate without refinement,
// the zero vector at the camera), 0x8 diffuse and alpha, 0x10 specular and fog 0. The target
// is the pipeline's record or its setters: setUV, setOutcode, setNormal, setDiffuseAndAlpha,
// setSpecularAndFog.

#include "ReferenceMath.h"

#include "qe_core/P_BasePipeline.h"
#include "qe_core/P_VertexBuffer.h"

#include "px_core/G_FColor.h"

namespace geometry_common {

struct VertexFill {
    unsigned flags;
    G_FColor diffuse;  // the material colour, or a colour of the vertex's own
    Vec3 camera;       // in the vertex's space
};

template <class Target>
void fillVertex(Target& target, const VertexFill& fill, const P_VertexBuffer::Vertex& from, P_VertexBuffer::UV* uv)
{
    if (fill.flags & P_BasePipeline::FILL_UV)
        target.setUV(uv);
    if (fill.flags & P_BasePipeline::FILL_OUTCODE)
        target.setOutcode(from.outcode);
    if (fill.flags & P_BasePipeline::FILL_NORMAL)
        target.setNormal(from.normal);
    else if (fill.flags & P_BasePipeline::FILL_CAMERA_NORMAL)
        target.setNormal(unitLUT(fill.camera - from.position));
    if (fill.flags & P_BasePipeline::FILL_DIFFUSE)
        target.setDiffuseAndAlpha(fill.diffuse);
    if (fill.flags & P_BasePipeline::FILL_SPECULAR)
        target.setSpecularAndFog(G_FColor(0.0f, 0.0f, 0.0f, 0.0f));
}

// Engine vertex e of `vertices`, whose coordinate pointers are read only when the fill takes them.
template <class Target>
void fillVertex(Target& target, const VertexFill& fill, const P_VertexBuffer& vertices, int e)
{
    const size_t i = static_cast<size_t>(e);
    fillVertex(target, fill, vertices.m_pVertex[i],
               (fill.flags & P_BasePipeline::FILL_UV) ? vertices.m_pUVPointer[i] : nullptr);
}

// A vertex of a pipeline reached through the pipeline's own virtual setters.
struct PipelineVertex {
    P_BasePipeline& pipeline;
    int index;

    void setUV(P_VertexBuffer::UV* uv) { pipeline.setVertexUVPointer(index, uv); }
    void setOutcode(unsigned outcode) { pipeline.setVertexOutcode(index, outcode); }
    void setNormal(const Vec3& normal) { pipeline.setVertexNormal(index, normal); }
    void setDiffuseAndAlpha(const G_FColor& c) { pipeline.setVertexDiffuseAndAlpha(index, c); }
    void setSpecularAndFog(const G_FColor& c) { pipeline.setVertexSpecularAndFog(index, c); }
};

}
