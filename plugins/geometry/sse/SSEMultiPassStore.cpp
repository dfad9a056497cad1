// The SSE multi-pass pipeline's store: set-up and the indexed append.

#include "P_PentiumIIIMultiPassPipeline.h"

#include "P_PentiumIIICPUDriver.h"
#include "VertexFill.h"

using namespace geometry_common;

P_PentiumIIIMultiPassPipeline::P_PentiumIIIMultiPassPipeline(P_PentiumIIICPUDriver* driver)
    : P_BlockMultiPassPipeline(driver)
{
    // Cleared storage: the spare lanes of a first block hold defined values.
    initialize(32, true);
}

P_PentiumIIIMultiPassPipeline::~P_PentiumIIIMultiPassPipeline()
{
    deinitialize();
}

P_PentiumIIICPUDriver& P_PentiumIIIMultiPassPipeline::sseDriver() const
{
    return static_cast<P_PentiumIIICPUDriver&>(*m_driver);
}

// ---- Appending ----

int P_PentiumIIIMultiPassPipeline::appendVertices(int* out, P_Vertex* indices, int n, unsigned stamp)
{
    const VertexFill fill{m_fillFlags, m_materialColor, m_driver->getCameraInObjectSpace().translation};
    const P_VertexBuffer* source = m_vertexBuffer;
    return appendIndexed(out, indices, n, stamp,
                         [&](LaneFill& target, int e) { fillVertex(target, fill, *source, e); });
}
