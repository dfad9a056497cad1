#pragma once
// The prepared light records as the scalar code reads them: field for field the engine's
// P_CPUDriver light data records (same floats, same order), copied in and out whole so that the
// formulas can name their fields.

#include "ReferenceMath.h"

#include "px_core/G_FColor.h"

#include <bit>

namespace geometry_common {

// The ten floats every record begins with.
struct LightHeader {
    G_FColor colour;
    G_FColor materialColour;  // colour times the material's specular colour / 255
    float brightness;
    float exponent;  // the material's specular exponent
};

struct DirectionalRecord {
    LightHeader h;
    Vec3 direction;  // unit vector towards the light
};

struct PointRecord {
    LightHeader h;
    Vec3 position;
    float falloff2;
    float reciprocal;  // 1 / (falloff2 - hotspot2), 0 when they are equal
    float hotspot2;
};

struct SpotRecord {
    LightHeader h;
    Vec3 direction;  // the cone's axis, away from the light
    Vec3 position;
    float noLight2;
    float falloff2;
    float rangeReciprocal;
    float cosHotspot;
    float hotspot2;
    float cosFalloff;
    float coneReciprocal;
};

struct FastSpotRecord {
    LightHeader h;
    Vec3 lightVector;  // object origin to light
    Vec3 halfVector;
    float diffuseScale;
    float diffuseIntensity;
    float specularScale;
};

static_assert(sizeof(DirectionalRecord) == 13 * sizeof(float));
static_assert(sizeof(PointRecord) == 16 * sizeof(float));
static_assert(sizeof(SpotRecord) == 23 * sizeof(float));
static_assert(sizeof(FastSpotRecord) == 19 * sizeof(float));

template <class Mine, class Engine>
Mine loadRecord(const Engine& record)
{
    return std::bit_cast<Mine>(record);
}

template <class Mine, class Engine>
void storeRecord(Engine& record, const Mine& mine)
{
    record = std::bit_cast<Engine>(mine);
}

}
