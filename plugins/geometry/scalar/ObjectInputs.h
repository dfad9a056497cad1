#pragma once
// What the single-pass pipeline reads of the object it draws: its material lighting flags and
// its per-vertex effects.

class P_VirtualObject;

namespace scalar_geometry {

// LIGHT_DIFFUSE, LIGHT_SPECULAR, LIGHT_NORMALS of the object's material lighting. An object that
// does not tell gets diffuse light, on its normals when the fill flags give it normals.
unsigned lightingFlagsOf(P_VirtualObject& object, unsigned fillFlags);
// Runs the object's single-pass effects on the pipeline's vertex in flight, when it has any.
void applySinglePassEffects(P_VirtualObject& object);

}
