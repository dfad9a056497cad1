// The 3DNow! multi-pass pipeline's colour words and device vertices.

#include "P_AMDK63DMultiPassPipeline.h"

#include "DeviceOutput.h"
#include "MaterialInputs.h"

#include "PfUnit.h"

#include "qe_core/P_Material.h"

#include <cmath>
#include <cstring>

using namespace geometry_common;
using namespace pf;

namespace {
// A lone term's class: A the source (0 vertex diffuse, 1 vertex specular, 2 vertex fog, 3 a
// constant for colours; 0 fog, 1 vertex alpha, 2 a constant for alpha), B inverted, C the
// operation (1 add, 2 multiply, 0 set or none). The block paths are chosen by 6 A + 3 B + C.
int colourCode(uint32_t term)
{
    // The mask drops the two operation bits. Term 0x40 has A = 2, B = 1 and C = 0, which gives 15,
    // the inverted fog colour.
    const uint32_t source = term & 0x7C;
    int a = 3;
    if (source == 0x04 || source == 0x0C)
        a = 0;
    else if (source == 0x08 || source == 0x10)
        a = 1;
    else if (source == 0x3C || source == 0x40)
        a = 2;
    const int b = (source == 0x0C || source == 0x10 || source == 0x38 || source == 0x40) ? 1 : 0;
    const int c = (term & 3) == 1 ? 1 : ((term & 3) == 2 ? 2 : 0);
    return 6 * a + 3 * b + c;
}

// Uses the same formula with its own source classes, so a code has meaning only within its
// channel: 3 is inverted fog here, but inverted diffuse for colours.
int alphaCode(uint32_t term)
{
    const uint32_t source = term & 0x7C;
    const int a = (source >= 0x34 && source <= 0x40) ? 0 : ((source == 0x44 || source == 0x48) ? 1 : 2);
    const int b = (source == 0x38 || source == 0x40 || source == 0x48) ? 1 : 0;
    const int c = (term & 3) == 1 ? 1 : ((term & 3) == 2 ? 2 : 0);
    return 6 * a + 3 * b + c;
}

// These codes all have C = 0. Operation 3 is folded into C = 0 above, so such terms take these
// paths as well.
constexpr int SET_VERTEX_DIFFUSE = 0;
constexpr int SET_VERTEX_SPECULAR = 6;
constexpr int SET_INVERTED_FOG_COLOUR = 15;
constexpr int SET_INVERTED_FOG_ALPHA = 3;

// Truncated toward zero and saturated to a byte, as the unit's packed conversion and pack do.
uint32_t truncatedByte(float v)
{
    // 254.9 gives 254, -3 gives 0 and 300 gives 255.
    const int32_t i = pf2id(v);
    return static_cast<uint32_t>(i < 0 ? 0 : (i > 255 ? 255 : i));
}

void writeWord(unsigned char* at, uint32_t w)
{
    // memcpy allows any byte address, with no alignment or aliasing demands on the output buffer.
    std::memcpy(at, &w, sizeof w);
}

}

// Writes one 32-bit colour word per vertex, stride bytes apart. More than one term in total goes
// to the general evaluator; a single term takes a special path if its code has one, or else a
// per-vertex evaluation. With no terms, out is left untouched.
void P_AMDK63DMultiPassPipeline::evaluateColor(unsigned char* out, int stride, P_Material* material,
                                               P_MaterialInfo::Variable* colourVariable,
                                               P_MaterialInfo::Variable* alphaVariable)
{
    if (m_firstIndex >= m_currentIndex)
        return;
    const int colourTerms = termCount(colourVariable);
    const int alphaTerms = termCount(alphaVariable);
    const MaterialColours constants = materialColoursOf(*material);
    auto coloursOf = [this](int i) {
        return VertexColours{Vec3(*at(i, Row::RED), *at(i, Row::GREEN), *at(i, Row::BLUE)), *at(i, Row::ALPHA),
                             Vec3(*at(i, Row::SPECULAR_RED), *at(i, Row::SPECULAR_GREEN), *at(i, Row::SPECULAR_BLUE)),
                             *at(i, Row::FOG)};
    };
    if (colourTerms + alphaTerms > 1) {
        evaluateColourWords(out, stride, m_firstIndex, m_currentIndex, colourVariable, alphaVariable, constants,
                            coloursOf);
        return;
    }
    // Counts whole blocks, so loops that use this bound can run past m_currentIndex, and out needs
    // room for those spare vertices.
    const int blockLanes = BlockStore::LANES * endBlock();
    if (colourTerms == 1) {
        const uint32_t term = colourVariable->terms[0];
        const int code = colourCode(term);
        if (code == SET_VERTEX_DIFFUSE || code == SET_VERTEX_SPECULAR) {
            // The loop reads row, row + 1 and row + 2, so Row must keep red, green and blue
            // adjacent in that order, for diffuse and specular alike. The top byte of each word
            // stays 0.
            const int row = code == SET_VERTEX_DIFFUSE ? Row::RED : Row::SPECULAR_RED;
            for (int i = m_firstIndex; i < blockLanes; ++i, out += stride)
                writeWord(out, truncatedByte(*at(i, row)) << 16 | truncatedByte(*at(i, row + 1)) << 8
                                   | truncatedByte(*at(i, row + 2)));
            return;
        }
        for (int i = m_firstIndex; i < m_currentIndex; ++i, out += stride) {
            uint32_t rgb;
            if (code == SET_INVERTED_FOG_COLOUR) {
                // Wraps outside 0..255, as the unit's integer subtraction does.
                const uint32_t f = static_cast<uint32_t>(pf2id(std::nearbyint(*at(i, Row::FOG))));
                // Fog 100.7 was rounded to 101 and gives 154; fog 300 wraps to 211.
                const uint32_t v = (255u - f) & 0xFF;
                rgb = v << 16 | v << 8 | v;
            } else {
                // Both start at zero for each vertex, as a lone term has no earlier result to
                // combine with.
                float operand[3] = {}, accumulator[3] = {};
                colour_terms::colourSource(operand, term & 0x7C, coloursOf(i), constants);
                for (int c = 0; c < 3; ++c)
                    colour_terms::combine(accumulator[c], operand[c], (term & 3) == 3 ? 0 : term & 3);
                rgb = P_DeviceVertex::colorWord(accumulator[0], accumulator[1], accumulator[2], 0.0f);
            }
            writeWord(out, rgb);
        }
        return;
    }
    if (alphaTerms == 1) {
        const uint32_t term = alphaVariable->terms[0];
        if (alphaCode(term) == SET_INVERTED_FOG_ALPHA) {
            // Fog is truncated and saturated here, unlike in the inverted fog colour path: 100.7
            // gives 155 and 300 gives 0. The result fills the top byte and leaves the colour bytes
            // 0.
            for (int i = m_firstIndex; i < blockLanes; ++i, out += stride)
                writeWord(out, (255u - truncatedByte(*at(i, Row::FOG))) << 24);
            return;
        }
        for (int i = m_firstIndex; i < m_currentIndex; ++i, out += stride) {
            float operand = 0.0f, accumulator = 0.0f;
            colour_terms::alphaSource(operand, term & 0x7C, coloursOf(i));
            colour_terms::combine(accumulator, operand, (term & 3) == 3 ? 0 : term & 3);
            writeWord(out, P_DeviceVertex::colorWord(0.0f, 0.0f, 0.0f, accumulator));
        }
    }
}

// Projects each vertex once and writes it to the buffer of each pass. The caller's out pointers
// are moved forward, past the spare vertices too.
void P_AMDK63DMultiPassPipeline::convertToVertexBuffer(float** out, P_Material* material, unsigned texCoordFloats)
{
    const P_MaterialInfo& info = material->getMaterialInfo();
    const int sets = static_cast<int>(texCoordFloats / 2);
    const int stride = static_cast<int>(P_DeviceVertex::sizeFor(sets));
    const int strideFloats = stride / int(sizeof(float));
    // Has to come before the loop, which needs the pass count and moves the out pointers away from
    // the first vertex.
    const int passes = evaluatePassColours(out, material, stride);
    const ScreenMapping screen = screenMappingOf(*m_driver);
    for (int i = m_firstIndex; i < m_currentIndex; ++i) {
        // The reciprocal of Z serves both as the perspective factor and as the fourth component.
        // With X = 200, Y = 100, Z = 2 and a centre of (320, 240), w is 0.5 and the point lands at
        // (420, 190) before clamping; Y is subtracted, which flips the vertical axis.
        const float w = pfrcp(*at(i, Row::Z));
        const float position[4] = {
            pfmin(pfmax(pfadd(pfmul(*at(i, Row::X), w), screen.centreX), 0.0f), screen.width),
            pfmin(pfmax(pfsub(screen.centreY, pfmul(*at(i, Row::Y), w)), 0.0f), screen.height),
            pfmax(pfsub(screen.zg, pfmul(screen.zh, w)), 0.0f),
            w,
        };
        const P_VertexBuffer::UV* uv = m_uvPointers[i];
        for (int p = 0; p < passes; ++p) {
            // The passes share the position and the UV pointer; what differs is the target buffer
            // and info.passes[p].
            writeDevicePosition(out[p], position, info.passes[p], uv, sets);
            out[p] += strideFloats;
        }
    }
    // Over the spare vertices, whose colour words the block paths wrote.
    const int spare = roundToGranularity(m_currentIndex) - m_currentIndex;
    for (int p = 0; p < passes; ++p)
        out[p] += spare * strideFloats;
}
