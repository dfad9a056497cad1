#pragma once
// The colour fields of a vertex record in the order the records keep them: diffuse and alpha,
// then specular and fog, floats on the 0..255 scale.

#include "ReferenceMath.h"

namespace geometry_common {

struct VertexColours {
    Vec3 diffuse;
    float alpha;
    Vec3 specular;
    float fog;
};

}
