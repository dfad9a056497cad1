/*
 * Covers the 640 x 480 screen with a sprite whose colour fades from one value to another. One
 * caster drives two materials, an additive and a multiplying one, and start picks between them.
 */
#include "quarzel_demo/Effect_Flash.h"

#include "qe_core/P_Material.h"
#include "yr_core/R_Allocation.h"

namespace {

std::unique_ptr<P_Material> flashMaterial(uint32_t shading, ColorCaster& caster)
{
    std::unique_ptr<P_Material> material(newOrThrow<P_Material>());
    material->init(0, 0, 1);
    material->addShadingLayer(shading, 0);
    material->setDiffuseObject(&caster);
    material->validate();
    return material;
}

}  // namespace

Effect_Flash::Effect_Flash() : P_Sprite(nullptr, 0.0f, 0.0f, REFERENCE_TOP_LEFT)
{
    m_additiveMaterial = flashMaterial(P_Material::SHADING_DIFFUSE_ADD, m_caster);
    m_multiplyMaterial = flashMaterial(P_Material::SHADING_DIFFUSE_MULTIPLY, m_caster);
    setSize(640.0f, 480.0f);
    reset();
}

Effect_Flash::~Effect_Flash()
{
    // Out of its scene before its materials go.
    remove();
}

void Effect_Flash::start(const G_FColor& endColour, const G_FColor& startColour, float seconds, int mode)
{
    m_mode = mode;
    // Any mode other than MODE_MULTIPLY gets the additive material.
    setMaterial(mode == MODE_MULTIPLY ? m_multiplyMaterial.get() : m_additiveMaterial.get());
    m_caster.startFade(startColour, endColour, seconds);
}

void Effect_Flash::reset()
{
    const G_FColor black(0.0f, 0.0f, 0.0f, 255.0f);
    // Adding black changes nothing on the screen, so this is the invisible resting state.
    start(black, black, 0.0f, MODE_ADD);
}

bool Effect_Flash::isFinishedAtNeutral() const
{
    if (m_caster.progress < 1.0f)
        return false;
    // White leaves a multiplied picture unchanged and black an added one. A multiplying fade that
    // ends in black is therefore finished but not neutral, and this returns false.
    const float neutral = m_mode == MODE_MULTIPLY ? 255.0f : 0.0f;
    const G_FColor& end = m_caster.to;
    return end.r == neutral && end.g == neutral && end.b == neutral;
}
