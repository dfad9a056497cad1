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

Polygon* cullPolygons(FacingTest test, const Vec3& camera, const P_VertexBuffer::Vertex* vertices, CullList list,
                      int& visible, int& walked, Polygon* first, const P_Material* material)
{
    visible = 0;
    walked = 0;
    if (list.capacity < 1)
        return first;
    Polygon* p = first;
    bool previousTested = false;
    float previous = 0.0f;
    for (;;) {
        if (!p || p->material != material)
            return p;
        if (p->flags & P_PolygonBuffer::FLAG_SKIP) {
            previousTested = false;
        } else {
            bool faces = true;
            if (test != FacingTest::DualSided) {
                const bool shared = test != FacingTest::StoredPlane && previousTested
                                    && (p->flags & P_PolygonBuffer::FLAG_SAME_PLANE);
                float f = previous;
                if (!shared) {
                    f = test == FacingTest::CornerNormal
                            ? cornerFacing(*p, vertices, camera)
                            : camera.z * p->normal.z + camera.y * p->normal.y + camera.x * p->normal.x + p->d;
                }
                previous = f;
                previousTested = true;
                faces = test == FacingTest::CornerNormal ? !signClear(f) : signClear(f);
            }
            if (faces)
                list.polygons[visible++] = p;
        }
        p = p->next;
        ++walked;
        if (visible == list.capacity)
            return p;
    }
}

}
