// The 3DNow! multi-pass pipeline's directional and point lights over whole blocks (spare lanes
// too), lane by lane on the unit with its unrefined estimates of 1/sqrt and 1/x. The specular
// cosine is held to [0, 1] before the exponent's factor, whose pole it would otherwise pass.

#include "P_AMDK63DMultiPassPipeline.h"

#include "LightRecords.h"

#include "PfUnit.h"

using namespace geometry_common;
using namespace pf;

namespace {
float dot3(const Vec3& a, const Vec3& b)
{
    return pfadd(pfadd(pfmul(a.x, b.x), pfmul(a.y, b.y)), pfmul(a.z, b.z));
}

Vec3 scaled(const Vec3& v, float k)
{
    return {pfmul(v.x, k), pfmul(v.y, k), pfmul(v.z, k)};
}

Vec3 difference(const Vec3& a, const Vec3& b)
{
    return {pfsub(a.x, b.x), pfsub(a.y, b.y), pfsub(a.z, b.z)};
}

Vec3 sum(const Vec3& a, const Vec3& b)
{
    return {pfadd(a.x, b.x), pfadd(a.y, b.y), pfadd(a.z, b.z)};
}

float clamp01(float x)
{
    return pfmin(pfmax(x, 0.0f), 1.0f);
}

// gamma / (e - e gamma + gamma), the cosine first held to [0, 1].
float cappedSpecularFactor(float gamma, float e)
{
    gamma = clamp01(gamma);
    return pfmul(gamma, pfrcp(pfadd(pfsub(e, pfmul(e, gamma)), gamma)));
}

// One lane of a block: its position and normal, and colour rows to add to.
struct Lane {
    float* block;
    int lane;

    float& row(int r) const { return block[BlockStore::LANES * r + lane]; }
    Vec3 read(int r) const { return {row(r), row(r + 1), row(r + 2)}; }
    void add(int r, const G_FColor& colour, float k) const
    {
        row(r) = pfadd(row(r), pfmul(colour.r, k));
        row(r + 1) = pfadd(row(r + 1), pfmul(colour.g, k));
        row(r + 2) = pfadd(row(r + 2), pfmul(colour.b, k));
    }
};

template <class F>
void eachLane(const BlockStore& s, int firstBlock, int endBlock, F f)
{
    for (int b = firstBlock; b < endBlock; ++b)
        for (int l = 0; l < BlockStore::LANES; ++l)
            f(Lane{s.block(b), l});
}

enum PointPass { DIFFUSE_PLAIN, DIFFUSE_NORMALS, SPECULAR };
}

void P_AMDK63DMultiPassPipeline::lightDirectional(const P_CPUDriver::DirectionalLightData* data, unsigned flags)
{
    const DirectionalRecord light = loadRecord<DirectionalRecord>(*data);
    const bool normals = flags & LIGHT_NORMALS;
    const bool diffuse = flags & LIGHT_DIFFUSE;
    const bool specular = (flags & LIGHT_SPECULAR) && normals;
    const Vec3 camera = m_driver->getCameraInObjectSpace().translation;
    const float b = light.h.brightness, e = light.h.exponent;
    const Vec3& L = light.direction;
    eachLane(store(), firstBlock(), endBlock(), [&](const Lane& lane) {
        const Vec3 n = lane.read(Row::NORMAL_X);
        if (diffuse)
            lane.add(Row::RED, light.h.colour, normals ? clamp01(pfmul(dot3(n, L), b)) : pfmin(b, 1.0f));
        if (specular) {
            const Vec3 v = difference(camera, lane.read(Row::X));
            const Vec3 h = scaled(sum(scaled(v, pfrsqrt(dot3(v, v))), L), 0.5f);
            const float gamma = pfmul(dot3(n, h), pfrsqrt(dot3(h, h)));
            lane.add(Row::SPECULAR_RED, light.h.materialColour, clamp01(pfmul(cappedSpecularFactor(gamma, e), b)));
        }
    });
}

void P_AMDK63DMultiPassPipeline::lightPoint(const P_CPUDriver::PointLightData* data, unsigned flags)
{
    if (flags & LIGHT_NORMALS) {
        if (flags & LIGHT_DIFFUSE)
            lightPointPass(data, DIFFUSE_NORMALS);
        if (flags & LIGHT_SPECULAR)
            lightPointPass(data, SPECULAR);
    } else if (flags & LIGHT_DIFFUSE) {
        lightPointPass(data, DIFFUSE_PLAIN);
    }
}

void P_AMDK63DMultiPassPipeline::lightPointPass(const P_CPUDriver::PointLightData* data, int pass)
{
    const PointRecord light = loadRecord<PointRecord>(*data);
    const Vec3 camera = m_driver->getCameraInObjectSpace().translation;
    const float b = light.h.brightness, e = light.h.exponent;
    eachLane(store(), firstBlock(), endBlock(), [&](const Lane& lane) {
        const Vec3 p = lane.read(Row::X);
        const Vec3 L = difference(light.position, p);
        const float d2 = dot3(L, L);
        // On the falloff sphere still in range, where the attenuation is zero up to rounding.
        const float a = pfcmpge(light.falloff2, d2)
                            ? pfsub(1.0f, pfmax(pfmul(pfsub(d2, light.hotspot2), light.reciprocal), 0.0f))
                            : 0.0f;
        const float ab = pfmul(a, b);
        if (pass == DIFFUSE_PLAIN) {
            if (ab != 0.0f)
                lane.add(Row::RED, light.h.colour, pfmin(ab, 1.0f));
            return;
        }
        const Vec3 n = lane.read(Row::NORMAL_X);
        if (pass == DIFFUSE_NORMALS) {
            const float pre = pfmul(ab, pfmax(dot3(n, L), 0.0f));
            if (pre != 0.0f)
                lane.add(Row::RED, light.h.colour, pfmin(pfmul(pre, pfrsqrt(d2)), 1.0f));
            return;
        }
        const Vec3 v = difference(camera, p);
        // The sum of the two unit vectors, unhalved: the cosine is the same.
        const Vec3 h = sum(scaled(v, pfrsqrt(dot3(v, v))), scaled(L, pfrsqrt(d2)));
        const float s = pfmax(dot3(n, h), 0.0f);
        if (s == 0.0f)
            return;
        const float gamma = pfmul(s, pfrsqrt(dot3(h, h)));
        lane.add(Row::SPECULAR_RED, light.h.materialColour, pfmin(pfmul(ab, cappedSpecularFactor(gamma, e)), 1.0f));
    });
}
