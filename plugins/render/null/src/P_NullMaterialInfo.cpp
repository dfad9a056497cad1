/*
 * Counts a material's stages into passes up to the driver's blend-stage limit, and prints the
 * passes as text.
 */
#include <qe_drv_null/P_NullMaterialInfo.h>

#include <qe_core/P_DriverCaps.h>

P_NullMaterialInfo::~P_NullMaterialInfo() = default;

// With blendStages 2, an empty pass takes two calls; the third returns 0 and leaves stageCount at
// 2.
int P_NullMaterialInfo::setStages(P_RenderPass& pass, uint32_t, uint32_t& outCode)
{
    outCode = 0;
    if (pass.stageCount < static_cast<int32_t>(m_caps->blendStages)) {
        ++pass.stageCount;
        return 1;
    }
    return 0;
}

void P_NullMaterialInfo::dumpPasses(P_MaterialInfo& info)
{
    for (int w = 0; w < info.passCount; ++w) {
        const P_MaterialInfo::Pass& p = info.passes[w];
        const P_RenderPass& pass = m_passes[w];
        P_MaterialInfo::verbose("\npass%d\n", w);
        P_MaterialInfo::verbose(" init interpolators:\n");
        P_MaterialInfo::verboseVariables(p);
        P_MaterialInfo::verbose("Texture  = ");
        // setStages limits stageCount by blendStages, not by MAX_STAGES, so the second test keeps
        // s inside the texture array.
        for (int s = 0; s < pass.stageCount && s < P_RenderPass::MAX_STAGES; ++s)
            if (pass.texture[s] >= 0)
                P_MaterialInfo::verbose("T%d ", s);
        P_MaterialInfo::verbose("\n");
        P_MaterialInfo::verbose(p.transparent ? "alpha pass\n" : "opaque pass\n");
    }
}
