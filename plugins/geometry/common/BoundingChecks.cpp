#include "BoundingChecks.h"

#include <algorithm>
#include <cmath>
#include <emmintrin.h>

namespace geometry_common {

namespace {
struct DVec3 {
    double x, y, z;
};

double distance(const Vec3& n, float d, const DVec3& p)
{
    return double(n.x) * p.x + double(n.y) * p.y + double(n.z) * p.z + double(d);
}
}

bool boundingBoxCheck(unsigned& outcode, const Vec3& min, const Vec3& max, const M_Matrix4x3Template<float>& m,
                      const Vec3* normals, const float* d, int planeCount)
{
    // The corners side by side, two to a register, each coordinate's products with the matrix
    // taken once for both its values: a plane's eight distances take four packed operations of
    // each kind. Every coordinate and distance is the same double expression, summed in the same
    // order, as corner by corner (corner k takes the high value of coordinate c where bit c of k
    // is set).
    const float low[3] = {min.x, min.y, min.z}, high[3] = {max.x, max.y, max.z};
    const Vec3* rows[3] = {&m.row[0], &m.row[1], &m.row[2]};
    double products[3][2][3];  // [coordinate][low, high][view axis]
    for (int c = 0; c < 3; ++c)
        for (int h = 0; h < 2; ++h) {
            const double v = h ? high[c] : low[c];
            products[c][h][0] = v * rows[c]->x;
            products[c][h][1] = v * rows[c]->y;
            products[c][h][2] = v * rows[c]->z;
        }
    const double translation[3] = {m.translation.x, m.translation.y, m.translation.z};
    __m128d corner[3][4];  // [view axis][corners 2i, 2i + 1]: the pair differs in x only
    for (int a = 0; a < 3; ++a) {
        const __m128d x = _mm_set_pd(products[0][1][a], products[0][0][a]);
        for (int i = 0; i < 4; ++i)
            corner[a][i] = _mm_add_pd(_mm_add_pd(_mm_add_pd(x, _mm_set1_pd(products[1][i & 1][a])),
                                                 _mm_set1_pd(products[2][i >> 1][a])),
                                      _mm_set1_pd(translation[a]));
    }
    outcode = 0;
    bool someCornerInside = true;  // of every plane
    for (int j = 0; j < planeCount; ++j) {
        const __m128d nx = _mm_set1_pd(normals[j].x), ny = _mm_set1_pd(normals[j].y), nz = _mm_set1_pd(normals[j].z),
                      dj = _mm_set1_pd(d[j]);
        int beyond = 0;  // bit k: corner k strictly beyond (a not-a-number distance is not)
        for (int i = 0; i < 4; ++i) {
            const __m128d t = _mm_add_pd(
                _mm_add_pd(_mm_add_pd(_mm_mul_pd(nx, corner[0][i]), _mm_mul_pd(ny, corner[1][i])),
                           _mm_mul_pd(nz, corner[2][i])),
                dj);
            beyond |= _mm_movemask_pd(_mm_cmpgt_pd(t, _mm_setzero_pd())) << (2 * i);
        }
        if (beyond != 0)
            outcode |= 1u << j;
        if (beyond == 0xFF)
            someCornerInside = false;
    }
    return someCornerInside;
}

bool boundingSphereCheck(unsigned& outcode, const Vec3& centre, float radius, const Vec3* normals, const float* d,
                         int planeCount)
{
    outcode = 0;
    const DVec3 c{centre.x, centre.y, centre.z};
    for (int j = 0; j < planeCount; ++j) {
        const double dist = distance(normals[j], d[j], c);
        if (dist > radius)
            return false;
        if (dist > -double(radius))
            outcode |= 1u << j;
    }
    return true;
}

unsigned planesReachedByBox(const M_Vector3Array& normals, const M_ScalarArray& d, int planeCount, const Vec3& low,
                            const Vec3& high)
{
    const float lowCoordinates[3] = {low.x, low.y, low.z}, highCoordinates[3] = {high.x, high.y, high.z};
    unsigned reached = 0;
    for (int k = 0; k < planeCount; ++k) {
        const Vec3 n = normals.get(k);
        const float normal[3] = {n.x, n.y, n.z};
        double farthest = d.get(k), magnitude = std::fabs(d.get(k));
        for (int c = 0; c < 3; ++c) {
            farthest += std::max(double(normal[c]) * lowCoordinates[c], double(normal[c]) * highCoordinates[c]);
            magnitude += std::fabs(normal[c]) * std::max(std::fabs(lowCoordinates[c]), std::fabs(highCoordinates[c]));
        }
        // A single-precision distance of three products and three sums is off by a few units in
        // the last place of the magnitude; the margin is far above that.
        if (!(farthest < -1e-5 * magnitude))
            reached |= 1u << k;
    }
    return reached;
}

}
