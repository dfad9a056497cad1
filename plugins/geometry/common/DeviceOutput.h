#pragma once
// Writing device vertices, shared by both pipelines: the screen mapping from the driver's
// per-object values and the initialised rendering driver's display size, and the fields of one
// pass's device vertex (P_DeviceVertex).

#include "ColorEvaluation.h"
#include "ScreenMapping.h"

#include "qe_core/P_DeviceVertex.h"
#include "qe_core/P_MaterialInfo.h"
#include "qe_core/P_VertexBuffer.h"

#include <cstring>

class P_CPUDriver;

namespace geometry_common {

ScreenMapping screenMappingOf(const P_CPUDriver& driver);

// The pass's texture coordinates (at most `sets` pairs, the room the device vertex has; none
// without a coordinate array or for a set with no record).
inline void writeDeviceCoordinates(float* out, const P_MaterialInfo::Pass& pass, const P_VertexBuffer::UV* uv,
                                   int sets)
{
    if (!uv)
        return;
    const int count = pass.texCoordCount < sets ? pass.texCoordCount : sets;
    for (int s = 0; s < count; ++s) {
        const int record = pass.uvIndex[s];
        if (record < 0)
            continue;
        out[P_DeviceVertex::u(s)] = uv[record].u;
        out[P_DeviceVertex::v(s)] = uv[record].v;
    }
}

// Screen fields and the pass's texture coordinates.
inline void writeDevicePosition(float* out, const float* screen, const P_MaterialInfo::Pass& pass,
                                const P_VertexBuffer::UV* uv, int sets)
{
    std::memcpy(out + P_DeviceVertex::X, screen, 4 * sizeof(float));
    writeDeviceCoordinates(out, pass, uv, sets);
}

// A variable's terms, at most the eight a variable has room for; none for no variable.
inline int termCount(const P_MaterialInfo::Variable* variable)
{
    if (!variable)
        return 0;
    return variable->count < P_MaterialInfo::MAX_TERMS ? static_cast<int>(variable->count) : P_MaterialInfo::MAX_TERMS;
}

// The colour words of vertices [first, end), `stride` bytes apart, by the reference interpreter;
// accumulators and operands carry over from vertex to vertex. coloursOf(i) gives vertex i's
// colours.
template <class ColoursOf>
void evaluateColourWords(unsigned char* out, int stride, int first, int end, const P_MaterialInfo::Variable* colour,
                         const P_MaterialInfo::Variable* alpha, const MaterialColours& material, ColoursOf coloursOf)
{
    const int colourTerms = termCount(colour);
    const int alphaTerms = termCount(alpha);
    ColorEvaluator evaluator;
    for (int i = first; i < end; ++i) {
        const VertexColours& c = coloursOf(i);
        if (colourTerms > 0)
            evaluator.applyColour(colourTerms, colour->terms, c, material);
        if (alphaTerms > 0)
            evaluator.applyAlpha(alphaTerms, alpha->terms, c);
        const uint32_t word = evaluator.word();
        std::memcpy(out, &word, sizeof word);
        out += stride;
    }
}

// One vertex's colour word from a colour and an alpha variable, accumulators starting at 0.
inline uint32_t vertexColourWord(const P_MaterialInfo::Variable& colour, const P_MaterialInfo::Variable& alpha,
                                 const VertexColours& v, const MaterialColours& material)
{
    ColorEvaluator evaluator;
    evaluator.applyColour(termCount(&colour), colour.terms, v, material);
    evaluator.applyAlpha(termCount(&alpha), alpha.terms, v);
    return evaluator.word();
}

}
