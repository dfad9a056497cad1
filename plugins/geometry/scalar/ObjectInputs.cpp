/*
 * Runs an object's per-vertex effects on the given pipeline, provided the object has them enabled.
 */
#include "ObjectInputs.h"

#include "qe_core/P_BasePipeline.h"
#include "qe_core/P_VirtualObject.h"

namespace scalar_geometry {

void applySinglePassEffects(P_VirtualObject& object, P_BasePipeline& pipeline)
{
    if (object.areSinglePassEffectsEnabled())
        object.singlePassEffects(pipeline);
}

}
