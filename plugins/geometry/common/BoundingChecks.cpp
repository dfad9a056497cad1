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
    const Vec3 corners[8] = {{min.x, min.y, min.z}, {max.x, min.y, min.z}, {max.x, max.y, min.z},
                             {min.x, max.y, min.z}, {min.x, min.y, max.z}, {max.x, min.y, max.z},
                             {min.x, max.y, max.z}, {max.x, max.y, max.z}};
    outcode = 0;
    unsigned all = 0xFFFFFFFFu;
    for (const Vec3& c : corners) {
        const DVec3 p{double(c.x) * m.row[0].x + double(c.y) * m.row[1].x + double(c.z) * m.row[2].x + m.translation.x,
                      double(c.x) * m.row[0].y + double(c.y) * m.row[1].y + double(c.z) * m.row[2].y + m.translation.y,
                      double(c.x) * m.row[0].z + double(c.y) * m.row[1].z + double(c.z) * m.row[2].z + m.translation.z};
        unsigned code = 0;
        for (int j = 0; j < planeCount; ++j)
            if (distance(normals[j], d[j], p) > 0.0)
                code |= 1u << j;
        outcode |= code;
        all &= code;
    }
    return all == 0;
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
