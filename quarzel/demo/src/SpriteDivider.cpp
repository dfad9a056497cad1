/*
 * Shows a large picture as a grid of square sprites, each with its own map and material. The
 * constructor cuts the picture, and the alpha picture if there is one, into blocks and adds a
 * sprite for each block to this object. The sprites and materials are given plain pointers to what
 * they use, so this object owns all three lists and frees them in the order sprites, materials,
 * maps.
 */
#include "quarzel_demo/SpriteDivider.h"

#include "px_core/G_Image.h"
#include "qe_core/P_Map.h"
#include "qe_core/P_Material.h"
#include "qe_core/P_Sprite.h"
#include "yr_core/R_Allocation.h"

#include <algorithm>
#include <cstring>

namespace {

// Half a texel inside the tile's edges, so that filtering does not reach the next tile's
// texels through the wrap.
constexpr float kEdgeInset = 0.0022f;

// Copies row by row without a bounds check: the caller must make sure that a whole tile fits at
// left, top.
void copyBlock(const G_Image& from, unsigned left, unsigned top, G_Image& to)
{
    for (unsigned y = 0; y < SpriteDivider::kTile; ++y)
        std::memcpy(&to.pixel(0, y), &from.pixel(left, top + y), SpriteDivider::kTile * sizeof(G_Color));
}

}  // namespace

// The rowLimit counts pixel rows, not tiles, and -1 takes the full height. The blending value is
// used only without an alpha file.
SpriteDivider::SpriteDivider(const char* pictureFile, const char* alphaFile, uint32_t blending, int rowLimit)
{
    G_Image block(kTile, kTile), alphaBlock(kTile, kTile);
    const G_Image picture(pictureFile);
    G_Image alpha;
    if (alphaFile)
        alpha.load(alphaFile);
    m_pictureWidth = picture.getWidth();
    m_pictureHeight = rowLimit == -1 ? picture.getHeight() : std::min<unsigned>(picture.getHeight(), rowLimit);
    // The division drops a partial tile: a picture two and a half tiles wide gives 2 columns, and
    // its right edge is not shown.
    m_tilesX = m_pictureWidth / kTile;
    m_tilesY = m_pictureHeight / kTile;
    if (alphaFile) {
        // Tiles need their alpha block too.
        m_tilesX = std::min(m_tilesX, alpha.getWidth() / kTile);
        m_tilesY = std::min(m_tilesY, alpha.getHeight() / kTile);
    }
    // Tiles are appended row by row, so the one at column, row has index row * m_tilesX + column
    // in each list.
    for (unsigned row = 0; row < m_tilesY; ++row) {
        for (unsigned column = 0; column < m_tilesX; ++column) {
            copyBlock(picture, column * kTile, row * kTile, block);
            if (alphaFile)
                copyBlock(alpha, column * kTile, row * kTile, alphaBlock);
            auto map = std::unique_ptr<P_Map>(newOrThrow<P_Map>(&block, alphaFile ? &alphaBlock : nullptr));
            map->setAlphaChannel(alphaFile != nullptr);
            map->validate();
            auto material = std::unique_ptr<P_Material>(newOrThrow<P_Material>());
            material->init(1, 1, 0);
            if (alphaFile)
                material->addTextureLayer(0, 0, P_Material::BLEND_TEXTURE_ALPHA, P_Material::FILTER_BILINEAR,
                                          P_Map::BITS_16_ALPHA, 0);
            else
                material->addTextureLayer(0, 0, blending, P_Material::FILTER_DEFAULT, P_Map::BITS_16_ALPHA, 0);
            material->setTexture(0, map.get());
            material->validate();
            auto sprite = std::unique_ptr<P_Sprite>(newOrThrow<P_Sprite>(nullptr, 0.0f, 0.0f, P_Sprite::REFERENCE_TOP_LEFT));
            sprite->setMaterial(material.get());
            sprite->setSize(static_cast<float>(kTile), static_cast<float>(kTile));
            sprite->setPosition(static_cast<float>(column * kTile), static_cast<float>(row * kTile), 0.0f);
            sprite->setTextureCoordinates(kEdgeInset, kEdgeInset, 1.0f - kEdgeInset, 1.0f - kEdgeInset);
            sprite->addTo(this);
            // Moving the owners leaves the objects where they are, so the pointers set above stay
            // valid.
            m_maps.push_back(std::move(map));
            m_materials.push_back(std::move(material));
            m_sprites.push_back(std::move(sprite));
        }
    }
}

SpriteDivider::~SpriteDivider()
{
    // The tiles out of the divider before their materials and maps go.
    m_sprites.clear();
    m_materials.clear();
    m_maps.clear();
    remove();
}

// Places each tile from its grid cell, not from its last position, so repeated calls do not add
// up. With x 10 and y 20, the tile at column 2, row 1 goes to 2 * kTile + 10, kTile + 20.
void SpriteDivider::setPosition(float x, float y)
{
    for (unsigned row = 0; row < m_tilesY; ++row)
        for (unsigned column = 0; column < m_tilesX; ++column)
            tile(column, row).setPosition(static_cast<float>(column * kTile) + x,
                                                        static_cast<float>(row * kTile) + y, 0.0f);
}
