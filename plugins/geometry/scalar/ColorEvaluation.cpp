/*
 * Runs lists of colour terms as a small accumulator machine: each term first loads an operand from
 * the vertex or the material, then combines it into the accumulator. Colour and alpha keep
 * separate accumulators and operands, so their lists can run in either order before word() packs
 * both. This state outlives a call, so a further list continues from the last result, and reset()
 * is needed before an unrelated colour.
 */
#include "ColorEvaluation.h"

#include "qe_core/P_DeviceVertex.h"

namespace scalar_geometry {

namespace {
constexpr float inverse255 = 0.003921569f;

float clamp255(float v)
{
    if (v > 255.0f)
        return 255.0f;
    if (!(v >= 0.0f))  // not-a-number too, so every word is defined
        return 0.0f;
    return v;
}

// Set and add clamp their result; multiply clamps the operand instead, which keeps the product in
// range because the accumulator already is. Adding 100 to 200 gives 255, and multiplying 128 by
// 127.5 gives 64. Operation 3 changes nothing, though its term has still loaded the operand.
void combine(float& accumulator, float operand, uint32_t operation)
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

void setAll(float (&operand)[3], float r, float g, float b)
{
    operand[0] = r;
    operand[1] = g;
    operand[2] = b;
}

// Sets the operand for a colour source; other codes leave it as it was.
void colourSource(float (&operand)[3], uint32_t source, const VertexColours& v, const MaterialColours& m)
{
    switch (source) {
    case 0x04: setAll(operand, v.diffuse.x, v.diffuse.y, v.diffuse.z); break;
    case 0x08: setAll(operand, v.specular.x, v.specular.y, v.specular.z); break;
    case 0x0C: setAll(operand, 255.0f - v.diffuse.x, 255.0f - v.diffuse.y, 255.0f - v.diffuse.z); break;
    case 0x10: setAll(operand, 255.0f - v.specular.x, 255.0f - v.specular.y, 255.0f - v.specular.z); break;
    case 0x14: case 0x18: case 0x1C: case 0x20: case 0x24: case 0x28: case 0x2C: case 0x30: {
        // Sources step by 4, so 0x14 picks constant 0, 0x1C constant 2 and 0x30 constant 7.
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

// The codes differ in meaning from the colour table: 0x34 is the vertex's fog here but the
// material's fog colour there, and 0x44 and 0x48 exist only here.
void alphaSource(float& operand, uint32_t source, const VertexColours& v)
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

void ColorEvaluator::reset()
{
    *this = ColorEvaluator();
}

void ColorEvaluator::applyColour(int termCount, const uint32_t* terms, const VertexColours& v, const MaterialColours& m)
{
    for (int i = 0; i < termCount; ++i) {
        // Term 0x1D, for example, splits into source 0x1C and operation 1: add constant 2. The
        // operand is a member so that a term with an unlisted source can reuse the previous one,
        // unclamped.
        colourSource(m_colourOperand, terms[i] & 0x7C, v, m);
        for (int c = 0; c < 3; ++c)
            combine(m_colour[c], m_colourOperand[c], terms[i] & 3);
    }
}

void ColorEvaluator::applyAlpha(int termCount, const uint32_t* terms, const VertexColours& v)
{
    for (int i = 0; i < termCount; ++i) {
        alphaSource(m_alphaOperand, terms[i] & 0x7C, v);
        combine(m_alpha, m_alphaOperand, terms[i] & 3);
    }
}

uint32_t ColorEvaluator::word() const
{
    return P_DeviceVertex::colorWord(m_colour[0], m_colour[1], m_colour[2], m_alpha);
}

}
