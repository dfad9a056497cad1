/*
 * Turns a square picture of 16 x 16 glyph cells into a font. Both constructors load the map and
 * then measure it, which finds each glyph's width and prepares the material used for drawing text.
 */
#include "qe_core/P_Font.h"

#include "yr_core/R_Exception.h"

P_Font::P_Font(const char* pictureFile, const char* alphaFile) : m_map(pictureFile, alphaFile)
{
    measure();
}

P_Font::P_Font(const G_Image& picture, const G_Image& alpha) : m_map(&picture, &alpha)
{
    measure();
}

P_Font::~P_Font() = default;

void P_Font::measure()
{
    const unsigned side = m_map.getWidth();
    if (side == 0 || side != m_map.getHeight() || side % GRID != 0) {
        R_raise("A font picture must be a square of 16 x 16 cells, not %u x %u pixels", m_map.getWidth(),
                m_map.getHeight());
    }
    m_cellSize = static_cast<int>(side / GRID);
    const G_Image& image = m_map.getImage();
    // Cells run row by row: in a 256 pixel picture with 16 pixel cells, character 65 is in column
    // 1 of row 4, at 16, 64.
    for (int c = 0; c < GRID * GRID; ++c) {
        const unsigned left = static_cast<unsigned>((c % GRID) * m_cellSize);
        const unsigned top = static_cast<unsigned>((c / GRID) * m_cellSize);
        int advance = 0;
        // Searches from the right for the first column with a visible pixel. If that is column 9,
        // the advance is 10.
        for (int x = m_cellSize - 1; x >= 0 && advance == 0; --x)
            for (int y = 0; y < m_cellSize; ++y)
                if (image.pixel(left + static_cast<unsigned>(x), top + static_cast<unsigned>(y)).a != 0) {
                    advance = x + 1;
                    break;
                }
        // A cell with no visible pixel, such as a blank, still moves on by a quarter cell.
        m_advance[c] = advance ? advance : m_cellSize / 4;
    }
    // Glyphs are cut out by their alpha and tinted by the text colour.
    m_material.init(1, 1, 0);
    m_material.addTextureLayer(0, 0, P_Material::BLEND_TEXTURE_ALPHA, P_Material::FILTER_POINT, P_Map::BITS_16_ALPHA, 1);
    m_material.addShadingLayer(P_Material::SHADING_DIFFUSE_MULTIPLY, 1);
    m_material.setTexture(0, &m_map);
}
