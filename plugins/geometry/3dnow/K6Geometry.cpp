// The 3DNow! multi-pass pipeline's geometry: the stored-plane cull, outcodes, the sphere test,
// the transform and the clipper, in single precision with the unit's roundings.

#include "P_AMDK63DMultiPassPipeline.h"

#include "Culling.h"
#include "PlaneLanes.h"
#include "ReferenceOperations.h"

#include "PfUnit.h"

using namespace geometry_common;
using namespace pf;

namespace {
// The planes the kernel tests: those of the incoming mask among the first count.
struct OutcodeKernel {
    // Must stay declared ahead of mask: members initialise in declaration order, and mask is
    // computed from planes.mask.
    PlaneLanes planes;
    uint32_t mask;

    OutcodeKernel(const M_Vector3Array& normals, const M_ScalarArray& d, int count, uint32_t incoming)
        : planes(normals, d, count), mask(planes.mask & incoming)
    {
    }

    // Bit j unless p is strictly inside plane j: p.z (-nz) - d > p.x nx + p.y ny. A distance of
    // zero (either sign) and a comparison with not-a-number give the bit.
    unsigned operator()(const Vec3& p) const
    {
        unsigned inside = 0;
        for (int j = 0; j < planes.count; ++j) {
            const float a = pfadd(pfmul(p.x, planes.x[j]), pfmul(p.y, planes.y[j]));
            // The z product and d stand negated on the other side of the comparison. For normal
            // (0, 0, 1) and d = -10, p.z = 4 gives b = 6 > a = 0, inside; p.z = 10 gives b = 0,
            // not greater, so the bit stays set.
            const float b = pfsub(pfmul(p.z, flipSign(planes.z[j])), planes.d[j]);
            inside |= pfcmpgt(b, a) & (1u << j);
        }
        return mask & ~inside;
    }
};
}

P_PolygonBuffer::Polygon* P_AMDK63DMultiPassPipeline::backfaceCull(int& visible, int& walked,
                                                                   P_PolygonBuffer::Polygon* first,
                                                                   P_Material* material)
{
    const Vec3 c = m_driver->getCameraInObjectSpace().translation;
    const Vec3 minusC(flipSign(c.x), flipSign(c.y), flipSign(c.z));
    auto faces = [&minusC](const Polygon& p) {
        // t is the negated distance, -(n . c + d), so a camera in front sets its sign bit. With
        // normal (0, 0, 1) and d = -5, camera z = 8 gives t = -8 + 5 = -3, facing; z = 5 gives +0,
        // not facing. A t of -0 counts as facing, which t < 0 would reject.
        const float t = pfadd(pfadd(pfmul(p.normal.x, minusC.x), pfmul(p.normal.y, minusC.y)),
                              pfadd(pfmul(p.normal.z, minusC.z), flipSign(p.d)));
        return std::signbit(t);
    };
    return cullPolygonsBy(faces, {m_visible, m_visibleCapacity}, visible, walked, first, material);
}

int P_AMDK63DMultiPassPipeline::calculateOutcode(unsigned& andCode, unsigned& orCode, M_Vector3Array& normals,
                                                 M_ScalarArray& d, P_VertexBuffer::Vertex* v, int n)
{
    // Takes orCode as the mask of planes to test, so it has to be built before orCode is cleared
    // below.
    const OutcodeKernel outcode(normals, d, m_driver->getObjectPlaneNormal().getCurrentSize(), orCode);
    // Starting values of the two folds: n = 0 returns them as they are, while the indexed form
    // leaves both arguments untouched when n < 1.
    andCode = 0xFFFFFFFFu;
    orCode = 0;
    for (int k = 0; k < n; ++k) {
        v[k].outcode = outcode(v[k].position);
        andCode &= v[k].outcode;
        orCode |= v[k].outcode;
    }
    return n;
}

int P_AMDK63DMultiPassPipeline::calculateOutcode(unsigned& andCode, unsigned& orCode, M_Vector3Array& normals,
                                                 M_ScalarArray& d, P_Vertex* indices, int n, unsigned stamp)
{
    if (n < 1)
        return 0;
    const OutcodeKernel outcode(normals, d, m_driver->getObjectPlaneNormal().getCurrentSize(), orCode);
    return indexedOutcodes(andCode, orCode, indices, n, stamp, outcode);
}

// The planes are view-space ones, so the vertex must already be in view space, as rotation()
// leaves it.
unsigned P_AMDK63DMultiPassPipeline::calculateOutcodeClipper(int vertex, int planeCount)
{
    const OutcodeKernel outcode(m_driver->getViewPlaneNormal(), m_driver->getViewPlaneD(), planeCount, 0xFFFFFFFFu);
    Vec3 p;
    getVertexPosition(p, vertex);
    const unsigned code = outcode(p);
    setVertexOutcode(vertex, code);
    return code;
}

bool P_AMDK63DMultiPassPipeline::calculateSphereIntersectionObjectSpace(unsigned& outcode,
                                                                        const M_Vector3Template<float>& centre,
                                                                        float radius)
{
    const PlaneLanes planes(m_driver->getObjectPlaneNormal(), m_driver->getObjectPlaneD(), PlaneLanes::MAX);
    unsigned reaches = 0, beyond = 0;
    for (int j = 0; j < planes.count; ++j) {
        const float dist = pfadd(pfadd(pfmul(planes.x[j], centre.x), pfmul(planes.y[j], centre.y)),
                                 pfadd(pfmul(planes.z[j], centre.z), planes.d[j]));
        // For radius 2, a distance of 1 sets reaches only, 3 sets both, -3 neither. Both tests are
        // strict: at exactly 2 the sphere is not beyond, at exactly -2 it does not reach.
        reaches |= pfcmpgt(dist, flipSign(radius)) & (1u << j);
        beyond |= pfcmpgt(dist, radius) & (1u << j);
    }
    outcode = reaches & planes.mask;
    return (beyond & planes.mask) == 0;
}

void P_AMDK63DMultiPassPipeline::rotation()
{
    const M_Matrix4x3Template<float>& m = m_driver->getObjectToViewMatrix();
    const BlockStore s = store();
    for (int b = firstBlock(); b < endBlock(); ++b) {
        float* x = s.block(b);
        float* y = x + BlockStore::LANES;
        float* z = y + BlockStore::LANES;
        for (int l = 0; l < BlockStore::LANES; ++l) {
            // The blocks are transformed in place, so all three coordinates are copied before x[l]
            // is overwritten; a second call would transform them again.
            const float px = x[l], py = y[l], pz = z[l];
            x[l] = pfadd(pfadd(pfadd(pfmul(px, m.row[0].x), pfmul(py, m.row[1].x)), pfmul(pz, m.row[2].x)),
                         m.translation.x);
            // The x product is added last here, unlike in x and z; rounding depends on the order,
            // so regrouping can change low bits.
            y[l] = pfadd(pfadd(pfadd(pfmul(py, m.row[1].y), pfmul(pz, m.row[2].y)), pfmul(px, m.row[0].y)),
                         m.translation.y);
            z[l] = pfadd(pfadd(pfadd(pfmul(px, m.row[0].z), pfmul(py, m.row[1].z)), pfmul(pz, m.row[2].z)),
                         m.translation.z);
        }
    }
}

void P_AMDK63DMultiPassPipeline::clip(int target, int a, int b, int plane)
{
    const Vec3 n = m_driver->getViewPlaneNormal().get(plane);
    const float offset = m_driver->getViewPlaneD().get(plane);
    Vec3 A, B;
    getVertexPosition(A, a);
    getVertexPosition(B, b);
    auto dot = [](const Vec3& u, const Vec3& v) { return pfadd(pfadd(pfmul(u.x, v.x), pfmul(u.y, v.y)), pfmul(u.z, v.z)); };
    const float da = flipSign(dot(n, A));
    const float db = dot(n, B);
    // The offset cancels in the divisor, leaving the difference of the two distances, which must
    // not be zero. For normal (0, 0, 1), offset -10, A.z = 4 and B.z = 12: da = -4, db = 12, t = 6
    // / 8 = 0.75, and z = 4 + 0.75 * 8 = 10 lies on the plane.
    const float t = pfmul(pfsub(da, offset), reciprocal(pfadd(da, db)));
    const Vec3 position(pfadd(A.x, pfmul(t, pfsub(B.x, A.x))), pfadd(A.y, pfmul(t, pfsub(B.y, A.y))),
                        pfadd(A.z, pfmul(t, pfsub(B.z, A.z))));
    clipToPlaneAt(*this, target, a, b, t, position, m_stageCount, m_clipFlags);
}
