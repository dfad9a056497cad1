/*
 * Builds a sprite that owns its single texture map and material, sized to the picture and placed
 * at the origin; the part of the texture shown can be changed afterwards.
 */
#include "quarzel_tests/AdvSprite.h"

#include "qe_core/P_Map.h"
#include "qe_core/P_Material.h"

AdvSprite::AdvSprite(const char* pictureFile, const char* alphaFile, uint32_t blending)
    : P_Sprite(nullptr, 0.0f, 0.0f, REFERENCE_TOP_LEFT),
      m_map(std::make_unique<P_Map>(pictureFile, alphaFile)),
      m_ownMaterial(std::make_unique<P_Material>())
{
    m_map->setMipLevelCount(1);
    m_map->validate();
    m_ownMaterial->init(1, 1, 0);
    m_ownMaterial->addTextureLayer(0, 0, blending, P_Material::FILTER_DEFAULT, P_Map::BITS_16_ALPHA, 0);
    m_ownMaterial->setTexture(0, m_map.get());
    m_ownMaterial->validate();
    // The base was constructed with a null material because members come to life only after it.
    setMaterial(m_ownMaterial.get());
    setPosition(0.0f, 0.0f, 0.0f);
    setSize(static_cast<float>(m_map->getWidth()), static_cast<float>(m_map->getHeight()));
}

AdvSprite::~AdvSprite()
{
    // Out of its scene before its material goes.
    remove();
}

const char* AdvSprite::getObjectType() const
{
    return "AdvSprite";
}

// Moves only the texture coordinates: the sprite keeps its size, so a smaller region is stretched
// over it.
void AdvSprite::setRegion(float left, float top, float right, float bottom)
{
    setTextureCoordinates(left, top, right, bottom);
}
