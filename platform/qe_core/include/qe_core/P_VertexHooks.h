#pragma once
// The per-vertex objects a material names, run by both pipelines over the vertices of an object
// being drawn with it: the diffuse (lighting) object, the vertex-alpha object and, with fogging
// on, the vertex-fog object; then the mapping object of each texture layer that has one, for that
// layer's coordinate set. The multi-pass pipeline runs them over a batch after lighting and
// before the view transformation, the single-pass pipeline in its per-vertex effects step.

class P_BasePipeline;
class P_Material;
class P_VirtualObject;

// Over the pipeline's vertices [first, end); the camera is the render's (P_BaseObject::getCamera).
void P_runVertexHooks(P_Material& material, P_VirtualObject& object, P_BasePipeline& pipeline, int first, int end);
// Whether P_runVertexHooks would run anything for the material: a pipeline decides it once per
// run instead of once per block.
bool P_hasVertexHooks(const P_Material& material);
