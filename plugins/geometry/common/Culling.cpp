/*
 * Walks a polygon chain in batches and lists the polygons that face the camera. A walk stops at
 * the chain's end, at another material or at a full list, and the polygon it returns is where a
 * further call can resume. Coplanar runs can share one facing value, so the chain's order matters.
 */
#include "Culling.h"

namespace geometry_common {

float cornerFacing(const Polygon& p, const P_VertexBuffer::Vertex* vertices, const Vec3& camera)
{
    const Vec3& q0 = vertices[p.vertices[0]].position;
    const Vec3& q1 = vertices[p.vertices[1]].position;
    const Vec3& q2 = vertices[p.vertices[2]].position;
    const Vec3 n = cross(q1 - q0, q2 - q0);
    const Vec3 r = q0 - camera;
    return n.x * r.x + n.y * r.y + n.z * r.z;
}

// The caller keeps both flags between calls and starts a run with previousTested false, so
// previousFaces is not read before it is set.
bool cornerNormalFacesInRun(const Polygon& p, const P_VertexBuffer::Vertex* vertices, const Vec3& camera,
                            bool& previousTested, bool& previousFaces)
{
    if (!(previousTested && (p.flags & P_PolygonBuffer::FLAG_SAME_PLANE)))
        previousFaces = !signClear(cornerFacing(p, vertices, camera));
    previousTested = true;
    return previousFaces;
}

Polygon* cullPolygons(FacingTest test, const Vec3& camera, const P_VertexBuffer::Vertex* vertices, CullList list,
                      int& visible, int& walked, Polygon* first, const P_Material* material)
{
    visible = 0;
    walked = 0;
    // A facing polygon is stored before the count is compared with the capacity, so a list without
    // room has to leave here.
    if (list.capacity < 1)
        return first;
    Polygon* p = first;
    bool previousTested = false;
    float previous = 0.0f;
    for (;;) {
        if (!p || p->material != material)
            return p;
        if (p->flags & P_PolygonBuffer::FLAG_SKIP) {
            // A skipped polygon ends the sharing, except in the last-computed mode, where the
            // value survives the gap.
            previousTested = previousTested && test == FacingTest::StoredPlaneLastComputed;
        } else {
            bool faces = true;
            if (test != FacingTest::DualSided) {
                const bool shared = test != FacingTest::StoredPlane && test != FacingTest::StoredPlaneAboveZero
                                    && previousTested
                                    && (p->flags & P_PolygonBuffer::FLAG_SAME_PLANE);
                float f = previous;
                if (!shared) {
                    f = test == FacingTest::CornerNormal
                            ? cornerFacing(*p, vertices, camera)
                            : camera.z * p->normal.z + camera.y * p->normal.y + camera.x * p->normal.x + p->d;
                }
                previous = f;
                previousTested = true;
                if (test == FacingTest::CornerNormal)
                    faces = !signClear(f);
                else
                    faces = test == FacingTest::StoredPlaneAboveZero ? f > 0.0f : signClear(f);
            }
            if (faces)
                list.polygons[visible++] = p;
        }
        p = p->next;
        ++walked;
        // With room for 2 and a skipped polygon followed by three facing ones, this returns the
        // third facing one with visible 2 and walked 3.
        if (visible == list.capacity)
            return p;
    }
}

}
