#pragma once
// The facing tests of both pipelines: walk a polygon chain from its first polygon while the
// material stays the same, pass over skipped polygons, and list the ones that face the camera
// until the list is full.
//
// Polygons are wound clockwise as seen from their front in the engine's left-handed space, so
// the stored plane's normal and the corner normal n = (q1 - q0) x (q2 - q0) point towards a
// viewer in front: a polygon faces the camera when camera . n + d >= +0 (stored plane), or
// when (q0 - camera) . n is negative (corner normal). A polygon flagged as lying in the plane of
// the one before takes that polygon's value when the one before was tested in this walk.

#include "ReferenceMath.h"

#include "qe_core/P_PolygonBuffer.h"
#include "qe_core/P_VertexBuffer.h"

namespace geometry_common {

using Polygon = P_PolygonBuffer::Polygon;

enum class FacingTest {
    StoredPlane,                 // the plane's value, computed for every polygon
    StoredPlaneAboveZero,        // the plane's value strictly above 0, computed for every polygon
    StoredPlaneSharedBySamePlane,  // the plane's value, shared along FLAG_SAME_PLANE runs
    StoredPlaneLastComputed,     // the plane's value; a FLAG_SAME_PLANE polygon takes the value
                                 // computed last in the walk, also across skipped polygons
    CornerNormal,                // from the first three corners, shared along FLAG_SAME_PLANE runs
    DualSided,                   // every polygon that is not skipped
};

struct CullList {
    Polygon** polygons;
    int capacity;
};

// Returns the polygon the walk stopped at: none at the chain's end, the first of another
// material, or the next one after a full list. walked counts every polygon passed.
Polygon* cullPolygons(FacingTest test, const Vec3& camera, const P_VertexBuffer::Vertex* vertices, CullList list,
                      int& visible, int& walked, Polygon* first, const P_Material* material);

// The walk with a facing test of the pipeline's own, faces(polygon) -> bool: a FLAG_SAME_PLANE
// polygon right after a tested one (no skipped polygon between) takes that polygon's answer.
template <class Faces>
Polygon* cullPolygonsBy(Faces faces, CullList list, int& visible, int& walked, Polygon* first,
                        const P_Material* material)
{
    visible = 0;
    walked = 0;
    bool previousTested = false, previousFaces = false;
    for (Polygon* p = first; list.capacity > 0;) {
        if (!p || p->material != material)
            return p;
        if (p->flags & P_PolygonBuffer::FLAG_SKIP) {
            previousTested = false;
        } else {
            if (!(previousTested && (p->flags & P_PolygonBuffer::FLAG_SAME_PLANE)))
                previousFaces = faces(*p);
            previousTested = true;
            if (previousFaces)
                list.polygons[visible++] = p;
        }
        p = p->next;
        ++walked;
        if (visible == list.capacity)
            return p;
    }
    return first;
}

// Whether one polygon faces the camera by its stored plane: camera . n + d > 0, so a camera in
// the plane sees nothing.
inline bool facesCameraStrictly(const Polygon& p, const Vec3& camera)
{
    return dot(camera, p.normal) + p.d > 0.0f;
}

// (q0 - camera) . ((q1 - q0) x (q2 - q0)) from the first three corners.
float cornerFacing(const Polygon& p, const P_VertexBuffer::Vertex* vertices, const Vec3& camera);

// The single-pass runs' corner-normal test (cull mode 2): the side backfaceCullWithNormalCalculation
// keeps; a polygon in the plane of the one tested before it takes that answer.
bool cornerNormalFacesInRun(const Polygon& p, const P_VertexBuffer::Vertex* vertices, const Vec3& camera,
                            bool& previousTested, bool& previousFaces);

}
