/*
 * Supplies diffuse colours to the pipeline, vertex by vertex: either a fade between two colours
 * that runs on its own timer, or a constant 255 in all three channels for glows. startFade sets
 * the colours, the length and the timer together, and nextColour moves the fade on from there.
 * With fixed set, the target colour is given at once and the timer is left alone.
 */
#include "scene/ColorCaster.h"

#include "qe_core/P_BasePipeline.h"

ColorCaster::ColorCaster()
{
    m_flags = 1;
}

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
    const float elapsed = timer.sample();
    // A fade without a positive length has nothing to run through: it is over.
    progress = duration > 0.0f ? progress + elapsed / duration : 1.0f;
    if (!(progress >= 0.0f))  // below 0, or not a number
        progress = 0.0f;
    else if (progress > 1.0f)
        progress = 1.0f;
    return G_FColor(from.r + (to.r - from.r) * progress, from.g + (to.g - from.g) * progress,
                    from.b + (to.b - from.b) * progress, from.a + (to.a - from.a) * progress);
}

void ColorCaster::execute(int first, int end, P_BasePipeline& pipeline)
{
    for (int i = first; i < end; ++i) {
        // The timer is sampled for each vertex, so a fade moves on during the walk too: with a
        // duration of 2, an elapsed 0.5 adds 0.25 to progress.
        const G_FColor colour = nextColour();
        pipeline.setVertexDiffuse(i, M_Vector3Template<float>(colour.r, colour.g, colour.b));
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
