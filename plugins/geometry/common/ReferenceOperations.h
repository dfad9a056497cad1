#pragma once
// Operations of the multi-pass reference that every multi-pass pipeline runs alike, through the
// pipeline's own accessors whatever its store: the clipper's outcode, the edge vertex on a clip
// plane, the sphere test against the object planes and the particle corners.

#include "ReferenceMath.h"

#include "qe_core/P_MultiPassPipeline.h"

namespace geometry_common {

// Vertex `vertex` (view space) against the first planeCount view planes; stored through
// setVertexOutcode and returned.
unsigned clipperOutcode(P_MultiPassPipeline& pipeline, int vertex, int planeCount);

// Makes `target` where edge a -> b meets view plane `plane`: position, and the attributes the
// clip flags ask for interpolated (coordinates of the first `stages` sets in the engine's static
// buffers); what they leave out, and the normal, come from a.
void clipToPlane(P_MultiPassPipeline& pipeline, int target, int a, int b, int plane, int stages,
                 unsigned clipFlags);

// The same with the crossing's parameter t and position computed by the caller.
void clipToPlaneAt(P_MultiPassPipeline& pipeline, int target, int a, int b, float t, const Vec3& position, int stages,
                   unsigned clipFlags);

// False at the first object plane the sphere lies wholly beyond (outcode keeps the planes before
// it); otherwise outcode names the planes it reaches across. Distances in single precision.
bool sphereIntersection(P_CPUDriver& driver, unsigned& outcode, const Vec3& centre, float radius);

// The four corners of a particle of `size` turned by `angle` about its centre, in the plane of
// the camera's right and up axes (rows 0 and 1 of the camera in object space); only the
// positions are written.
void particleCorners(P_VertexBuffer::Vertex* out, const Vec3& centre, const M_Vector2Template<float>& size,
                     float angle, const Matrix& cameraInObjectSpace);
// The same from the angle's cosine and sine.
void particleCorners(P_VertexBuffer::Vertex* out, const Vec3& centre, const M_Vector2Template<float>& size, float c,
                     float s, const Matrix& cameraInObjectSpace);

}
