#include "scene/ColorCaster.h"

<<<<<<< HEAD
#include "qe_core/P_BasePipeline.h"
=======
#include <qe_core/P_BasePipeline.h>

#include <cmath>
>>>>>>> c6dadc0 (Scene scripts: ScriptLoader parses [Animation] items with their records, loads their keyframe objects, lights with lens and glow reflections, LOD sets, flash and hide blocks, and runs the frame loop (syncs, transitions through a Glare, fades, LOD, render); ColorCaster, Glare, LensReflection, GlowReflection; P_Mesh carries a script-flags word (plug-in ABI 4). No world or particle/UV blocks yet; untested)

ColorCaster::ColorCaster()
{
    m_flags = 1;
}

<<<<<<< HEAD
=======
ColorCaster::~ColorCaster() = default;

>>>>>>> c6dadc0 (Scene scripts: ScriptLoader parses [Animation] items with their records, loads their keyframe objects, lights with lens and glow reflections, LOD sets, flash and hide blocks, and runs the frame loop (syncs, transitions through a Glare, fades, LOD, render); ColorCaster, Glare, LensReflection, GlowReflection; P_Mesh carries a script-flags word (plug-in ABI 4). No world or particle/UV blocks yet; untested)
void ColorCaster::startFade(const G_FColor& fromColour, const G_FColor& toColour, float seconds)
{
    from = fromColour;
    to = toColour;
    duration = seconds;
    progress = 0.0f;
    timer.reset();
    timer.sample();
}

G_FColor ColorCaster::nextColour()
{
    if (fixed)
        return to;
<<<<<<< HEAD
    const float elapsed = timer.sample();
    // A fade without a positive length has nothing to run through: it is over.
    progress = duration > 0.0f ? progress + elapsed / duration : 1.0f;
    if (!(progress >= 0.0f))  // below 0, or not a number
        progress = 0.0f;
    else if (progress > 1.0f)
        progress = 1.0f;
    return G_FColor(from.r + (to.r - from.r) * progress, from.g + (to.g - from.g) * progress,
                    from.b + (to.b - from.b) * progress, from.a + (to.a - from.a) * progress);
=======
    const float sample = timer.sample();
    // A fade without length is done at once rather than 0 / 0.
    progress = duration > 0.0f ? progress + sample / duration : 1.0f;
    if (!(progress >= 0.0f))
        progress = 0.0f;
    if (progress > 1.0f)
        progress = 1.0f;
    G_FColor colour = to;
    colour += G_FColor(-from.r, -from.g, -from.b, -from.a);
    colour *= progress;
    colour += from;
    return colour;
>>>>>>> c6dadc0 (Scene scripts: ScriptLoader parses [Animation] items with their records, loads their keyframe objects, lights with lens and glow reflections, LOD sets, flash and hide blocks, and runs the frame loop (syncs, transitions through a Glare, fades, LOD, render); ColorCaster, Glare, LensReflection, GlowReflection; P_Mesh carries a script-flags word (plug-in ABI 4). No world or particle/UV blocks yet; untested)
}

void ColorCaster::execute(int first, int end, P_BasePipeline& pipeline)
{
    for (int i = first; i < end; ++i) {
<<<<<<< HEAD
        const G_FColor colour = nextColour();
        pipeline.setVertexDiffuse(i, M_Vector3Template<float>(colour.r, colour.g, colour.b));
    }
}
=======
        const G_FColor c = nextColour();
        pipeline.setVertexDiffuse(i, M_Vector3Template<float>(c.r, c.g, c.b));
    }
}

GlowColorCaster::~GlowColorCaster() = default;

void GlowColorCaster::execute(int first, int end, P_BasePipeline& pipeline)
{
    for (int i = first; i < end; ++i)
        pipeline.setVertexDiffuse(i, M_Vector3Template<float>(255.0f, 255.0f, 255.0f));
}

GlowColorCaster& glowColorCaster()
{
    static GlowColorCaster caster;
    return caster;
}
>>>>>>> c6dadc0 (Scene scripts: ScriptLoader parses [Animation] items with their records, loads their keyframe objects, lights with lens and glow reflections, LOD sets, flash and hide blocks, and runs the frame loop (syncs, transitions through a Glare, fades, LOD, render); ColorCaster, Glare, LensReflection, GlowReflection; P_Mesh carries a script-flags word (plug-in ABI 4). No world or particle/UV blocks yet; untested)
