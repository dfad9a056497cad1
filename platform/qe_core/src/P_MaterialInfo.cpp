/*
 * Evaluates and prints the small colour formulas of a material's passes. A formula is a row of
 * terms, each packing an operation in its low two bits and a source in the bits of 0x7C. Terms run
 * left to right over one accumulator, so their order matters. The same data tells which vertex
 * values the passes read, which the mesh renderer uses to choose what to fill and clip.
 */
#include "qe_core/P_MaterialInfo.h"

#include "qe_core/P_DeviceVertex.h"
#include "qe_core/P_Material.h"

#include "yr_core/R_System.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

// While set, verbose appends its text here as well; the string belongs to whoever set it.
std::string* P_MaterialInfo::s_capture = nullptr;

// Formats twice: first only to measure, then into a buffer of that size plus the end mark. The
// first run uses up its argument list, hence the copy. A negative length from a format error
// leaves an empty text.
void P_MaterialInfo::verbose(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::vector<char> text(static_cast<size_t>(length > 0 ? length : 0) + 1);
    std::vsnprintf(text.data(), text.size(), format, args);
    va_end(args);
    // Passed through "%s" so that percent signs in the finished text are not read as formats.
    if (Sys)
        Sys->verbose("%s", text.data());
    if (s_capture)
        s_capture->append(text.data());
}

// True if no term depends on the vertex, so one value holds for the whole material. A formula
// without terms does not count as constant. The range test relies on the constant and fog colour
// codes lying next to each other.
bool P_MaterialInfo::Variable::isConstant() const
{
    if (count == 0)
        return false;
    for (uint32_t t = 0; t < count && t < MAX_TERMS; ++t) {
        const uint32_t code = terms[t] & 0x7C;
        const bool constant = (code >= SRC_CONSTANT0 && code <= SRC_INV_FOG_COLOR) || code == SRC_WHITE ||
                              code == SRC_BLACK;
        if (!constant)
            return false;
    }
    return true;
}

void P_MaterialInfo::Variable::verbose() const
{
    static const char operations[] = {'=', '+', '*', '.'};
    // A term of 0x11 prints as +10: the low bits 1 pick the sign and 0x10 is the source.
    for (uint32_t t = 0; t < count && t < MAX_TERMS; ++t)
        P_MaterialInfo::verbose(t ? " %c%02X" : "%c%02X", operations[terms[t] & 3], terms[t] & 0x7C);
}

void P_MaterialInfo::verboseVariables(const Pass& pass)
{
    const struct {
        const Variable& variable;
        const char* label;
    } variables[] = {{pass.diffuse, "Diffuse  = "},
                     {pass.specular, "Specular = "},
                     {pass.fog, "Fog      = "},
                     {pass.alpha, "Alpha    = "},
                     {pass.constant, "Constant = "}};
    for (const auto& v : variables) {
        // Formulas without terms print nothing, not even their label.
        if (!v.variable.hasTerms())
            continue;
        verbose("%s", v.label);
        v.variable.verbose();
        verbose("\n");
    }
}

namespace {

float clamp255(float v)
{
    return v > 255.0f ? 255.0f : (v < 0.0f ? 0.0f : v);
}

// Works on the 0 to 255 scale. Multiplying scales the source by about 1/255, so 128 times 128
// gives about 64 and a source of 255 changes practically nothing. The remaining operation leaves
// the accumulator as it is.
void apply(uint32_t term, float& accumulator, float source)
{
    switch (term & 3) {
    case P_MaterialInfo::OP_SET:
        accumulator = clamp255(source);
        break;
    case P_MaterialInfo::OP_ADD:
        accumulator = clamp255(accumulator + source);
        break;
    case P_MaterialInfo::OP_MULTIPLY:
        accumulator = accumulator * clamp255(source) * 0.003921569f;
        break;
    default:
        break;
    }
}

}  // namespace

// Computes on the CPU the colour that two formulas give for one vertex. Both start from 0, and
// colour and alpha run separately. The material may be null; constants and fog colour then take
// default values.
G_Color P_MaterialInfo::evaluate(const P_Material* material, const Variable& colour, const Variable& alpha,
                                 const VertexColors& vertex)
{
    const G_FColor& d = vertex.diffuse;
    const G_FColor& s = vertex.specular;
    float rgb[3] = {0.0f, 0.0f, 0.0f};
    // Kept outside the loop because an unknown code reuses the last source.
    float source[3] = {0.0f, 0.0f, 0.0f};
    for (uint32_t t = 0; t < colour.count && t < MAX_TERMS; ++t) {
        const uint32_t code = colour.terms[t] & 0x7C;
        auto set = [&](float r, float g, float b) { source[0] = r, source[1] = g, source[2] = b; };
        if (code == SRC_DIFFUSE)
            set(d.r, d.g, d.b);
        else if (code == SRC_SPECULAR)
            set(s.r, s.g, s.b);
        else if (code == SRC_INV_DIFFUSE)
            set(255.0f - d.r, 255.0f - d.g, 255.0f - d.b);
        else if (code == SRC_INV_SPECULAR)
            set(255.0f - s.r, 255.0f - s.g, 255.0f - s.b);
        else if (code >= SRC_CONSTANT0 && code < SRC_FOG_COLOR) {
            // Undoes the step of four between constants: SRC_CONSTANT0 + 8 is solid 2. A solid the
            // material lacks reads as a default colour.
            const int k = static_cast<int>((code - SRC_CONSTANT0) / 4);
            const G_Color c = material && k < material->getSolidLayerCount() ? material->getSolid(k) : G_Color();
            set(c.r, c.g, c.b);
        } else if (code == SRC_FOG_COLOR || code == SRC_INV_FOG_COLOR) {
            const G_FColor f = material ? material->getFogColor() : G_FColor();
            if (code == SRC_FOG_COLOR)
                set(f.r, f.g, f.b);
            else
                set(255.0f - f.r, 255.0f - f.g, 255.0f - f.b);
        } else if (code == SRC_FOG)
            set(s.a, s.a, s.a);
        else if (code == SRC_INV_FOG)
            set(255.0f - s.a, 255.0f - s.a, 255.0f - s.a);
        else if (code == SRC_WHITE)
            set(255.0f, 255.0f, 255.0f);
        else if (code == SRC_BLACK)
            set(0.0f, 0.0f, 0.0f);
        // Any other code uses the previous term's source again.
        for (int c = 0; c < 3; ++c)
            apply(colour.terms[t], rgb[c], source[c]);
    }
    float a = 0.0f, alphaSource = 0.0f;
    for (uint32_t t = 0; t < alpha.count && t < MAX_TERMS; ++t) {
        // Fog is carried in the specular alpha. Here the fog colour codes also mean that fog
        // value, since a fog colour supplies no alpha.
        switch (alpha.terms[t] & 0x7C) {
        case SRC_FOG_COLOR:
        case SRC_FOG:
            alphaSource = s.a;
            break;
        case SRC_INV_FOG_COLOR:
        case SRC_INV_FOG:
            alphaSource = 255.0f - s.a;
            break;
        case SRC_ALPHA:
            alphaSource = d.a;
            break;
        case SRC_INV_ALPHA:
            alphaSource = 255.0f - d.a;
            break;
        case SRC_WHITE:
            alphaSource = 255.0f;
            break;
        case SRC_BLACK:
            alphaSource = 0.0f;
            break;
        default:
            break;
        }
        apply(alpha.terms[t], a, alphaSource);
    }
    return G_Color(P_DeviceVertex::colorChannel(rgb[0]), P_DeviceVertex::colorChannel(rgb[1]),
                   P_DeviceVertex::colorChannel(rgb[2]), P_DeviceVertex::colorChannel(a));
}

// Joins the needs of all passes, so a value used by just one pass is still prepared for the
// vertices.
unsigned P_MaterialInfo::getVertexUsage() const
{
    unsigned word = 0;
    for (int pass = 0; pass < passCount; ++pass) {
        const uint32_t usage = passes[pass].usage;
        word |= (usage & USE_DIFFUSE ? VERTEX_DIFFUSE : 0u) | (usage & USE_SPECULAR ? VERTEX_SPECULAR : 0u)
                | (usage & USE_ALPHA ? VERTEX_ALPHA : 0u) | (usage & USE_FOG ? VERTEX_FOG : 0u);
    }
    return word;
}
