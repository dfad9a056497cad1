/*
 * Builds textured rectangles whose pictures drift over them, one with a single texture layer and
 * one with several. Both share the same geometry helper and the same pair of clocks; each animate
 * call advances the clocks, derives an offset from sines and cosines and writes it into the corner
 * coordinates. Only the coordinates change from frame to frame, while positions and materials stay
 * as the constructors left them.
 */
#include "quarzel_tests/FillratePlates.h"

#include "quarzel/Allocation.h"

#include "qe_core/P_BasePipeline.h"
#include "qe_core/P_Map.h"
#include "qe_core/P_Material.h"

#include <cmath>

namespace {

constexpr float kHalfWidth = 17.55f;
constexpr float kHalfHeight = 13.5f;
// How far each layer's motion trails the clocks, in radians, so that the layers drift slightly
// apart instead of moving as one.
constexpr float kLayerPhases[QuadPlate::LAYERS] = {0.0f, 0.04f, 0.08f, 0.12f};

// Two triangles over four corners: upper left, upper right, lower left, lower right.
void buildQuad(P_Mesh& mesh, P_Material* material)
{
    const float corners[4][2] = {
        {-kHalfWidth, kHalfHeight}, {kHalfWidth, kHalfHeight}, {-kHalfWidth, -kHalfHeight}, {kHalfWidth, -kHalfHeight}};
    const int first = mesh.allocateVertex(4);
    P_VertexBuffer& vertices = mesh.getSourceData()->getVertexBuffer();
    for (int k = 0; k < 4; ++k) {
        vertices.getVertexStructure(first + k).position = M_Vector3Template<float>(corners[k][0], corners[k][1], 0.0f);
        vertices.setMaterial(first + k, material);
    }
    // Both triangles run clockwise as seen with x to the right and y up, so they face the same
    // way. They share the diagonal from upper right to lower left.
    const int triangles[2][3] = {{0, 1, 2}, {1, 3, 2}};
    for (const auto& triangle : triangles) {
        P_PolygonBuffer::Polygon* polygon = mesh.allocatePolygon(3, material, 1);
        for (int k = 0; k < 3; ++k)
            polygon->vertices[k] = first + triangle[k];
    }
    mesh.getSourceData()->calculateNormals();
    mesh.getSourceData()->freeLocalMappings();
    mesh.calculateBoundingVolumes();
}

// (u, v) at the upper left corner, the texture once across the plate.
void setCornerCoordinates(P_Mesh& mesh, int set, float u, float v)
{
    P_VertexBuffer& vertices = mesh.getSourceData()->getVertexBuffer();
    const float offsets[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}};
    // Addresses vertices 0 to 3 directly, so the quad must be the first thing allocated in the
    // mesh.
    for (int k = 0; k < 4; ++k)
        vertices.setUV(k, set, P_VertexBuffer::UV(u + offsets[k][0], v + offsets[k][1]));
}

// The scroll of one layer at the clocks' present values.
void scrollOffset(float clock1, float clock2, float phase, float& u, float& v)
{
    // The offset stays within 0.22 in u and 0.24 in v, the sums of the amplitudes. With both
    // clocks and the phase at 0 it is (0.12, 0.2).
    u = 0.1f * std::sin(clock1 - phase) + 0.12f * std::cos(clock2 - phase);
    v = 0.04f * std::sin(clock2 - phase) + 0.2f * std::cos(clock1 - phase);
}

void advanceClocks(float dt, float& clock1, float& clock2)
{
    // The two rates differ, so the sines and cosines drift against each other and the path is not
    // a simple loop.
    clock1 += 1.2f * dt;
    clock2 += 0.95f * dt;
}

uint32_t plateBlending(int kind)
{
    switch (kind) {
    case PLATE_VERTEX_ALPHA:
        return P_Material::BLEND_VERTEX_ALPHA;
    case PLATE_ADDITIVE:
        return P_Material::BLEND_ADD;
    case PLATE_MULTIPLICATIVE:
        return P_Material::BLEND_MULTIPLY;
    default:
        return P_Material::BLEND_COPY;
    }
}

// Numbers its kinds separately from plateBlending: 0 copies, 1 adds and any other value
// multiplies, whereas plateBlending falls back to copying.
uint32_t quadLayerBlending(int kind)
{
    if (kind == 0)
        return P_Material::BLEND_COPY;
    return kind == 1 ? P_Material::BLEND_ADD : P_Material::BLEND_MULTIPLY;
}

}  // namespace

void PlateAlpha::execute(int first, int end, P_BasePipeline& pipeline)
{
    // Gives the same alpha to the vertices from first up to, but not including, end.
    for (int i = first; i < end; ++i)
        pipeline.setVertexAlpha(i, alpha);
}

Plate::Plate(P_Map* map, int blendKind, int texelFormat)
    : P_Mesh(2, 4, 3), m_material(std::make_unique<P_Material>())
{
    m_material->init(1, 1, 0);
    m_material->addTextureLayer(0, 0, plateBlending(blendKind), P_Material::FILTER_BILINEAR, texelFormat, 0);
    // Only this kind blends by vertex alpha; the material gets the address of the plate's own
    // m_alpha member, which execute reads the value from.
    if (blendKind == PLATE_VERTEX_ALPHA)
        m_material->setVertexAlphaObject(&m_alpha);
    m_material->setTexture(0, map);
    m_material->validate();
    buildQuad(*this, m_material.get());
    setTextureOffset(0.0f, 0.0f);
}

Plate::~Plate() = default;

const char* Plate::getObjectType() const
{
    return "Plate";
}

void Plate::animate(float dt, float phase)
{
    advanceClocks(dt, m_clock1, m_clock2);
    float u, v;
    scrollOffset(m_clock1, m_clock2, phase, u, v);
    setTextureOffset(u, v);
}

void Plate::setTextureOffset(float u, float v)
{
    setCornerCoordinates(*this, 0, u, v);
}

QuadPlate::QuadPlate(P_Map* map0, P_Map* map1, int blendKindLayer0, int blendKindOthers,
                     int texelFormat)
    : P_Mesh(2, 4, 3), m_material(std::make_unique<P_Material>())
{
    m_material->init(LAYERS, LAYERS, 0);
    m_material->addTextureLayer(0, 0, quadLayerBlending(blendKindLayer0), P_Material::FILTER_BILINEAR, texelFormat, 0);
    // Each layer uses the coordinate set of its own number, which lets layers 1 and up share map1
    // and still scroll separately.
    for (int layer = 1; layer < LAYERS; ++layer)
        m_material->addTextureLayer(layer, layer, quadLayerBlending(blendKindOthers), P_Material::FILTER_BILINEAR,
                                    texelFormat, 0);
    m_material->setTexture(0, map0);
    for (int layer = 1; layer < LAYERS; ++layer)
        m_material->setTexture(layer, map1);
    m_material->validate();
    buildQuad(*this, m_material.get());
    for (int layer = 0; layer < LAYERS; ++layer)
        setLayerOffset(layer, 0.0f, 0.0f);
}

QuadPlate::~QuadPlate() = default;

const char* QuadPlate::getObjectType() const
{
    return "Quad Plate";
}

void QuadPlate::animate(float dt)
{
    // The clocks advance once per call, outside the loop, so that all layers see the same time and
    // differ only by phase.
    advanceClocks(dt, m_clock1, m_clock2);
    for (int layer = 0; layer < LAYERS; ++layer) {
        float u, v;
        scrollOffset(m_clock1, m_clock2, kLayerPhases[layer], u, v);
        setLayerOffset(layer, u, v);
    }
}

void QuadPlate::setLayerOffset(int layer, float u, float v)
{
    setCornerCoordinates(*this, layer, u, v);
}

// Returns a plain pointer that the caller owns.
QuadPlate* newQuadPlate(P_Map* map0, P_Map* map1, int blendKindLayer0, int blendKindOthers,
                        int texelFormat)
{
    return newOrThrow<QuadPlate>(map0, map1, blendKindLayer0, blendKindOthers, texelFormat);
}
