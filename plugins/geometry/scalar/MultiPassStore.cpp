// The store of the scalar multi-pass pipeline: batch set-up, accessors, appending and particle
// corners.

#include "P_CeleronMultiPassPipeline.h"


#include "yr_core/R_Exception.h"


using namespace scalar_geometry;

P_CeleronMultiPassPipeline::P_CeleronMultiPassPipeline(P_CPUDriver* driver) : P_ReferenceMultiPassPipeline(driver)
{
    initialize(16, false);
}

P_CeleronMultiPassPipeline::~P_CeleronMultiPassPipeline()
{
    deinitialize();
}

void P_CeleronMultiPassPipeline::startMaterial(bool lit, const G_FColor& colour, int stages, unsigned fillFlags,
                                               unsigned clipFlags)
{
    P_ReferenceMultiPassPipeline::startMaterial(lit, colour, stages, fillFlags, clipFlags);
    m_cameraInObjectSpace = m_driver->getCameraInObjectSpace();
}

void P_CeleronMultiPassPipeline::startBatch()
{
    m_firstIndex = m_currentIndex;
}

int P_CeleronMultiPassPipeline::round()
{
    return 0;
}

VertexFill P_CeleronMultiPassPipeline::vertexFill(unsigned flags, const G_FColor& diffuse) const
{
    return {flags, diffuse, m_cameraInObjectSpace.translation};
}

// ---- Accessors ----

float* P_CeleronMultiPassPipeline::getVertexPointer(int i)
{
    return reinterpret_cast<float*>(&record(i));
}

void P_CeleronMultiPassPipeline::getVertexPosition(M_Vector3Template<float>& out, int i)
{
    out = record(i).position;
}

void P_CeleronMultiPassPipeline::getVertexNormal(M_Vector3Template<float>& out, int i)
{
    out = record(i).normal;
}

unsigned P_CeleronMultiPassPipeline::getVertexOutcode(int i)
{
    return record(i).outcode;
}

P_VertexBuffer::UV* P_CeleronMultiPassPipeline::getVertexUVPointer(int i)
{
    return m_uvPointers[i];
}

void P_CeleronMultiPassPipeline::getVertexDiffuseAndAlpha(G_FColor& out, int i)
{
    const VertexColours& c = record(i).colours;
    out = G_FColor(c.diffuse.x, c.diffuse.y, c.diffuse.z, c.alpha);
}

void P_CeleronMultiPassPipeline::getVertexSpecularAndFog(G_FColor& out, int i)
{
    const VertexColours& c = record(i).colours;
    out = G_FColor(c.specular.x, c.specular.y, c.specular.z, c.fog);
}

void P_CeleronMultiPassPipeline::getVertexDiffuse(M_Vector3Template<float>& out, int i)
{
    out = record(i).colours.diffuse;
}

void P_CeleronMultiPassPipeline::getVertexSpecular(M_Vector3Template<float>& out, int i)
{
    out = record(i).colours.specular;
}

float P_CeleronMultiPassPipeline::getVertexAlpha(int i)
{
    return record(i).colours.alpha;
}

float P_CeleronMultiPassPipeline::getVertexFog(int i)
{
    return record(i).colours.fog;
}

void P_CeleronMultiPassPipeline::setVertexNormal(int i, const M_Vector3Template<float>& v)
{
    record(i).normal = v;
}

void P_CeleronMultiPassPipeline::setVertexPosition(int i, const M_Vector3Template<float>& v)
{
    record(i).position = v;
}

void P_CeleronMultiPassPipeline::setVertexOutcode(int i, unsigned outcode)
{
    record(i).outcode = outcode;
}

void P_CeleronMultiPassPipeline::setVertexUVPointer(int i, P_VertexBuffer::UV* uv)
{
    m_uvPointers[i] = uv;
}

void P_CeleronMultiPassPipeline::setVertexDiffuseAndAlpha(int i, const G_FColor& c)
{
    VertexColours& v = record(i).colours;
    v.diffuse = Vec3(c.r, c.g, c.b);
    v.alpha = c.a;
}

void P_CeleronMultiPassPipeline::setVertexSpecularAndFog(int i, const G_FColor& c)
{
    VertexColours& v = record(i).colours;
    v.specular = Vec3(c.r, c.g, c.b);
    v.fog = c.a;
}

void P_CeleronMultiPassPipeline::setVertexDiffuse(int i, const M_Vector3Template<float>& v)
{
    record(i).colours.diffuse = v;
}

void P_CeleronMultiPassPipeline::setVertexSpecular(int i, const M_Vector3Template<float>& v)
{
    record(i).colours.specular = v;
}

void P_CeleronMultiPassPipeline::setVertexAlpha(int i, float alpha)
{
    record(i).colours.alpha = alpha;
}

void P_CeleronMultiPassPipeline::setVertexFog(int i, float fog)
{
    record(i).colours.fog = fog;
}

// ---- Appending ----

int P_CeleronMultiPassPipeline::appendVertices(int* out, P_Vertex* indices, int n, unsigned stamp)
{
    if (n < 1)
        return 0;
    P_VertexBuffer& source = vertexBuffer();
    const VertexFill fill = vertexFill(m_fillFlags, m_materialColor);
    int appended = 0;
    for (int k = 0; k < n; ++k) {
        P_VertexBuffer::Vertex& e = source.m_pVertex[static_cast<size_t>(indices[k])];
        if (e.stamp >= stamp) {
            out[k] = static_cast<int>(e.stamp & 0xFFFF);
            continue;
        }
        if (m_currentIndex > 0xFFFF) {
            R_raise("P_CeleronMultiPassPipeline: an object takes at most 65536 vertices");
        }
        const int index = takeIndex();
        e.stamp = static_cast<unsigned>(index) | stamp;
        MultiPassVertex& r = record(index);
        r.position = e.position;
        RecordFill<MultiPassVertex> target{r, m_uvPointers[index]};
        fillVertex(target, fill, source, indices[k]);
        out[k] = index;
        ++appended;
    }
    return appended;
}
