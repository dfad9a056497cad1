/*
 * Draws a 640 x 16 black bar without a texture: a fixed-colour caster feeds the diffuse shading
 * layer of a material the sprite owns.
 */
#include "quarzel_tests/BlackRectangle.h"

#include "qe_core/P_Material.h"
#include "scene/ColorCaster.h"

BlackRectangle::BlackRectangle()
    : P_Sprite(nullptr, 0.0f, 0.0f, REFERENCE_TOP_LEFT), m_caster(std::make_unique<ColorCaster>()),
      m_material(std::make_unique<P_Material>())
{
    m_caster->to = G_FColor(0.0f, 0.0f, 0.0f, 255.0f);
    m_caster->fixed = true;
    m_material->init(0, 0, 1);
    m_material->addShadingLayer(P_Material::SHADING_DIFFUSE, 0);
    // Passed as a bare pointer, so the caster must outlive the material's use of it.
    m_material->setDiffuseObject(m_caster.get());
    m_material->validate();
    setReferencePoint(REFERENCE_TOP_LEFT);
    setPosition(0.0f, 0.0f, 0.0f);
    setSize(640.0f, 16.0f);
    setMaterial(m_material.get());
}

BlackRectangle::~BlackRectangle() = default;
