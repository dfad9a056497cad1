#pragma once
// What the single-pass pipeline runs of the object it draws: its per-vertex effects.

class P_BasePipeline;
class P_VirtualObject;

namespace scalar_geometry {

// Runs the object's single-pass effects on the pipeline's vertex in flight, when it has any.
void applySinglePassEffects(P_VirtualObject& object, P_BasePipeline& pipeline);

}
