/*
 * Decides whether a drawn vertex has per-vertex work and runs it; both functions test the same
 * object flag, so they must change together.
 */
#include "ObjectInputs.h"

#include "qe_core/P_BasePipeline.h"
#include "qe_core/P_VertexHooks.h"
#include "qe_core/P_VirtualObject.h"

namespace geometry_common {

bool hasSinglePassEffects(const P_VirtualObject& object, const P_Material& material)
{
    return P_hasVertexHooks(material) || object.areSinglePassEffectsEnabled();
}

void applySinglePassEffects(P_VirtualObject& object, P_Material& material, P_BasePipeline& pipeline)
{
    // Hooks run first, so the object's effects work on whatever the hooks left in the pipeline.
    P_runVertexHooks(material, object, pipeline, pipeline.getFirstIndex(), pipeline.getCurrentIndex());
    if (object.areSinglePassEffectsEnabled())
        object.singlePassEffects(pipeline);
}

}
