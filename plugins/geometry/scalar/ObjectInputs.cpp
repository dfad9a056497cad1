#include "ObjectInputs.h"

#include "LightFormulas.h"

#include "qe_core/P_BasePipeline.h"
#include "qe_core/P_VirtualObject.h"

namespace scalar_geometry {

unsigned lightingFlagsOf(const P_VirtualObject& object, unsigned fillFlags)
{
    unsigned flags = object.getMaterialLightingFlags();
    if (!(fillFlags & (P_BasePipeline::FILL_NORMAL | P_BasePipeline::FILL_CAMERA_NORMAL)))
        flags &= ~static_cast<unsigned>(LIGHT_NORMALS);
    return flags;
}

void applySinglePassEffects(P_VirtualObject& object, P_BasePipeline& pipeline)
{
    if (object.areSinglePassEffectsEnabled())
        object.singlePassEffects(pipeline);
}

}
