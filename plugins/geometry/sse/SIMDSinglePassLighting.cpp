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

// Three rows (a vector or a colour), by name so that they stay in registers.
struct Rows3 {
    __m128 x, y, z;
};

// A block under its lights, the material's lighting flags fixed at compile time: positions,
// normals and the colour rows the lights add to held in registers from the first light to the
// last, and the unit vector towards the camera, the same for every light. Rows a flag leaves
// out are neither read nor written.
template <bool DIFFUSE, bool NORMALS, bool SPECULAR>
class BlockLighting {
public:
    BlockLighting(const __m128 (&camera)[3], Rows3 position, Rows3 normal, Rows3 diffuse, Rows3 specular)
        : m_position(position), m_normal(normal), m_colour(diffuse), m_specularColour(specular)
    {
        if constexpr (SPECULAR) {
            const __m128 vx = _mm_sub_ps(camera[0], position.x), vy = _mm_sub_ps(camera[1], position.y),
                         vz = _mm_sub_ps(camera[2], position.z);
            const __m128 r = rsqrtN(dot3(vx, vy, vz, vx, vy, vz));
            m_toCamera = {_mm_mul_ps(vx, r), _mm_mul_ps(vy, r), _mm_mul_ps(vz, r)};
        }
    }

    Rows3 diffuse() const { return m_colour; }
    Rows3 specular() const { return m_specularColour; }

    void directional(const __m128* L)
    {
        constexpr int DIRECTION = rowAt(offsetof(Directional, direction));
        if constexpr (DIFFUSE) {
            const __m128 t = NORMALS ? dotNormal(L[DIRECTION], L[DIRECTION + 1], L[DIRECTION + 2]) : one;
            if (!allNegative(t))
                add(m_colour, L + COLOUR, clamp(_mm_mul_ps(t, L[BRIGHTNESS]), zero, one));
        }
        if constexpr (SPECULAR) {
            const __m128 hx = _mm_mul_ps(_mm_add_ps(m_toCamera.x, L[DIRECTION]), half);
            const __m128 hy = _mm_mul_ps(_mm_add_ps(m_toCamera.y, L[DIRECTION + 1]), half);
            const __m128 hz = _mm_mul_ps(_mm_add_ps(m_toCamera.z, L[DIRECTION + 2]), half);
            addSpecular(L, hx, hy, hz, one, _mm_cmpeq_ps(zero, zero), false);
        }
    }

    void point(const __m128* L)
    {
        constexpr int POSITION = rowAt(offsetof(Point, position));
        const __m128 dx = _mm_sub_ps(L[POSITION], m_position.x), dy = _mm_sub_ps(L[POSITION + 1], m_position.y),
                     dz = _mm_sub_ps(L[POSITION + 2], m_position.z);
        const __m128 d2 = dot3(dx, dy, dz, dx, dy, dz);
        const __m128 lit = _mm_cmplt_ps(d2, L[rowAt(offsetof(Point, falloffSquared))]);
        if (none(lit))
            return;
        const __m128 hotspot2 = L[rowAt(offsetof(Point, hotspotSquared))];
        const __m128 a = select(_mm_cmpgt_ps(d2, hotspot2),
                                _mm_sub_ps(one, _mm_mul_ps(_mm_sub_ps(d2, hotspot2),
                                                           L[rowAt(offsetof(Point, falloffReciprocal))])),
                                one);
        positional(L, dx, dy, dz, d2, a, lit, [d2] { return rsqrtN(d2); });
    }

    void spot(const __m128* L)
    {
        constexpr int POSITION = rowAt(offsetof(Spot, position));
        constexpr int DIRECTION = rowAt(offsetof(Spot, direction));
        const __m128 dx = _mm_sub_ps(L[POSITION], m_position.x), dy = _mm_sub_ps(L[POSITION + 1], m_position.y),
                     dz = _mm_sub_ps(L[POSITION + 2], m_position.z);
        const __m128 d2 = dot3(dx, dy, dz, dx, dy, dz);
        const __m128 sx = L[DIRECTION], sy = L[DIRECTION + 1], sz = L[DIRECTION + 2];
        // 1 / |D| serves the cone and the diffuse term.
        const __m128 inverseLength = rsqrtN(d2);
        const __m128 cosine = _mm_mul_ps(_mm_mul_ps(_mm_sub_ps(zero, dot3(dx, dy, dz, sx, sy, sz)), inverseLength),
                                         rsqrtN(dot3(sx, sy, sz, sx, sy, sz)));
        const __m128 cosFalloff = L[rowAt(offsetof(Spot, cosFalloff))];
        const __m128 lit = _mm_and_ps(_mm_and_ps(_mm_cmplt_ps(L[rowAt(offsetof(Spot, noLightSquared))], d2),
                                                 _mm_cmplt_ps(d2, L[rowAt(offsetof(Spot, falloffSquared))])),
                                      _mm_cmpgt_ps(cosine, cosFalloff));
        if (none(lit))
            return;
        const __m128 hotspot2 = L[rowAt(offsetof(Spot, hotspotSquared))];
        __m128 a = select(
            _mm_cmpgt_ps(d2, hotspot2),
            _mm_sub_ps(one, _mm_mul_ps(_mm_sub_ps(d2, hotspot2), L[rowAt(offsetof(Spot, rangeReciprocal))])), one);
        const __m128 cone =
            _mm_mul_ps(_mm_mul_ps(a, _mm_sub_ps(cosine, cosFalloff)), L[rowAt(offsetof(Spot, coneReciprocal))]);
        a = select(_mm_cmplt_ps(cosine, L[rowAt(offsetof(Spot, cosHotspot))]), cone, a);
        positional(L, dx, dy, dz, d2, a, lit, [inverseLength] { return inverseLength; });
    }

    void fastSpot(const __m128* L)
    {
        constexpr int LIGHT_VECTOR = rowAt(offsetof(FastSpot, lightVector));
        constexpr int HALF_VECTOR = rowAt(offsetof(FastSpot, halfVector));
        if constexpr (DIFFUSE && NORMALS) {
            const __m128 t = dotNormal(L[LIGHT_VECTOR], L[LIGHT_VECTOR + 1], L[LIGHT_VECTOR + 2]);
            if (!allNegative(t))
                add(m_colour, L + COLOUR, clamp(_mm_mul_ps(t, L[rowAt(offsetof(FastSpot, diffuseScale))]), zero, one));
        } else if constexpr (DIFFUSE) {
            // Already limited to 1 by the object preparation.
            add(m_colour, L + COLOUR, L[rowAt(offsetof(FastSpot, diffuseIntensity))]);
        }
        if constexpr (SPECULAR) {
            const __m128 s = dotNormal(L[HALF_VECTOR], L[HALF_VECTOR + 1], L[HALF_VECTOR + 2]);
            if (!allNegative(s)) {
                const __m128 c = _mm_mul_ps(_mm_max_ps(s, zero), L[rowAt(offsetof(FastSpot, specularScale))]);
                add(m_specularColour, L + SPECULAR_COLOUR, specularFactor(c, one, L[EXPONENT], L[BRIGHTNESS], true));
            }
        }
    }

private:
    __m128 dotNormal(__m128 x, __m128 y, __m128 z) const { return dot3(m_normal.x, m_normal.y, m_normal.z, x, y, z); }

    // Adds k times a light colour (three rows of the light) to three colour rows.
    static void add(Rows3& rows, const __m128* lightColour, __m128 k)
    {
        rows.x = _mm_add_ps(rows.x, _mm_mul_ps(lightColour[0], k));
        rows.y = _mm_add_ps(rows.y, _mm_mul_ps(lightColour[1], k));
        rows.z = _mm_add_ps(rows.z, _mm_mul_ps(lightColour[2], k));
    }

    // The specular term of half vector H with attenuation a, in the lit lanes only.
    void addSpecular(const __m128* L, __m128 hx, __m128 hy, __m128 hz, __m128 a, __m128 lit, bool refined)
    {
        const __m128 s = dotNormal(hx, hy, hz);
        if (allNegative(s))
            return;
        const __m128 c = _mm_mul_ps(_mm_max_ps(s, zero), rsqrtN(dot3(hx, hy, hz, hx, hy, hz)));
        add(m_specularColour, L + SPECULAR_COLOUR,
            keep(lit, specularFactor(c, a, L[EXPONENT], L[BRIGHTNESS], refined)));
    }

    // The diffuse and specular terms of a positional light at offset D with attenuation a, in
    // the lit lanes only; inverseLength() gives 1 / |D|.
    template <class InverseLength>
    void positional(const __m128* L, __m128 dx, __m128 dy, __m128 dz, __m128 d2, __m128 a, __m128 lit,
                    InverseLength inverseLength)
    {
        if constexpr (DIFFUSE && NORMALS) {
            const __m128 t = dotNormal(dx, dy, dz);
            if (!allNegative(t)) {
                const __m128 k =
                    _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(_mm_max_ps(t, zero), inverseLength()), L[BRIGHTNESS]), a);
                add(m_colour, L + COLOUR, keep(lit, _mm_min_ps(k, one)));
            }
        } else if constexpr (DIFFUSE) {
            add(m_colour, L + COLOUR, keep(lit, _mm_min_ps(_mm_mul_ps(L[BRIGHTNESS], a), one)));
        }
        if constexpr (SPECULAR) {
            const __m128 length = _mm_sqrt_ps(d2);
            const __m128 hx = _mm_mul_ps(_mm_add_ps(dx, _mm_mul_ps(m_toCamera.x, length)), half);
            const __m128 hy = _mm_mul_ps(_mm_add_ps(dy, _mm_mul_ps(m_toCamera.y, length)), half);
            const __m128 hz = _mm_mul_ps(_mm_add_ps(dz, _mm_mul_ps(m_toCamera.z, length)), half);
            addSpecular(L, hx, hy, hz, a, lit, true);
        }
    }

    const Rows3 m_position;
    const Rows3 m_normal;
    Rows3 m_colour;
    Rows3 m_specularColour;
    Rows3 m_toCamera = {};
};

// The block under every light of the tables; inline, or the rows go through memory.
template <bool DIFFUSE, bool NORMALS, bool SPECULAR, class DirectionalTable, class PointTable, class SpotTable,
          class FastSpotTable>
[[gnu::always_inline]] inline void lightUnder(BlockLighting<DIFFUSE, NORMALS, SPECULAR>& block,
                                              const DirectionalTable& directional, const PointTable& point,
                                              const SpotTable& spot, const FastSpotTable& fastSpot)
{
    for (int i = 0; i < directional.count(); ++i)
        block.directional(directional[i].row);
    for (int i = 0; i < point.count(); ++i)
        block.point(point[i].row);
    for (int i = 0; i < spot.count(); ++i)
        block.spot(spot[i].row);
    for (int i = 0; i < fastSpot.count(); ++i)
        block.fastSpot(fastSpot[i].row);
}
}

[[gnu::always_inline]] inline void P_SIMDSinglePassPipeline::transformPositions(__m128 x, __m128 y, __m128 z)
{
    for (int c = 0; c < 3; ++c)
        store(X + c, _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(x, m_matrix[c]), _mm_mul_ps(y, m_matrix[3 + c])),
                                           _mm_mul_ps(z, m_matrix[6 + c])),
                                m_matrix[9 + c]));
}

template <bool DIFFUSE, bool NORMALS, bool SPECULAR>
void P_SIMDSinglePassPipeline::lightBlockWith()
{
    const Rows3 unused = {};
    BlockLighting<DIFFUSE, NORMALS, SPECULAR> block(
        m_camera, {load(X), load(Y), load(Z)},
        NORMALS ? Rows3{load(NORMAL_X), load(NORMAL_Y), load(NORMAL_Z)} : unused,
        DIFFUSE ? Rows3{load(RED), load(GREEN), load(BLUE)} : unused,
        SPECULAR ? Rows3{load(SPECULAR_RED), load(SPECULAR_GREEN), load(SPECULAR_BLUE)} : unused);
    lightUnder(block, m_directional, m_point, m_spot, m_fastSpot);
    if constexpr (DIFFUSE) {
        const Rows3 diffuse = block.diffuse();
        store(RED, diffuse.x);
        store(GREEN, diffuse.y);
        store(BLUE, diffuse.z);
    }
    if constexpr (SPECULAR) {
        const Rows3 specular = block.specular();
        store(SPECULAR_RED, specular.x);
        store(SPECULAR_GREEN, specular.y);
        store(SPECULAR_BLUE, specular.z);
    }
}

template <bool DIFFUSE, bool NORMALS, bool SPECULAR>
void P_SIMDSinglePassPipeline::fillLightTransform(const int* e)
{
    const Rows3 position = {load(X), load(Y), load(Z)};
    Rows3 normal = {};
    if constexpr (NORMALS) {
        const P_VertexBuffer::Vertex* v = m_vertexBuffer->m_pVertex.data();
        transposeRows({&v[e[0]].normal.x, &v[e[1]].normal.x, &v[e[2]].normal.x, &v[e[3]].normal.x}, normal.x,
                      normal.y, normal.z);
    }
    fillUVs(e);
    const Rows3 material = {m_materialColour[0], m_materialColour[1], m_materialColour[2]};
    const Rows3 zero = {_mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps()};
    Rows3 diffuse = material, specular = zero;
    if constexpr (DIFFUSE || SPECULAR) {
        BlockLighting<DIFFUSE, NORMALS, SPECULAR> block(m_camera, position, normal, material, zero);
        lightUnder(block, m_directional, m_point, m_spot, m_fastSpot);
        if constexpr (DIFFUSE)
            diffuse = block.diffuse();
        if constexpr (SPECULAR)
            specular = block.specular();
    }
    // The rows the colour words read: alpha and fog as the fill leaves them.
    store(RED, diffuse.x);
    store(GREEN, diffuse.y);
    store(BLUE, diffuse.z);
    store(ALPHA, m_materialColour[3]);
    store(SPECULAR_RED, specular.x);
    store(SPECULAR_GREEN, specular.y);
    store(SPECULAR_BLUE, specular.z);
    store(FOG, _mm_setzero_ps());
    transformPositions(position.x, position.y, position.z);
}

void P_SIMDSinglePassPipeline::fillAndLightBlock(const int* e)
{
    fillBlock(e);
    lightBlock();
}

P_SIMDSinglePassPipeline::BlockStages P_SIMDSinglePassPipeline::chooseBlockStages() const
{
    using Self = P_SIMDSinglePassPipeline;
    const auto [diffuse, normals, specular] = lightingForm();
    const bool filled = (m_fillFlags & FILL_DIFFUSE) && (m_fillFlags & FILL_SPECULAR) &&
                        (!(diffuse || specular) || !normals || (m_fillFlags & FILL_NORMAL));
    if (m_runsEffects || !filled)
        return &Self::fillAndLightBlock;
    if (diffuse)
        return specular ? &Self::fillLightTransform<true, true, true>
                        : normals ? &Self::fillLightTransform<true, true, false>
                                  : &Self::fillLightTransform<true, false, false>;
    return specular ? &Self::fillLightTransform<false, true, true> : &Self::fillLightTransform<false, false, false>;
}

P_SIMDSinglePassPipeline::LightingForm P_SIMDSinglePassPipeline::lightingForm() const
{
    // Specular light needs normals; without lights nothing is lit.
    const bool lights = m_directional.count() + m_point.count() + m_spot.count() + m_fastSpot.count() > 0;
    const bool normals = lights && (m_lightFlags & LIGHT_NORMALS);
    return {lights && (m_lightFlags & LIGHT_DIFFUSE), normals, normals && (m_lightFlags & LIGHT_SPECULAR)};
}

void P_SIMDSinglePassPipeline::lightBlock()
{
    // A material that takes neither diffuse nor specular light passes over every light.
    const auto [diffuse, normals, specular] = lightingForm();
    if (diffuse) {
        if (specular)
            lightBlockWith<true, true, true>();
        else if (normals)
            lightBlockWith<true, true, false>();
        else
            lightBlockWith<true, false, false>();
    } else if (specular) {
        lightBlockWith<false, true, true>();
    }
    if (m_runsEffects && m_pObject && m_pAppendMaterial)
        applySinglePassEffects(*m_pObject, *m_pAppendMaterial, *this);
    transformPositions(load(X), load(Y), load(Z));
}

