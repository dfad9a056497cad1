#pragma once
// A bitmap font: a picture of 16 x 16 square cells (character code c in column c % 16, row
// c / 16) with an alpha picture. A glyph's ink starts at column 1 of its cell and its advance is
// its rightmost column with any alpha, plus one (column 0 of the next cell is the gap); a cell
// without ink advances a quarter of the cell width. Glyphs are drawn through the font's
// material, which tints them by the vertex colour.

#include "qe_core/P_Map.h"
#include "qe_core/P_Material.h"

class P_Font {
public:
    static constexpr int GRID = 16;

    // From the colour picture file and the alpha picture file. Unreadable files throw the
    // pictures' exceptions; a picture that is not square or whose side is not a multiple of
    // 16 throws R_Exception.
    P_Font(const char* pictureFile, const char* alphaFile);
    // From pictures in memory, with the same rules.
    P_Font(const G_Image& picture, const G_Image& alpha);
    P_Font(const P_Font&) = delete;
    P_Font& operator=(const P_Font&) = delete;
    ~P_Font();

    int getCellSize() const { return m_cellSize; }
    // In font pixels.
    int getAdvance(unsigned char c) const { return m_advance[c]; }
    P_Map& getMap() { return m_map; }
    P_Material& getMaterial() { return m_material; }

private:
    void measure();

    P_Map m_map;
    P_Material m_material;
    int m_cellSize = 0;
    int m_advance[GRID * GRID] = {};
};
