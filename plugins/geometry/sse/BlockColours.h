#pragma once
// Colour variables evaluated for four vertices at once: the terms of a colour and an alpha
// variable (sources and operations as the reference interpreter reads them) on four-lane
// accumulators, then packed into four colour words. The multi-pass pipeline multiplies by the
// processor's estimate of 1/255 and rounds, the single-pass blocks by the constant and truncate.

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

class BlockColourEvaluator {
public:
    // inverse255: what a multiply term scales by.
    BlockColourEvaluator(const geometry_common::MaterialColours& material, __m128 inverse255);

    void applyColour(int termCount, const uint32_t* terms, const BlockColours& v);
    void applyAlpha(int termCount, const uint32_t* terms, const BlockColours& v);
    // Each channel rounded to the nearest integer (ties to even), or truncated.
    void words(uint32_t (&out)[4], bool truncate) const;

private:
    __m128 m_colour[3];
    __m128 m_alpha;
    __m128 m_colourOperand[3];
    __m128 m_alphaOperand;
    __m128 m_inverse255;
    __m128 m_constants[8][3];
    __m128 m_fog[3];
};

}
