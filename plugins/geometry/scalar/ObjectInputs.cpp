#include "ObjectInputs.h"

#include "LightFormulas.h"

#include "qe_core/P_BasePipeline.h"
#include "qe_core/P_VirtualObject.h"

#include <concepts>

namespace scalar_geometry {

namespace {
template <class Object>
concept HasLightingFlags = requires(Object& o) {
    { o.getMaterialLightingFlags() } -> std::convertible_to<unsigned>;
};

template <class Object>
concept HasSinglePassEffects = requires(Object& o) {
    { o.areSinglePassEffectsEnabled() } -> std::convertible_to<bool>;
    o.singlePassEffects();
};

template <class Object>
unsigned lightingFlagsOfObject(Object& object, unsigned fillFlags)
{
    if constexpr (HasLightingFlags<Object>) {
        return object.getMaterialLightingFlags();
    } else {
        const bool normals = fillFlags & (P_BasePipeline::FILL_NORMAL | P_BasePipeline::FILL_CAMERA_NORMAL);
        return LIGHT_DIFFUSE | (normals ? LIGHT_NORMALS : 0u);
    }
}

template <class Object>
void applyEffectsOfObject(Object& object)
{
    if constexpr (HasSinglePassEffects<Object>) {
        if (object.areSinglePassEffectsEnabled())
            object.singlePassEffects();
    }
}
}

unsigned lightingFlagsOf(P_VirtualObject& object, unsigned fillFlags)
{
    return lightingFlagsOfObject(object, fillFlags);
}

void applySinglePassEffects(P_VirtualObject& object)
{
    applyEffectsOfObject(object);
}

}
