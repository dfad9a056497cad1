#pragma once
// The materials block of a .kf object: which scene library gives the meshes their materials and
// texture coordinates, with what layer set-up, and the texture animations.
//
//   [materials] {
//       [source] { qzs = car  textures = textures\  sharedtextures = ..\shared\  mipmaps = 8 }
//       [default] { ...the [apply] keys from primary on... }            (at most one)
//       [apply] { object = *  target  material  primary = texture  color  alpha  secondary
//                 texture2  alphamap2  surfacecombine  shading  alphamode  srcblend  dstblend
//                 vertexalpha  hideobject  hidepolygons  fogging  culling }   (one or more)
//       [animtexture] { index  target  source = board%02d.tga  sourcealpha  start  frames  fps }
//   }

#include "scene/keyframe/MaterialSet.h"
#include "scene/keyframe/MeshSet.h"

class R_Script;

namespace KF {

class KF_VirtualObject;

// Runs the script locked on the materials block: every face of every mesh gets the material of
// its library polygon and that polygon's texture coordinates. Throws
// KF_Exception_InvalidScriptParameter, KF_Exception_InvalidGeometry and what the readers,
// R_Script, File and P_Map throw; the textures it obtained are released again then.
void applyMaterialScript(KF_VirtualObject& object, stMaterialSet& set, const stMeshSet& meshes, R_Script& script);
// Without a materials block: no mesh is drawn.
void hideUnmaterialedMeshes(const stMeshSet& meshes);

} // namespace KF
