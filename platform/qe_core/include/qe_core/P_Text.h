#pragma once
// A line of text in a bitmap font, placed in the 640 x 480 screen like a sprite: its position
// names the reference point of the line's box (the sum of the advances wide, one cell high).
// One font pixel covers glyph-scale units of the 640 x 480 screen.

#include "qe_core/P_Sprite.h"
#include "px_core/G_Color.h"

#include <string>
#include <string_view>
#include <vector>

class P_Font;

class P_Text : public P_Sprite {
public:
    P_Text(P_Font* font, int referencePoint = REFERENCE_TOP_LEFT);
    P_Text(const P_Text& other);
    ~P_Text() override;

    const char* getObjectType() const override;
    P_Text* duplicate() const override;

    // Sets the string, printf-style.
    void printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void setString(std::string_view text) { m_string.assign(text); }
    const std::string& getString() const { return m_string; }
    void setColor(const G_Color& colour) { m_color = colour; }
    const G_Color& getColor() const { return m_color; }
    void setGlyphScale(float x, float y);
    float getGlyphScaleX() const { return m_scaleX; }
    float getGlyphScaleY() const { return m_scaleY; }
    P_Font* getFont() const { return m_font; }

    // The size of a string's box in 640 x 480 units (width, height).
    M_Vector2Template<float> getViewportSize(const char* string) const;
    // One rectangle per character of the present string, in the pixels of a display mode.
    std::vector<P_ScreenQuad> getGlyphQuads(unsigned modeWidth, unsigned modeHeight) const;

private:
    P_Font* m_font;
    std::string m_string;
    G_Color m_color{255, 255, 255, 255};
    float m_scaleX = 1.0f;
    float m_scaleY = 1.0f;
};
