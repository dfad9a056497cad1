/*
 * Evaluates a material's colour and alpha variables for four vertices at once, one SSE lane per
 * vertex. The constructor spreads the material's constants and fog colour over the lanes,
 * applyColour and applyAlpha run a list of terms into accumulators, and words packs these into
 * four colour words. Accumulators and operands are members and are not reset between calls, so
 * what a block leaves behind is visible to the next one evaluated with the same object.
 */
#include "BlockColours.h"

namespace sse_geometry {

namespace {
const __m128 zero = _mm_setzero_ps();
const __m128 full = _mm_set1_ps(255.0f);

__m128 clamp255(__m128 v)
{
    return clamp(v, zero, full);
}

// Operation 0 sets, 1 adds, 2 multiplies and 3 leaves the accumulator as it is. An add clamps the
// sum and not the operand: 200 + 100 gives 255, while an operand of -45 lowers 200 to 155. A
// multiply clamps the operand first: 128 by 64 gives about 32.1.
void combine(__m128& accumulator, __m128 operand, uint32_t operation, __m128 inverse255)
{
    switch (operation) {
    case 0:
        accumulator = clamp255(operand);
        break;
    case 1:
        accumulator = clamp255(_mm_add_ps(accumulator, operand));
        break;
    case 2:
        accumulator = _mm_mul_ps(_mm_mul_ps(accumulator, clamp255(operand)), inverse255);
        break;
    default:
        break;
    }
}

void setAll(__m128 (&operand)[3], __m128 r, __m128 g, __m128 b)
{
    operand[0] = r;
    operand[1] = g;
    operand[2] = b;
}

// An input above 255 gives a negative result: 300 becomes -45.
__m128 inverted(__m128 v)
{
    return _mm_sub_ps(full, v);
}
}

BlockColourEvaluator::BlockColourEvaluator(const geometry_common::MaterialColours& material, __m128 inverse255)
    : m_colour{zero, zero, zero}, m_alpha(zero), m_colourOperand{zero, zero, zero}, m_alphaOperand(zero),
      m_inverse255(inverse255)
{
    for (int k = 0; k < 8; ++k) {
        const G_Color& c = material.constants[k];
        setAll(m_constants[k], splat(c.r), splat(c.g), splat(c.b));
    }
    setAll(m_fog, splat(material.fog.r), splat(material.fog.g), splat(material.fog.b));
}

void BlockColourEvaluator::applyColour(int termCount, const uint32_t* terms, const BlockColours& v)
{
    __m128(&o)[3] = m_colourOperand;
    for (int i = 0; i < termCount; ++i) {
        // Bits 2 to 6 of a term name the source and the low two bits the operation: 0x16 is source
        // 0x14, the first constant, with operation 2, multiply.
        const uint32_t source = terms[i] & 0x7C;
        switch (source) {
        case 0x04: setAll(o, v.diffuse[0], v.diffuse[1], v.diffuse[2]); break;
        case 0x08: setAll(o, v.specular[0], v.specular[1], v.specular[2]); break;
        case 0x0C: setAll(o, inverted(v.diffuse[0]), inverted(v.diffuse[1]), inverted(v.diffuse[2])); break;
        case 0x10: setAll(o, inverted(v.specular[0]), inverted(v.specular[1]), inverted(v.specular[2])); break;
        case 0x14: case 0x18: case 0x1C: case 0x20: case 0x24: case 0x28: case 0x2C: case 0x30: {
            // Sources lie 4 apart, so 0x1C gives index 2 and 0x30 the last, 7.
            const __m128(&c)[3] = m_constants[(source - 0x14) >> 2];
            setAll(o, c[0], c[1], c[2]);
            break;
        }
        case 0x34: setAll(o, m_fog[0], m_fog[1], m_fog[2]); break;
        case 0x38: setAll(o, inverted(m_fog[0]), inverted(m_fog[1]), inverted(m_fog[2])); break;
        case 0x3C: setAll(o, v.fog, v.fog, v.fog); break;
        case 0x40: setAll(o, inverted(v.fog), inverted(v.fog), inverted(v.fog)); break;
        case 0x4C: setAll(o, full, full, full); break;
        case 0x50: setAll(o, zero, zero, zero); break;
        // An unlisted source, 0x44 for one, keeps the operand of the term before, and the
        // operation still runs with it.
        default: break;
        }
        for (int c = 0; c < 3; ++c)
            combine(m_colour[c], o[c], terms[i] & 3, m_inverse255);
    }
}

void BlockColourEvaluator::applyAlpha(int termCount, const uint32_t* terms, const BlockColours& v)
{
    for (int i = 0; i < termCount; ++i) {
        switch (terms[i] & 0x7C) {
        // Both codes read the vertex fog here, whereas for a colour 0x34 is the material's fog
        // colour.
        case 0x34: case 0x3C: m_alphaOperand = v.fog; break;
        case 0x38: case 0x40: m_alphaOperand = inverted(v.fog); break;
        case 0x44: m_alphaOperand = v.alpha; break;
        case 0x48: m_alphaOperand = inverted(v.alpha); break;
        case 0x4C: m_alphaOperand = full; break;
        case 0x50: m_alphaOperand = zero; break;
        default: break;
        }
        combine(m_alpha, m_alphaOperand, terms[i] & 3, m_inverse255);
    }
}

void BlockColourEvaluator::words(uint32_t (&out)[4], bool truncate) const
{
    // A product may pass 255 by the estimate's error: held to the byte.
    int32_t channel[4][4];
    const __m128 values[4] = {m_colour[0], m_colour[1], m_colour[2], m_alpha};
    for (int c = 0; c < 4; ++c) {
        // The clamp works on a copy, so the accumulators keep their values.
        const __m128 v = clamp255(values[c]);
        // For 127.6, truncating gives 127 and rounding 128.
        if (truncate)
            truncateLanes(v, channel[c]);
        else
            roundLanes(v, channel[c]);
    }
    packWords(channel[0], channel[1], channel[2], channel[3], out);
}

}
