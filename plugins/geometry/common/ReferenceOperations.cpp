/*
 * Carries out the clipping, culling and particle geometry that pipelines share, keeping no state
 * between calls. The vertex functions go through the pipeline's accessors and fetch view planes
 * from its driver at each call. An edge is cut in two steps: the crossing's parameter and position
 * first, then the other attributes blended with that same parameter, so a caller that already has
 * the crossing can enter at the second step. The sphere test and the particle corners need no
 * pipeline.
 */
#include "ReferenceOperations.h"

#include "ClipInterpolation.h"
#include "Planes.h"

#include <cmath>

namespace geometry_common {

// planeCount is held to 0..32 but not to the size of the driver's arrays, so it must not exceed
// the planes they hold. With 0 the stored outcode is 0.
unsigned clipperOutcode(P_MultiPassPipeline& pipeline, int vertex, int planeCount)
{
    P_CPUDriver& driver = *pipeline.getDriver();
    Planes planes;
    planes.load(driver.getViewPlaneNormal(), driver.getViewPlaneD(), planeCount);
    Vec3 p;
    pipeline.getVertexPosition(p, vertex);
    const unsigned code = planes.outcode(p);
    pipeline.setVertexOutcode(vertex, code);
    return code;
}

namespace {
// Alpha and fog arrive as the fourth channel of the two colours and are split out for the
// interpolation.
VertexColours coloursOf(P_MultiPassPipeline& pipeline, int i)
{
    G_FColor diffuse, specular;
    pipeline.getVertexDiffuseAndAlpha(diffuse, i);
    pipeline.getVertexSpecularAndFog(specular, i);
    return {Vec3(diffuse.r, diffuse.g, diffuse.b), diffuse.a, Vec3(specular.r, specular.g, specular.b), specular.a};
}
}

void clipToPlane(P_MultiPassPipeline& pipeline, int target, int a, int b, int plane, int stages, unsigned clipFlags)
{
    P_CPUDriver& driver = *pipeline.getDriver();
    const Vec3 n = driver.getViewPlaneNormal().get(plane);
    const float d = driver.getViewPlaneD().get(plane);
    Vec3 A, B;
    pipeline.getVertexPosition(A, a);
    pipeline.getVertexPosition(B, b);
    // With n = (0, 0, 1), d = -1, A.z = 0 and B.z = 4, t is 0.25 and the new vertex has z = 1.
    const float t = Planes::crossingOf(n, d, A, B);
    clipToPlaneAt(pipeline, target, a, b, t, A + (B - A) * t, stages, clipFlags);
}

void clipToPlaneAt(P_MultiPassPipeline& pipeline, int target, int a, int b, float t, const Vec3& position, int stages,
                   unsigned clipFlags)
{
    // Each attribute is read from a and b before the target's own is written; keep that order if
    // target may be one of them.
    Vec3 normal;
    pipeline.getVertexNormal(normal, a);
    pipeline.setVertexPosition(target, position);
    pipeline.setVertexNormal(target, normal);
    pipeline.setVertexUVPointer(target, interpolateUV(pipeline.getVertexUVPointer(a), pipeline.getVertexUVPointer(b),
                                                      t, stages, clipFlags));
    const VertexColours c = interpolateColours(coloursOf(pipeline, a), coloursOf(pipeline, b), t, clipFlags);
    pipeline.setVertexDiffuseAndAlpha(target, G_FColor(c.diffuse.x, c.diffuse.y, c.diffuse.z, c.alpha));
    pipeline.setVertexSpecularAndFog(target, G_FColor(c.specular.x, c.specular.y, c.specular.z, c.fog));
}

bool sphereIntersection(P_CPUDriver& driver, unsigned& outcode, const Vec3& centre, float radius)
{
    outcode = 0;
    const M_Vector3Array& normals = driver.getObjectPlaneNormal();
    const M_ScalarArray& d = driver.getObjectPlaneD();
    // The count is read again after each plane.
    for (int j = 0; j < normals.getCurrentSize() && j < Planes::MAX; ++j) {
        const Vec3 n = normals.get(j);
        const float dist = n.z * centre.z + n.y * centre.y + n.x * centre.x + d.get(j);
        // Comparing with the radius needs normals of unit length. For radius 2, a distance of 3
        // ends the test, 1 sets the plane's bit, and -2 leaves it clear because the sphere only
        // touches from inside.
        if (dist > radius)
            return false;
        if (dist > -radius)
            outcode |= 1u << j;
    }
    return true;
}

void particleCorners(P_VertexBuffer::Vertex* out, const Vec3& centre, const M_Vector2Template<float>& size,
                     float angle, const Matrix& camera)
{
    particleCorners(out, centre, size, std::cos(angle), std::sin(angle), camera);
}

void particleCorners(P_VertexBuffer::Vertex* out, const Vec3& centre, const M_Vector2Template<float>& size, float c,
                     float s, const Matrix& camera)
{
    const float hx = 0.5f * size.x;
    const float hy = 0.5f * size.y;
    const Vec3& R = camera.row[0];
    const Vec3& U = camera.row[1];
    // The offsets (-hx, hy) and (hx, hy) turned by the angle; the other two corners are their
    // negatives, so the four run round the outline. Size (4, 2) at angle 0 gives (-2, 1), (2, 1),
    // (2, -1), (-2, -1) along R and U.
    const Vec3 corner0 = R * (-c * hx - s * hy) + U * (c * hy - s * hx);
    const Vec3 corner1 = R * (c * hx - s * hy) + U * (s * hx + c * hy);
    out[0].position = centre + corner0;
    out[1].position = centre + corner1;
    out[2].position = centre - corner0;
    out[3].position = centre - corner1;
}

}
