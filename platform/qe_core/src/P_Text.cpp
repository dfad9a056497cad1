/*
 * Formats a string and lays it out as one textured quad per character. The font supplies the
 * advances, the cell size and the material, while the sprite base supplies position and reference
 * point. getGlyphQuads measures the whole string first, because the reference point applies to the
 * complete line, then moves a pen rightwards from the resulting left edge.
 */
#include "qe_core/P_Text.h"

#include "qe_core/P_Camera.h"
#include "qe_core/P_Font.h"

#include <cstdarg>
#include <cstdio>

// Without a font the material is null, and measuring and layout later return empty results.
P_Text::P_Text(P_Font* font, int referencePoint) : P_Sprite(font ? &font->getMaterial() : nullptr, 0, 0, referencePoint), m_font(font)
{
}

P_Text::P_Text(const P_Text& other) = default;

P_Text::~P_Text() = default;

const char* P_Text::getObjectType() const
{
    return "P_Text";
}

P_Text* P_Text::duplicate() const
{
    return new P_Text(*this);
}

void P_Text::printf(const char* format, ...)
{
    // A counter's text changes every frame: one formatting pass into the stack when it fits.
    char line[256];
    va_list args;
    va_start(args, format);
    va_list again;
    // The first vsnprintf uses up args, so a second pass needs its own copy.
    va_copy(again, args);
    const int length = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (length < 0) {
        m_string.clear();
    } else if (static_cast<size_t>(length) < sizeof line) {
        // vsnprintf returns the length without the terminator: 255 characters still fit, 256 take
        // the second pass.
        m_string.assign(line, static_cast<size_t>(length));
    } else {
        std::string text(static_cast<size_t>(length), '\0');
        std::vsnprintf(text.data(), text.size() + 1, format, again);
        // m_string is replaced only after formatting, so an argument may point into the old text.
        m_string = std::move(text);
    }
    va_end(again);
}

void P_Text::setGlyphScale(float x, float y)
{
    m_scaleX = x;
    m_scaleY = y;
}

M_Vector2Template<float> P_Text::getViewportSize(const char* string) const
{
    if (!m_font || !string)
        return {0.0f, 0.0f};
    int width = 0;
    // The cast keeps characters above 127 from becoming negative indices. The height is always one
    // cell, as line breaks get no special treatment.
    for (const char* p = string; *p; ++p)
        width += m_font->getAdvance(static_cast<unsigned char>(*p));
    return {static_cast<float>(width) * m_scaleX, static_cast<float>(m_font->getCellSize()) * m_scaleY};
}

std::vector<P_ScreenQuad> P_Text::getGlyphQuads(unsigned modeWidth, unsigned modeHeight) const
{
    std::vector<P_ScreenQuad> quads;
    if (!m_font)
        return quads;
    const M_Vector2Template<float> size = getViewportSize(m_string.c_str());
    float left, top;
    placeRectangle(getReferencePoint(), getPosition().x, getPosition().y, size.x, size.y, left, top);
    const float sx = static_cast<float>(modeWidth) / P_Camera::SCREEN_WIDTH;
    const float sy = static_cast<float>(modeHeight) / P_Camera::SCREEN_HEIGHT;
    const float cell = static_cast<float>(m_font->getCellSize());
    const float side = cell * P_Font::GRID;
    quads.reserve(m_string.size());
    for (unsigned char c : m_string) {
        const float advance = static_cast<float>(m_font->getAdvance(c));
        // The character code picks the cell, column by remainder and row by quotient: with a GRID
        // of 16, code 65 is column 1, row 4, so u0 = 1/16 and v0 = 4/16. The quad and its u range
        // span just the advance, not the whole cell.
        const float u0 = static_cast<float>(c % P_Font::GRID) * cell / side;
        const float v0 = static_cast<float>(c / P_Font::GRID) * cell / side;
        quads.push_back(P_ScreenQuad::region(left * sx, top * sy, (left + advance * m_scaleX) * sx,
                                             (top + cell * m_scaleY) * sy, u0, v0, u0 + advance / side, v0 + cell / side));
        left += advance * m_scaleX;
    }
    return quads;
}
