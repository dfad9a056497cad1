/*
 * Builds a flat one-triangle needle in the plane z = 0 and turns it to a speed. The constructor
 * fills the geometry once, with the tip at y = 0.9 and the origin, the pivot, inside the triangle;
 * pointAt then replaces only the orientation.
 */
#include "quarzel_tests/MeterTriangle.h"

#include "qe_core/P_Material.h"
#include "scene/ColorCaster.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr float kRadiansPerDegree = 0.017453292f;
const G_FColor kNeedleGrey(80.0f, 80.0f, 80.0f, 255.0f);
}  // namespace

MeterTriangle::MeterTriangle()
    : P_Mesh(1, 3, 3), m_caster(std::make_unique<ColorCaster>()), m_material(std::make_unique<P_Material>())
{
    m_caster->to = kNeedleGrey;
    m_caster->fixed = true;
    m_material->init(0, 0, 1);
    m_material->addShadingLayer(P_Material::SHADING_DIFFUSE, 0);
    // The mesh owns the caster and passes a bare pointer, so the caster has to live as long as the
    // material uses it.
    m_material->setDiffuseObject(m_caster.get());
    m_material->validate();

    const float corners[3][2] = {{-0.1f, -0.1f}, {0.0f, 0.9f}, {0.1f, -0.1f}};
    const int first = allocateVertex(3);
    P_VertexBuffer& vertices = getSourceData()->getVertexBuffer();
    for (int k = 0; k < 3; ++k) {
        vertices.getVertexStructure(first + k).position = M_Vector3Template<float>(corners[k][0], corners[k][1], 0.0f);
        vertices.setMaterial(first + k, m_material.get());
    }
    P_PolygonBuffer::Polygon* polygon = allocatePolygon(3, m_material.get(), 1);
    for (int k = 0; k < 3; ++k)
        polygon->vertices[k] = first + k;
    getSourceData()->calculateNormals();
    getSourceData()->freeLocalMappings();
    calculateBoundingVolumes();
}

MeterTriangle::~MeterTriangle() = default;

const char* MeterTriangle::getObjectType() const
{
    return "Meter Triangle";
}

void MeterTriangle::pointAt(float speed)
{
    // Speed is held to 0..90 and spread over 270 degrees: 0 gives 90 degrees, 30 gives 0 (the
    // needle as built) and 90 gives -180 (straight down).
    const float angle = (90.0f - 3.0f * std::clamp(speed, 0.0f, 90.0f)) * kRadiansPerDegree;
    const float c = std::cos(angle), s = std::sin(angle);
    setOrientation(M_Matrix3Template<float>(c, s, 0.0f, -s, c, 0.0f, 0.0f, 0.0f, 1.0f));
    invalidateMatrices();
}
