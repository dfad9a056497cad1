// The store of the scalar multi-pass pipeline: batch set-up, accessors, appending and particle
// corners.

#include "P_CeleronMultiPassPipeline.h"

#include "yr_core/R_Exception.h"

using namespace scalar_geometry;

P_CeleronMultiPassPipeline::P_CeleronMultiPassPipeline(P_CPUDriver* driver) : P_FieldAccessPipeline(driver)
{
    initialize(16, false);
}

P_CeleronMultiPassPipeline::~P_CeleronMultiPassPipeline()
{
    deinitialize();
}

// Keeps a copy of the object-space camera that culling, lighting and vertex filling all read. The
// driver must already hold the current object's camera when this runs.
void P_CeleronMultiPassPipeline::startMaterial(bool lit, const G_FColor& colour, int stages, unsigned fillFlags,
                                               unsigned clipFlags)
{
    P_ReferenceMultiPassPipeline::startMaterial(lit, colour, stages, fillFlags, clipFlags);
    m_cameraInObjectSpace = m_driver->getCameraInObjectSpace();
}

void P_CeleronMultiPassPipeline::startBatch()
{
    // The new batch starts empty behind the earlier records; stages loop from here to
    // m_currentIndex and leave earlier batches alone.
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
        // The low 16 bits of the stamp word hold the pipeline index, so the stamp passed in must
        // have them clear. With stamp 0x30000, index 5 is stored as 0x30005; meeting that vertex
        // again yields 5, while a later stamp 0x40000 appends it anew.
        if (e.stamp >= stamp) {
            out[k] = static_cast<int>(e.stamp & 0xFFFF);
            continue;
        }
        // Index 65536 would spill into the stamp half of the word, so 65535 is the last one
        // accepted.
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
