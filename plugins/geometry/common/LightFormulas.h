#pragma once
// One light's contribution to one vertex, for both pipelines: the formulas work in the object's
// space on the vertex's position and normal and add to its diffuse and specular colours
// (0..255 scale, unclamped; only the factors are limited to 1).
//
// Light flags: LIGHT_DIFFUSE, LIGHT_SPECULAR, LIGHT_NORMALS (the vertices have normals);
// specular needs both of the last two.

#include "LightRecords.h"
#include "ReferenceMath.h"

namespace geometry_common {

enum LightFlags : unsigned { LIGHT_DIFFUSE = 0x1, LIGHT_SPECULAR = 0x2, LIGHT_NORMALS = 0x4 };

struct LitVertex {
    const Vec3& position;
    const Vec3& normal;
    Vec3& diffuse;
    Vec3& specular;
};

// Completes a record's header for a material: exponent and light colour times the material's
// specular colour. Only when flags ask for specular.
void prepareMaterialLight(LightHeader& header, const G_FColor& specularColour, float specularPower,
                          unsigned flags);

void lightDirectional(const DirectionalRecord& light, unsigned flags, const Vec3& camera, const LitVertex& v);
void lightPoint(const PointRecord& light, unsigned flags, const Vec3& camera, const LitVertex& v);
void lightSpot(const SpotRecord& light, unsigned flags, const Vec3& camera, const LitVertex& v);
void lightFastSpot(const FastSpotRecord& light, unsigned flags, const LitVertex& v);

}
