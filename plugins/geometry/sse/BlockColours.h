#pragma once
// Colour variables evaluated for four vertices at once: the terms of a colour and an alpha
// variable (sources and operations as the reference interpreter reads them) on four-lane
// accumulators, then packed into four colour words. The multi-pass pipeline multiplies by the
// processor's estimate of 1/255 and rounds, the single-pass blocks by the constant and truncate.
// Inline: the stages evaluate block by block, and calls out of line cost about as much as the
// arithmetic.

#include "ColorEvaluation.h"
#include "DeviceOutput.h"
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

// Colour words are packed from channels on the 0-255 scale: 2^23 + v holds v rounded to the
// nearest integer (ties to even) in its low mantissa bits, and 2^23 + 256 w (w whole) holds w
// shifted by 8: or'ed, the pairs alpha and red, green and blue lie in place in the low 16 bits.
// A channel as the packing takes it: its whole value w and 2^23 + w.
struct PackedChannel {
    __m128 whole;
    __m128 biased;
};

// A channel held to the byte (a product may pass 255 by the estimate's error), then rounded to
// the nearest integer (ties to even) or truncated.
inline PackedChannel packChannel(__m128 v, bool truncate)
{
    const __m128 magic = splat(8388608.0f);
    v = clamp(v, _mm_setzero_ps(), splat(255.0f));
    const __m128 biased = _mm_add_ps(v, magic);
    const __m128 rounded = _mm_sub_ps(biased, magic);
    if (!truncate)
        return {rounded, biased};
    // Less one where rounding went up.
    const __m128 up = _mm_and_ps(_mm_cmpgt_ps(rounded, v), splat(1.0f));
    return {_mm_sub_ps(rounded, up), _mm_sub_ps(biased, up)};
}

// Four colour words from their packed channels.
inline void combineWords(PackedChannel red, PackedChannel green, PackedChannel blue, PackedChannel alpha,
                         uint32_t (&out)[4])
{
    const __m128 magic = splat(8388608.0f), shift = splat(256.0f);
    alignas(16) float alphaRed[4], greenBlue[4];
    _mm_store_ps(alphaRed, _mm_or_ps(_mm_add_ps(_mm_mul_ps(alpha.whole, shift), magic), red.biased));
    _mm_store_ps(greenBlue, _mm_or_ps(_mm_add_ps(_mm_mul_ps(green.whole, shift), magic), blue.biased));
    // The shift drops the exponent bits of the alpha and red pair.
    for (int l = 0; l < 4; ++l)
        out[l] = bitsOf(&alphaRed[l]) << 16 | (bitsOf(&greenBlue[l]) & 0xFFFF);
}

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

    // Whether a variable's words come from its block alone: its first term sets the accumulator
    // and every term names a source (one the switches above take), so neither an accumulator
    // nor an operand is left over from the block before.
    static bool blockIndependent(const P_MaterialInfo::Variable* variable, bool alpha)
    {
        const int count = geometry_common::termCount(variable);
        if (count > 0 && (variable->terms[0] & 3) != 0)
            return false;
        for (int i = 0; i < count; ++i) {
            const uint32_t source = variable->terms[i] & 0x7C;
            const bool named = alpha ? source >= 0x34 && source <= 0x50
                                     : (source >= 0x04 && source <= 0x40) || source == 0x4C || source == 0x50;
            if (!named)
                return false;
        }
        return true;
    }

    // Each channel rounded to the nearest integer (ties to even), or truncated.
    void words(uint32_t (&out)[4], bool truncate) const
    {
        combineWords(packChannel(m_colour[0], truncate), packChannel(m_colour[1], truncate),
                     packChannel(m_colour[2], truncate), packChannel(m_alpha, truncate), out);
    }

    // The accumulators: red, green, blue, alpha.
    void accumulators(__m128 (&out)[4]) const
    {
        for (int c = 0; c < 3; ++c)
            out[c] = m_colour[c];
        out[3] = m_alpha;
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

// A pass's colour words (a colour and an alpha variable) as the single-pass blocks write them,
// truncated, decided once for a material run so that the common variables skip the
// interpreter: one that reads no row of the block is evaluated once; one that sets a row
// source, alone or with a multiply by a constant in either order (the product is the same),
// is taken straight from the rows; any other runs the interpreter. Every path gives the
// interpreter's words. The plan reads the variables it was made from: they outlive the run.
class BlockWordPlan {
public:
    BlockWordPlan() = default;
    // truncate: as the single-pass blocks pack; otherwise rounded, as the multi-pass stage packs.
    BlockWordPlan(const P_MaterialInfo::Variable& colour, const P_MaterialInfo::Variable& alpha,
                  const BlockColourConstants& material, __m128 inverse255, bool truncate = true)
        : m_colourVariable(&colour), m_alphaVariable(&alpha), m_inverse255(inverse255), m_truncate(truncate)
    {
        m_interpreted = !(planChannels(colour, false, material) && planChannels(alpha, true, material));
    }

    // Both variables taken from the rows unscaled and truncated: the words of the shape
    // words<true> assumes.
    bool fromRowsUnscaled() const
    {
        return !m_interpreted && m_colourFromRows && m_alphaFromRows && !m_scaledColour && !m_scaledAlpha &&
               m_truncate;
    }

    // rows: the block's eight colour rows in the order of BlockColours. FROM_ROWS_UNSCALED:
    // the caller knows fromRowsUnscaled() holds, and the flag tests are left out.
    // Inline, and forced: the blocks call it twice for four vertices, and the call and its
    // flag tests cost about as much as a planned variable's packing; the interpreter stays out
    // of line.
    template <bool FROM_ROWS_UNSCALED = false>
    [[gnu::always_inline]] void words(uint32_t (&out)[4], const __m128* rows,
                                      const BlockColourConstants& material) const
    {
        if constexpr (FROM_ROWS_UNSCALED) {
            combineWords(rowChannel(0, rows, false, true), rowChannel(1, rows, false, true),
                         rowChannel(2, rows, false, true), rowChannel(3, rows, false, true), out);
            return;
        }
        if (m_interpreted) {
            interpretWords(out, rows, material);
            return;
        }
        const PackedChannel red = m_colourFromRows ? rowChannel(0, rows, m_scaledColour, m_truncate) : m_constant[0];
        const PackedChannel green =
            m_colourFromRows ? rowChannel(1, rows, m_scaledColour, m_truncate) : m_constant[1];
        const PackedChannel blue = m_colourFromRows ? rowChannel(2, rows, m_scaledColour, m_truncate) : m_constant[2];
        const PackedChannel alpha = m_alphaFromRows ? rowChannel(3, rows, m_scaledAlpha, m_truncate) : m_constant[3];
        combineWords(red, green, blue, alpha, out);
    }

private:
    // A source's block rows per channel and whether it is inverted; false for a source that
    // reads no row.
    static bool rowsOf(uint32_t source, bool alpha, int (&rows)[3], bool& inverted)
    {
        static constexpr int DIFFUSE = 0, ALPHA = 3, SPECULAR = 4, FOG = 7;
        int first = -1;
        int step = 1;
        inverted = false;
        if (alpha) {
            step = 0;
            switch (source) {
            case 0x38: case 0x40: inverted = true; [[fallthrough]];
            case 0x34: case 0x3C: first = FOG; break;
            case 0x48: inverted = true; [[fallthrough]];
            case 0x44: first = ALPHA; break;
            default: break;
            }
        } else {
            switch (source) {
            case 0x0C: inverted = true; [[fallthrough]];
            case 0x04: first = DIFFUSE; break;
            case 0x10: inverted = true; [[fallthrough]];
            case 0x08: first = SPECULAR; break;
            case 0x40: inverted = true; [[fallthrough]];
            case 0x3C: first = FOG; step = 0; break;
            default: break;
            }
        }
        for (int c = 0; c < 3; ++c)
            rows[c] = first + step * c;
        return first >= 0;
    }

    static bool isConstantSource(uint32_t source, bool alpha)
    {
        return source == 0x4C || source == 0x50 || (!alpha && source >= 0x14 && source <= 0x38);
    }

    // offset + row, or offset - row by the sign bit, held to the byte and times the constant
    // where scaled.
    PackedChannel rowChannel(int c, const __m128* rows, bool scaled, bool truncate) const
    {
        __m128 v = _mm_add_ps(m_offset[c], _mm_xor_ps(rows[m_row[c]], m_rowSign[c]));
        if (scaled)
            v = _mm_mul_ps(_mm_mul_ps(clamp(v, _mm_setzero_ps(), splat(255.0f)), m_scale[c]), m_inverse255);
        return packChannel(v, truncate);
    }

    [[gnu::noinline]] void interpretWords(uint32_t (&out)[4], const __m128* rows,
                                          const BlockColourConstants& material) const
    {
        BlockColourEvaluator evaluator(material, m_inverse255);
        const BlockColours v{{rows[0], rows[1], rows[2]}, rows[3], {rows[4], rows[5], rows[6]}, rows[7]};
        evaluator.applyColour(geometry_common::termCount(m_colourVariable), m_colourVariable->terms, v);
        evaluator.applyAlpha(geometry_common::termCount(m_alphaVariable), m_alphaVariable->terms, v);
        evaluator.words(out, m_truncate);
    }

    // The accumulators after the interpreter ran `count` terms on rows of 0.
    void interpret(__m128 (&out)[4], int count, const uint32_t* terms, bool alpha,
                   const BlockColourConstants& material) const
    {
        BlockColourEvaluator evaluator(material, m_inverse255);
        const BlockColours zero{};
        if (alpha)
            evaluator.applyAlpha(count, terms, zero);
        else
            evaluator.applyColour(count, terms, zero);
        evaluator.accumulators(out);
    }

    // Plans the variable's channels; false when it takes the interpreter.
    bool planChannels(const P_MaterialInfo::Variable& variable, bool alpha, const BlockColourConstants& material)
    {
        const int count = geometry_common::termCount(&variable);
        const uint32_t* terms = variable.terms;
        const int first = alpha ? 3 : 0, end = alpha ? 4 : 3;
        int rows[3];
        bool inverted = false;
        int readsRows = 0;
        for (int i = 0; i < count; ++i)
            readsRows += rowsOf(terms[i] & 0x7C, alpha, rows, inverted);
        __m128 values[4];
        (alpha ? m_alphaFromRows : m_colourFromRows) = readsRows > 0;
        if (readsRows == 0) {
            interpret(values, count, terms, alpha, material);
            for (int c = first; c < end; ++c)
                m_constant[c] = packChannel(values[c], m_truncate);
            return true;
        }
        if (readsRows != 1 || count > 2 || (terms[0] & 3) != 0)
            return false;
        // The row source set, or set and multiplied by a constant.
        const uint32_t* rowTerm = terms;
        if (count == 2) {
            if ((terms[1] & 3) != 2)
                return false;
            const bool rowFirst = rowsOf(terms[0] & 0x7C, alpha, rows, inverted);
            rowTerm = rowFirst ? &terms[0] : &terms[1];
            const uint32_t constantTerm = (rowFirst ? terms[1] : terms[0]) & 0x7C;
            if (!isConstantSource(constantTerm, alpha))
                return false;
            // What the multiply scales by: the constant held to the byte, as a lone set leaves it.
            interpret(values, 1, &constantTerm, alpha, material);
            for (int c = first; c < end; ++c)
                m_scale[c] = values[c];
        }
        rowsOf(*rowTerm & 0x7C, alpha, rows, inverted);
        for (int c = first; c < end; ++c) {
            m_row[c] = rows[c - first];
            m_offset[c] = inverted ? splat(255.0f) : _mm_setzero_ps();
            m_rowSign[c] = inverted ? splat(-0.0f) : _mm_setzero_ps();
        }
        (alpha ? m_scaledAlpha : m_scaledColour) = count == 2;
        return true;
    }

    const P_MaterialInfo::Variable* m_colourVariable = nullptr;
    const P_MaterialInfo::Variable* m_alphaVariable = nullptr;
    __m128 m_inverse255 = _mm_setzero_ps();
    bool m_truncate = true;
    bool m_interpreted = true;
    bool m_colourFromRows = false;
    bool m_alphaFromRows = false;
    bool m_scaledColour = false;
    bool m_scaledAlpha = false;
    // Per channel (red, green, blue, alpha), from rows: offset + row ^ sign, then times the
    // scale and 1/255 where scaled; else the constant, packed.
    int m_row[4] = {};
    __m128 m_offset[4] = {};
    __m128 m_rowSign[4] = {};
    __m128 m_scale[4] = {};
    PackedChannel m_constant[4] = {};
};

}
