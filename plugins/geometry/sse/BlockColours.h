#pragma once
// Colour variables evaluated for four vertices at once: the terms of a colour and an alpha
// variable (sources and operations as the reference interpreter reads them) on four-lane
// accumulators, then packed into four colour words. The multi-pass pipeline multiplies by the
// processor's estimate of 1/255 and rounds, the single-pass blocks by the constant and truncate.
// Inline: the stages evaluate block by block, and calls out of line cost about as much as the
// arithmetic.

#include "ColorEvaluation.h"
#include "SSEMath.h"

#include <cstdint>

namespace sse_geometry {

// The colour rows of a block.
struct BlockColours {
    __m128 diffuse[3];
    __m128 alpha;
    __m128 specular[3];
    __m128 fog;
};

// A material's constant colours and fog colour in all four lanes, made once for the blocks of a
// material run.
struct BlockColourConstants {
    BlockColourConstants() = default;
    explicit BlockColourConstants(const geometry_common::MaterialColours& material)
    {
        for (int k = 0; k < 8; ++k) {
            const G_Color& c = material.constants[k];
            constants[k][0] = splat(c.r);
            constants[k][1] = splat(c.g);
            constants[k][2] = splat(c.b);
        }
        fog[0] = splat(material.fog.r);
        fog[1] = splat(material.fog.g);
        fog[2] = splat(material.fog.b);
    }

    __m128 constants[8][3] = {};
    __m128 fog[3] = {};
};

class BlockColourEvaluator {
public:
    // inverse255: what a multiply term scales by.
    BlockColourEvaluator(const BlockColourConstants& material, __m128 inverse255)
        : m_inverse255(inverse255), m_constants(material.constants), m_fog(material.fog)
    {
    }

    void applyColour(int termCount, const uint32_t* terms, const BlockColours& v)
    {
        __m128(&o)[3] = m_colourOperand;
        for (int i = 0; i < termCount; ++i) {
            const uint32_t source = terms[i] & 0x7C;
            switch (source) {
            case 0x04: setAll(o, v.diffuse[0], v.diffuse[1], v.diffuse[2]); break;
            case 0x08: setAll(o, v.specular[0], v.specular[1], v.specular[2]); break;
            case 0x0C: setAll(o, inverted(v.diffuse[0]), inverted(v.diffuse[1]), inverted(v.diffuse[2])); break;
            case 0x10: setAll(o, inverted(v.specular[0]), inverted(v.specular[1]), inverted(v.specular[2])); break;
            case 0x14: case 0x18: case 0x1C: case 0x20: case 0x24: case 0x28: case 0x2C: case 0x30: {
                const __m128(&c)[3] = m_constants[(source - 0x14) >> 2];
                setAll(o, c[0], c[1], c[2]);
                break;
            }
            case 0x34: setAll(o, m_fog[0], m_fog[1], m_fog[2]); break;
            case 0x38: setAll(o, inverted(m_fog[0]), inverted(m_fog[1]), inverted(m_fog[2])); break;
            case 0x3C: setAll(o, v.fog, v.fog, v.fog); break;
            case 0x40: setAll(o, inverted(v.fog), inverted(v.fog), inverted(v.fog)); break;
            case 0x4C: setAll(o, full(), full(), full()); break;
            case 0x50: setAll(o, _mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps()); break;
            default: break;
            }
            for (int c = 0; c < 3; ++c)
                combine(m_colour[c], o[c], terms[i] & 3);
        }
    }

    void applyAlpha(int termCount, const uint32_t* terms, const BlockColours& v)
    {
        for (int i = 0; i < termCount; ++i) {
            switch (terms[i] & 0x7C) {
            case 0x34: case 0x3C: m_alphaOperand = v.fog; break;
            case 0x38: case 0x40: m_alphaOperand = inverted(v.fog); break;
            case 0x44: m_alphaOperand = v.alpha; break;
            case 0x48: m_alphaOperand = inverted(v.alpha); break;
            case 0x4C: m_alphaOperand = full(); break;
            case 0x50: m_alphaOperand = _mm_setzero_ps(); break;
            default: break;
            }
            combine(m_alpha, m_alphaOperand, terms[i] & 3);
        }
    }

    // Each channel rounded to the nearest integer (ties to even), or truncated.
    void words(uint32_t (&out)[4], bool truncate) const
    {
        // A product may pass 255 by the estimate's error: held to the byte.
        __m128 values[4] = {clamp255(m_colour[0]), clamp255(m_colour[1]), clamp255(m_colour[2]), clamp255(m_alpha)};
        // 2^23 + v holds v rounded to the nearest integer (ties to even) in its low mantissa
        // bits, and 2^23 + 256 w (w whole) holds w shifted by 8: or'ed, the pairs alpha and red,
        // green and blue lie in place in the low 16 bits.
        const __m128 magic = splat(8388608.0f);
        if (truncate)
            for (__m128& v : values) {
                // Rounded, less one where that went up: the whole part of a channel in 0..255.
                const __m128 rounded = _mm_sub_ps(_mm_add_ps(v, magic), magic);
                v = _mm_sub_ps(rounded, _mm_and_ps(_mm_cmpgt_ps(rounded, v), splat(1.0f)));
            }
        auto high = [magic](__m128 v) {
            return _mm_add_ps(_mm_mul_ps(_mm_sub_ps(_mm_add_ps(v, magic), magic), splat(256.0f)), magic);
        };
        alignas(16) float alphaRed[4], greenBlue[4];
        _mm_store_ps(alphaRed, _mm_or_ps(high(values[3]), _mm_add_ps(values[0], magic)));
        _mm_store_ps(greenBlue, _mm_or_ps(high(values[1]), _mm_add_ps(values[2], magic)));
        for (int l = 0; l < 4; ++l)
            out[l] = (bitsOf(&alphaRed[l]) & 0xFFFF) << 16 | (bitsOf(&greenBlue[l]) & 0xFFFF);
    }

private:
    static __m128 full() { return _mm_set1_ps(255.0f); }
    static __m128 clamp255(__m128 v) { return clamp(v, _mm_setzero_ps(), full()); }
    static __m128 inverted(__m128 v) { return _mm_sub_ps(full(), v); }
    static void setAll(__m128 (&operand)[3], __m128 r, __m128 g, __m128 b)
    {
        operand[0] = r;
        operand[1] = g;
        operand[2] = b;
    }
    void combine(__m128& accumulator, __m128 operand, uint32_t operation) const
    {
        switch (operation) {
        case 0:
            accumulator = clamp255(operand);
            break;
        case 1:
            accumulator = clamp255(_mm_add_ps(accumulator, operand));
            break;
        case 2:
            accumulator = _mm_mul_ps(_mm_mul_ps(accumulator, clamp255(operand)), m_inverse255);
            break;
        default:
            break;
        }
    }

    __m128 m_colour[3] = {_mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps()};
    __m128 m_alpha = _mm_setzero_ps();
    __m128 m_colourOperand[3] = {_mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps()};
    __m128 m_alphaOperand = _mm_setzero_ps();
    __m128 m_inverse255;
    const __m128 (&m_constants)[8][3];
    const __m128 (&m_fog)[3];
};

}
