#pragma once
// Cosine and sine of one angle on the 3DNow! unit, as the K6-3D particles take them: reduction
// by octants of the two-part pi/4 and short Taylor series, about 2e-6 for angles of a few radians
// (the reduction's error grows with the angle). From 8192 pi on, (1, 0).

namespace k6_geometry {

struct CosSin {
    float c;
    float s;
};

CosSin fastSinCos(float angle);

}
