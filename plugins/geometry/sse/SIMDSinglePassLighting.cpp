// The SSE single-pass pipeline's lighting of a block: every light of its tables on four vertices
// at once (the processor's estimates of 1/sqrt and 1/x with a Newton step, lanes chosen by compare
// masks, a light passed over when no lane can receive it), then the object's single-pass effects
// and the transform into view space.

#include "P_SIMDSinglePassPipeline.h"

#include "ObjectInputs.h"

#include "qe_core/P_VirtualObject.h"

#include <cstddef>

using namespace geometry_common;
using namespace sse_geometry;

namespace {
using Directional = P_CPUDriver::DirectionalLightData;
using Point = P_CPUDriver::PointLightData;
using Spot = P_CPUDriver::SpotLightData;
using FastSpot = P_CPUDriver::FastSpotLightData;

// The first ten floats are alike in every record.
constexpr int COLOUR = rowAt(offsetof(Point, color));
constexpr int SPECULAR_COLOUR = rowAt(offsetof(Point, materialColor));
constexpr int BRIGHTNESS = rowAt(offsetof(Point, brightness));
constexpr int EXPONENT = rowAt(offsetof(Point, exponent));

const __m128 zero = _mm_setzero_ps();
const __m128 one = _mm_set1_ps(1.0f);
const __m128 half = _mm_set1_ps(0.5f);

// The specular factor (c a) / (e - e c + c) times the brightness, at most 1; the cosine from
// estimates may pass 1, where the factor heads for its pole, and is taken at most 1.
__m128 specularFactor(__m128 c, __m128 a, __m128 e, __m128 brightness, bool refined)
{
    c = _mm_min_ps(c, one);
    const __m128 denominator = _mm_add_ps(_mm_sub_ps(e, _mm_mul_ps(e, c)), c);
    const __m128 reciprocal = refined ? rcpN(denominator) : _mm_rcp_ps(denominator);
    return _mm_min_ps(_mm_mul_ps(_mm_mul_ps(_mm_mul_ps(a, c), reciprocal), brightness), one);
}
}

void P_SIMDSinglePassPipeline::addColour(int targetRow, const __m128* lightColour, __m128 k)
{
    for (int c = 0; c < 3; ++c)
        store(targetRow + c, _mm_add_ps(load(targetRow + c), _mm_mul_ps(lightColour[c], k)));
}

void P_SIMDSinglePassPipeline::lightBlock()
{
    for (int i = 0; i < m_directional.count(); ++i)
        lightDirectionalBlock(m_directional[i]);
    for (int i = 0; i < m_point.count(); ++i)
        lightPointBlock(m_point[i]);
    for (int i = 0; i < m_spot.count(); ++i)
        lightSpotBlock(m_spot[i]);
    for (int i = 0; i < m_fastSpot.count(); ++i)
        lightFastSpotBlock(m_fastSpot[i]);
    if (m_pObject && m_pAppendMaterial)
        applySinglePassEffects(*m_pObject, *m_pAppendMaterial, *this);
    const __m128 x = load(X), y = load(Y), z = load(Z);
    for (int c = 0; c < 3; ++c)
        store(X + c, _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(x, m_matrix[c]), _mm_mul_ps(y, m_matrix[3 + c])),
                                           _mm_mul_ps(z, m_matrix[6 + c])),
                                m_matrix[9 + c]));
}

void P_SIMDSinglePassPipeline::lightDirectionalBlock(const LightTable<Directional, DirectionalRecord>::Rows& light)
{
    const __m128* L = light.row;
    constexpr int DIRECTION = rowAt(offsetof(Directional, direction));
    const __m128 nx = load(NORMAL_X), ny = load(NORMAL_Y), nz = load(NORMAL_Z);
    const bool normals = m_lightFlags & LIGHT_NORMALS;
    if (m_lightFlags & LIGHT_DIFFUSE) {
        const __m128 t = normals ? dot3(nx, ny, nz, L[DIRECTION], L[DIRECTION + 1], L[DIRECTION + 2]) : one;
        if (!allNegative(t))
            addColour(RED, L + COLOUR, clamp(_mm_mul_ps(t, L[BRIGHTNESS]), zero, one));
    }
    if ((m_lightFlags & LIGHT_SPECULAR) && normals) {
        const __m128 vx = _mm_sub_ps(m_camera[0], load(X)), vy = _mm_sub_ps(m_camera[1], load(Y)),
                     vz = _mm_sub_ps(m_camera[2], load(Z));
        const __m128 r = rsqrtN(dot3(vx, vy, vz, vx, vy, vz));
        const __m128 hx = _mm_mul_ps(_mm_add_ps(_mm_mul_ps(vx, r), L[DIRECTION]), half);
        const __m128 hy = _mm_mul_ps(_mm_add_ps(_mm_mul_ps(vy, r), L[DIRECTION + 1]), half);
        const __m128 hz = _mm_mul_ps(_mm_add_ps(_mm_mul_ps(vz, r), L[DIRECTION + 2]), half);
        const __m128 s = dot3(nx, ny, nz, hx, hy, hz);
        if (!allNegative(s)) {
            const __m128 c = _mm_mul_ps(_mm_max_ps(s, zero), rsqrtN(dot3(hx, hy, hz, hx, hy, hz)));
            addColour(SPECULAR_RED, L + SPECULAR_COLOUR, specularFactor(c, one, L[EXPONENT], L[BRIGHTNESS], false));
        }
    }
}

void P_SIMDSinglePassPipeline::addPositionalTerms(const __m128* L, __m128 dx, __m128 dy, __m128 dz, __m128 d2,
                                                  __m128 a, __m128 lit)
{
    const __m128 nx = load(NORMAL_X), ny = load(NORMAL_Y), nz = load(NORMAL_Z);
    const bool normals = m_lightFlags & LIGHT_NORMALS;
    if (m_lightFlags & LIGHT_DIFFUSE) {
        if (normals) {
            const __m128 t = dot3(nx, ny, nz, dx, dy, dz);
            if (!allNegative(t)) {
                const __m128 k = _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(_mm_max_ps(t, zero), rsqrtN(d2)), L[BRIGHTNESS]), a);
                addColour(RED, L + COLOUR, keep(lit, _mm_min_ps(k, one)));
            }
        } else {
            addColour(RED, L + COLOUR, keep(lit, _mm_min_ps(_mm_mul_ps(L[BRIGHTNESS], a), one)));
        }
    }
    if ((m_lightFlags & LIGHT_SPECULAR) && normals) {
        const __m128 vx = _mm_sub_ps(m_camera[0], load(X)), vy = _mm_sub_ps(m_camera[1], load(Y)),
                     vz = _mm_sub_ps(m_camera[2], load(Z));
        const __m128 r = rsqrtN(dot3(vx, vy, vz, vx, vy, vz));
        const __m128 length = _mm_sqrt_ps(d2);
        const __m128 hx = _mm_mul_ps(_mm_add_ps(dx, _mm_mul_ps(_mm_mul_ps(vx, r), length)), half);
        const __m128 hy = _mm_mul_ps(_mm_add_ps(dy, _mm_mul_ps(_mm_mul_ps(vy, r), length)), half);
        const __m128 hz = _mm_mul_ps(_mm_add_ps(dz, _mm_mul_ps(_mm_mul_ps(vz, r), length)), half);
        const __m128 s = dot3(nx, ny, nz, hx, hy, hz);
        if (!allNegative(s)) {
            const __m128 c = _mm_mul_ps(_mm_max_ps(s, zero), rsqrtN(dot3(hx, hy, hz, hx, hy, hz)));
            addColour(SPECULAR_RED, L + SPECULAR_COLOUR,
                      keep(lit, specularFactor(c, a, L[EXPONENT], L[BRIGHTNESS], true)));
        }
    }
}

void P_SIMDSinglePassPipeline::lightPointBlock(const LightTable<Point, PointRecord>::Rows& light)
{
    const __m128* L = light.row;
    constexpr int POSITION = rowAt(offsetof(Point, position));
    const __m128 dx = _mm_sub_ps(L[POSITION], load(X)), dy = _mm_sub_ps(L[POSITION + 1], load(Y)),
                 dz = _mm_sub_ps(L[POSITION + 2], load(Z));
    const __m128 d2 = dot3(dx, dy, dz, dx, dy, dz);
    const __m128 lit = _mm_cmplt_ps(d2, L[rowAt(offsetof(Point, falloffSquared))]);
    if (none(lit))
        return;
    const __m128 hotspot2 = L[rowAt(offsetof(Point, hotspotSquared))];
    const __m128 a = select(_mm_cmpgt_ps(d2, hotspot2),
                            _mm_sub_ps(one, _mm_mul_ps(_mm_sub_ps(d2, hotspot2),
                                                       L[rowAt(offsetof(Point, falloffReciprocal))])),
                            one);
    addPositionalTerms(L, dx, dy, dz, d2, a, lit);
}

void P_SIMDSinglePassPipeline::lightSpotBlock(const LightTable<Spot, SpotRecord>::Rows& light)
{
    const __m128* L = light.row;
    constexpr int POSITION = rowAt(offsetof(Spot, position));
    constexpr int DIRECTION = rowAt(offsetof(Spot, direction));
    const __m128 dx = _mm_sub_ps(L[POSITION], load(X)), dy = _mm_sub_ps(L[POSITION + 1], load(Y)),
                 dz = _mm_sub_ps(L[POSITION + 2], load(Z));
    const __m128 d2 = dot3(dx, dy, dz, dx, dy, dz);
    const __m128 sx = L[DIRECTION], sy = L[DIRECTION + 1], sz = L[DIRECTION + 2];
    const __m128 cosine = _mm_mul_ps(_mm_mul_ps(_mm_sub_ps(zero, dot3(dx, dy, dz, sx, sy, sz)), rsqrtN(d2)),
                                     rsqrtN(dot3(sx, sy, sz, sx, sy, sz)));
    const __m128 cosFalloff = L[rowAt(offsetof(Spot, cosFalloff))];
    const __m128 lit = _mm_and_ps(_mm_and_ps(_mm_cmplt_ps(L[rowAt(offsetof(Spot, noLightSquared))], d2),
                                             _mm_cmplt_ps(d2, L[rowAt(offsetof(Spot, falloffSquared))])),
                                  _mm_cmpgt_ps(cosine, cosFalloff));
    if (none(lit))
        return;
    const __m128 hotspot2 = L[rowAt(offsetof(Spot, hotspotSquared))];
    __m128 a = select(_mm_cmpgt_ps(d2, hotspot2),
                      _mm_sub_ps(one, _mm_mul_ps(_mm_sub_ps(d2, hotspot2), L[rowAt(offsetof(Spot, rangeReciprocal))])),
                      one);
    const __m128 cone =
        _mm_mul_ps(_mm_mul_ps(a, _mm_sub_ps(cosine, cosFalloff)), L[rowAt(offsetof(Spot, coneReciprocal))]);
    a = select(_mm_cmplt_ps(cosine, L[rowAt(offsetof(Spot, cosHotspot))]), cone, a);
    addPositionalTerms(L, dx, dy, dz, d2, a, lit);
}

void P_SIMDSinglePassPipeline::lightFastSpotBlock(const LightTable<FastSpot, FastSpotRecord>::Rows& light)
{
    const __m128* L = light.row;
    constexpr int LIGHT_VECTOR = rowAt(offsetof(FastSpot, lightVector));
    constexpr int HALF_VECTOR = rowAt(offsetof(FastSpot, halfVector));
    const __m128 nx = load(NORMAL_X), ny = load(NORMAL_Y), nz = load(NORMAL_Z);
    const bool normals = m_lightFlags & LIGHT_NORMALS;
    if (m_lightFlags & LIGHT_DIFFUSE) {
        if (normals) {
            const __m128 t = dot3(nx, ny, nz, L[LIGHT_VECTOR], L[LIGHT_VECTOR + 1], L[LIGHT_VECTOR + 2]);
            if (!allNegative(t))
                addColour(RED, L + COLOUR,
                          clamp(_mm_mul_ps(t, L[rowAt(offsetof(FastSpot, diffuseScale))]), zero, one));
        } else {
            // Already limited to 1 by the object preparation.
            addColour(RED, L + COLOUR, L[rowAt(offsetof(FastSpot, diffuseIntensity))]);
        }
    }
    if ((m_lightFlags & LIGHT_SPECULAR) && normals) {
        const __m128 s = dot3(nx, ny, nz, L[HALF_VECTOR], L[HALF_VECTOR + 1], L[HALF_VECTOR + 2]);
        if (!allNegative(s)) {
            const __m128 c = _mm_mul_ps(_mm_max_ps(s, zero), L[rowAt(offsetof(FastSpot, specularScale))]);
            addColour(SPECULAR_RED, L + SPECULAR_COLOUR, specularFactor(c, one, L[EXPONENT], L[BRIGHTNESS], true));
        }
    }
}
