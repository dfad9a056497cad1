#pragma once
// What the single-pass pipeline runs of the object it draws: the per-vertex objects of the
// material being drawn and the object's per-vertex effects.

class P_BasePipeline;
class P_Material;
class P_VirtualObject;

namespace geometry_common {

// Whether applySinglePassEffects has anything to run for the object drawn with the material: the
// pipelines ask once per run instead of calling it for every vertex.
bool hasSinglePassEffects(const P_VirtualObject& object, const P_Material& material);

// Runs the per-vertex objects of the material being drawn, then the object's single-pass
// effects when it has any, on the pipeline's vertex in flight.
void applySinglePassEffects(P_VirtualObject& object, P_Material& material, P_BasePipeline& pipeline);

}
