#pragma once
// Colour variables of material validation turned into device colour words. A variable is a list
// of terms, each a source (term & 0x7C) and an operation (term & 3: set, add, multiply, none);
// the colour accumulator has red, green and blue, the alpha accumulator one channel. A source
// that a table lacks leaves the operand at the value the previous term gave it.

#include "ScalarMath.h"
#include "VertexColours.h"

#include "px_core/G_Color.h"
#include "px_core/G_FColor.h"

#include <cstdint>

namespace scalar_geometry {

// What a material contributes to its variables: eight constant colours and the fog colour.
struct MaterialColours {
    G_Color constants[8];
    G_FColor fog;
};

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

}
