#pragma once
// Whole-object tests against a set of planes (positive side outside). Distances are compared as
// computed in double precision, never rounded to single precision first.

#include "ReferenceMath.h"

#include "yr_core/M_Array.h"
#include "yr_core/M_Matrix.h"

namespace geometry_common {

// The eight corners of [min, max] transformed by matrix: outcode names every plane some corner
// lies strictly beyond; false when one plane has all corners beyond it.
bool boundingBoxCheck(unsigned& outcode, const Vec3& min, const Vec3& max, const M_Matrix4x3Template<float>& matrix,
                      const Vec3* normals, const float* d, int planeCount);

// The planes (of the first `planeCount`) that some point of the box [low, high] may lie outside
// of, by the box corner farthest along each plane's normal, with a margin over the rounding of a
// vertex's own single-precision distance: a vertex in the box is inside every other plane,
// whatever the rounding. Not-a-number keeps the plane.
unsigned planesReachedByBox(const M_Vector3Array& normals, const M_ScalarArray& d, int planeCount, const Vec3& low,
                            const Vec3& high);

// False at the first plane the sphere lies wholly beyond (outcode keeps the planes before it);
// otherwise outcode names the planes the sphere reaches across (distance above -radius).
bool boundingSphereCheck(unsigned& outcode, const Vec3& centre, float radius, const Vec3* normals, const float* d,
                         int planeCount);

}
