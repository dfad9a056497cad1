#include "BoundingChecks.h"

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
    // The corners side by side, so that a plane's eight distances are one loop over arrays; each
    // coordinate's products with the matrix taken once for both its values. Every coordinate
    // and distance is the same double expression, summed in the same order, as corner by corner.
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
    double corner[3][8];  // [view axis][corner]
    for (int k = 0; k < 8; ++k)
        for (int a = 0; a < 3; ++a)
            corner[a][k] = products[0][k & 1][a] + products[1][(k >> 1) & 1][a] + products[2][k >> 2][a] +
                           translation[a];
    outcode = 0;
    bool someCornerInside = true;  // of every plane
    for (int j = 0; j < planeCount; ++j) {
        const double nx = normals[j].x, ny = normals[j].y, nz = normals[j].z, dj = d[j];
        double distance[8];
        for (int k = 0; k < 8; ++k)
            distance[k] = nx * corner[0][k] + ny * corner[1][k] + nz * corner[2][k] + dj;
        int beyond = 0;
        for (const double t : distance)
            beyond += t > 0.0;
        if (beyond > 0)
            outcode |= 1u << j;
        if (beyond == 8)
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

}
