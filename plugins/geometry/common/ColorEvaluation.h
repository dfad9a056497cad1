#pragma once
// Colour variables of material validation turned into device colour words. A variable is a list
// of terms, each a source (term & 0x7C) and an operation (term & 3: set, add, multiply, none);
// the colour accumulator has red, green and blue, the alpha accumulator one channel. A source
// that a table lacks leaves the operand at the value the previous term gave it.

#include "ReferenceMath.h"
#include "VertexColours.h"

#include "qe_core/P_DeviceVertex.h"

#include "px_core/G_Color.h"
#include "px_core/G_FColor.h"

#include <cstdint>

namespace geometry_common {

// What a material contributes to its variables: eight constant colours and the fog colour.
struct MaterialColours {
    G_Color constants[8];
    G_FColor fog;
};

// The steps of a term. Inline, like the evaluator's methods: the stages evaluate per vertex, and
// calls out of line cost more than the arithmetic (about a fifth of the conversion stage).
namespace colour_terms {
inline constexpr float inverse255 = 0.003921569f;

inline float clamp255(float v)
{
    if (v > 255.0f)
        return 255.0f;
    if (!(v >= 0.0f))  // not-a-number too, so every word is defined
        return 0.0f;
    return v;
}

inline void combine(float& accumulator, float operand, uint32_t operation)
{
    switch (operation) {
    case 0:
        accumulator = clamp255(operand);
        break;
    case 1:
        accumulator = clamp255(accumulator + operand);
        break;
    case 2:
        accumulator = accumulator * clamp255(operand) * inverse255;
        break;
    default:
        break;
    }
}

inline void setAll(float (&operand)[3], float r, float g, float b)
{
    operand[0] = r;
    operand[1] = g;
    operand[2] = b;
}

// Sets the operand for a colour source; other codes leave it as it was.
inline void colourSource(float (&operand)[3], uint32_t source, const VertexColours& v, const MaterialColours& m)
{
    switch (source) {
    case 0x04: setAll(operand, v.diffuse.x, v.diffuse.y, v.diffuse.z); break;
    case 0x08: setAll(operand, v.specular.x, v.specular.y, v.specular.z); break;
    case 0x0C: setAll(operand, 255.0f - v.diffuse.x, 255.0f - v.diffuse.y, 255.0f - v.diffuse.z); break;
    case 0x10: setAll(operand, 255.0f - v.specular.x, 255.0f - v.specular.y, 255.0f - v.specular.z); break;
    case 0x14: case 0x18: case 0x1C: case 0x20: case 0x24: case 0x28: case 0x2C: case 0x30: {
        const G_Color& c = m.constants[(source - 0x14) >> 2];
        setAll(operand, c.r, c.g, c.b);
        break;
    }
    case 0x34: setAll(operand, m.fog.r, m.fog.g, m.fog.b); break;
    case 0x38: setAll(operand, 255.0f - m.fog.r, 255.0f - m.fog.g, 255.0f - m.fog.b); break;
    case 0x3C: setAll(operand, v.fog, v.fog, v.fog); break;
    case 0x40: setAll(operand, 255.0f - v.fog, 255.0f - v.fog, 255.0f - v.fog); break;
    case 0x4C: setAll(operand, 255.0f, 255.0f, 255.0f); break;
    case 0x50: setAll(operand, 0.0f, 0.0f, 0.0f); break;
    default: break;
    }
}

inline void alphaSource(float& operand, uint32_t source, const VertexColours& v)
{
    switch (source) {
    case 0x34: case 0x3C: operand = v.fog; break;
    case 0x38: case 0x40: operand = 255.0f - v.fog; break;
    case 0x44: operand = v.alpha; break;
    case 0x48: operand = 255.0f - v.alpha; break;
    case 0x4C: operand = 255.0f; break;
    case 0x50: operand = 0.0f; break;
    default: break;
    }
}
}

class ColorEvaluator {
public:
    // Accumulators and remembered operands to 0.
    void reset();
    void applyColour(int termCount, const uint32_t* terms, const VertexColours& v, const MaterialColours& m);
    void applyAlpha(int termCount, const uint32_t* terms, const VertexColours& v);
    // The accumulators as a device colour word (P_DeviceVertex::colorWord).
    uint32_t word() const;

private:
    float m_colour[3] = {0.0f, 0.0f, 0.0f};
    float m_alpha = 0.0f;
    float m_colourOperand[3] = {0.0f, 0.0f, 0.0f};
    float m_alphaOperand = 0.0f;
};

inline void ColorEvaluator::reset()
{
    *this = ColorEvaluator();
}

inline void ColorEvaluator::applyColour(int termCount, const uint32_t* terms, const VertexColours& v, const MaterialColours& m)
{
    for (int i = 0; i < termCount; ++i) {
        colour_terms::colourSource(m_colourOperand, terms[i] & 0x7C, v, m);
        for (int c = 0; c < 3; ++c)
            colour_terms::combine(m_colour[c], m_colourOperand[c], terms[i] & 3);
    }
}

inline void ColorEvaluator::applyAlpha(int termCount, const uint32_t* terms, const VertexColours& v)
{
    for (int i = 0; i < termCount; ++i) {
        colour_terms::alphaSource(m_alphaOperand, terms[i] & 0x7C, v);
        colour_terms::combine(m_alpha, m_alphaOperand, terms[i] & 3);
    }
}

inline uint32_t ColorEvaluator::word() const
{
    return P_DeviceVertex::colorWord(m_colour[0], m_colour[1], m_colour[2], m_alpha);
}

}
