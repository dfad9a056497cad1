#pragma once
// What the single-pass pipeline reads of the object it draws: its material lighting flags and
// its per-vertex effects.

class P_BasePipeline;
class P_VirtualObject;

namespace scalar_geometry {

// The object's LIGHT_DIFFUSE, LIGHT_SPECULAR, LIGHT_NORMALS, without LIGHT_NORMALS when the
// fill flags give the vertices no normal: the record would hold another vertex's.
unsigned lightingFlagsOf(const P_VirtualObject& object, unsigned fillFlags);
// Runs the object's single-pass effects on the pipeline's vertex in flight, when it has any.
void applySinglePassEffects(P_VirtualObject& object, P_BasePipeline& pipeline);

}
