#pragma once
// A picture too large for one texture, shown as 256 x 256 tile sprites inside one object:
// whole tiles only, so the columns and rows past the last whole tile are not shown.

#include "qe_core/P_VirtualObject.h"

#include <memory>
#include <vector>

class P_Map;
class P_Material;
class P_Sprite;

class SpriteDivider : public P_VirtualObject {
public:
    static constexpr unsigned kTile = 256;

    // alphaFile none: an opaque picture drawn with `blending`. rowLimit -1: every row.
    SpriteDivider(const char* pictureFile, const char* alphaFile, uint32_t blending, int rowLimit);
    ~SpriteDivider() override;
    SpriteDivider(const SpriteDivider&) = delete;
    SpriteDivider& operator=(const SpriteDivider&) = delete;

    const char* getObjectType() const override { return "P_VirtualObject"; }

    using P_VirtualObject::setPosition;
    // The upper left corner of the picture, in 640 x 480 units.
    void setPosition(float x, float y);

    unsigned getTilesX() const { return m_tilesX; }
    unsigned getTilesY() const { return m_tilesY; }
    // The picture's width and height as used: the row limit applied.
    unsigned getPictureWidth() const { return m_pictureWidth; }
    unsigned getPictureHeight() const { return m_pictureHeight; }
    P_Sprite& tile(unsigned column, unsigned row) const { return *m_sprites[row * m_tilesX + column]; }

private:
    unsigned m_tilesX = 0, m_tilesY = 0;
    std::vector<std::unique_ptr<P_Map>> m_maps;
    std::vector<std::unique_ptr<P_Material>> m_materials;
    std::vector<std::unique_ptr<P_Sprite>> m_sprites;
    unsigned m_pictureWidth = 0, m_pictureHeight = 0;
};
