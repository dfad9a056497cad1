#include "Programs.h"

#include "yr_core/R_System.h"

#include <cstring>
#include <string>

namespace dx6 {

bool ProgramKey::operator==(const ProgramKey& other) const
{
    return flags == other.flags && wrap == other.wrap && std::memcmp(stages, other.stages, sizeof(stages)) == 0;
}

size_t ProgramKeyHash::operator()(const ProgramKey& key) const
{
    size_t hash = (key.flags ^ static_cast<size_t>(key.wrap) << 32) * 0x9E3779B97F4A7C15ull;
    for (const auto& stage : key.stages)
        for (uint32_t word : stage)
            hash = (hash ^ word) * 0x100000001B3ull;
    return hash;
}

namespace {

// The channels an argument gives: the colour, the alpha, or all four (a stage run as one
// four-channel operation).
enum class Channels { Colour, Alpha, All };

std::string argument(DWORD value, int stage, Channels channels)
{
    static const char* const sources[] = {"diffuse", "current", "", "uFactor", "specular"};
    const DWORD select = value & D3DTA_SELECTMASK;
    std::string base = select == D3DTA_TEXTURE ? "t" + std::to_string(stage)
                       : select <= D3DTA_SPECULAR ? sources[select]
                                                  : "diffuse";
    std::string result = channels == Channels::All    ? base
                         : channels == Channels::Alpha ? base + ".a"
                         : (value & D3DTA_ALPHAREPLICATE) ? "vec3(" + base + ".a)"
                                                          : base + ".rgb";
    if (value & D3DTA_COMPLEMENT)
        result = "(1.0 - " + result + ")";
    return result;
}

// Whether the current value's colour and alpha are known to lie in [0, 1] (and to be numbers).
// The interpolated vertex colours it starts from may stray past either end by a rounding.
struct Ranges {
    bool colour = false, alpha = false;
};

// Whether an argument is known to lie in [0, 1]: a texture of unsigned texels (or a stage
// without one, which reads white), the factor, and the current value when it is known to.
bool inUnitRange(DWORD value, bool unsignedTexels, const Ranges& current, Channels channels)
{
    switch (value & D3DTA_SELECTMASK) {
    case D3DTA_TEXTURE:
        return unsignedTexels;
    case D3DTA_TFACTOR:
        return true;
    case D3DTA_CURRENT:
        return channels == Channels::All ? current.colour && current.alpha
               : channels == Channels::Alpha || (value & D3DTA_ALPHAREPLICATE) ? current.alpha
                                                                                 : current.colour;
    default:
        return false;
    }
}

// The operation's value; `zero`/`one` are of the operand type. When both arguments lie in
// [0, 1] a sum cannot fall below 0, so only its upper end is clamped: the same values, and
// the software rasteriser's minimum costs less than its clamp.
std::string operation(DWORD op, const std::string& a1, const std::string& a2, int stage, bool inRange)
{
    auto clamped = [](const std::string& e) { return "clamp(" + e + ", 0.0, 1.0)"; };
    switch (op) {
    case D3DTOP_SELECTARG2:
        return a2;
    case D3DTOP_MODULATE:
        return a1 + " * " + a2;
    case D3DTOP_MODULATE2X:
        return clamped(a1 + " * " + a2 + " * 2.0");
    case D3DTOP_MODULATE4X:
        return clamped(a1 + " * " + a2 + " * 4.0");
    case D3DTOP_ADD:
        return inRange ? "min(" + a1 + " + " + a2 + ", 1.0)" : clamped(a1 + " + " + a2);
    case D3DTOP_ADDSIGNED:
        return clamped(a1 + " + " + a2 + " - 0.5");
    case D3DTOP_ADDSIGNED2X:
        return clamped("(" + a1 + " + " + a2 + " - 0.5) * 2.0");
    case D3DTOP_SUBTRACT:
        return clamped(a1 + " - " + a2);
    case D3DTOP_ADDSMOOTH:
        return clamped(a1 + " + " + a2 + " - " + a1 + " * " + a2);
    case D3DTOP_BLENDDIFFUSEALPHA:
        return "mix(" + a2 + ", " + a1 + ", diffuse.a)";
    case D3DTOP_BLENDTEXTUREALPHA:
        return "mix(" + a2 + ", " + a1 + ", t" + std::to_string(stage) + ".a)";
    case D3DTOP_BLENDFACTORALPHA:
        return "mix(" + a2 + ", " + a1 + ", uFactor.a)";
    case D3DTOP_BLENDCURRENTALPHA:
        return "mix(" + a2 + ", " + a1 + ", current.a)";
    default:  // SELECTARG1, and what ValidateDevice refuses
        return a1;
    }
}

// Whether the operation's value lies in [0, 1] given whether its arguments do: the blends
// are left out (their weight may not).
bool resultInUnitRange(DWORD op, bool in1, bool in2)
{
    switch (op) {
    case D3DTOP_SELECTARG2:
        return in2;
    case D3DTOP_MODULATE:
    case D3DTOP_MODULATE2X:
    case D3DTOP_MODULATE4X:
    case D3DTOP_ADD:
    case D3DTOP_ADDSIGNED:
    case D3DTOP_ADDSIGNED2X:
    case D3DTOP_SUBTRACT:
    case D3DTOP_ADDSMOOTH:
        return in1 && in2;
    case D3DTOP_BLENDDIFFUSEALPHA:
    case D3DTOP_BLENDTEXTUREALPHA:
    case D3DTOP_BLENDFACTORALPHA:
    case D3DTOP_BLENDCURRENTALPHA:
        return false;
    default:
        return in1;
    }
}

struct StageValue {
    std::string expression;
    bool inRange;  // known to lie in [0, 1]
};

// A stage's operation (op | arg1 << 8 | arg2 << 16) on the channels, after `current`.
StageValue stageValue(uint32_t word, int stage, Channels channels, bool unsignedTexels, const Ranges& current)
{
    const DWORD op = word & 0xFF, arg1 = (word >> 8) & 0xFF, arg2 = (word >> 16) & 0xFF;
    const bool in1 = inUnitRange(arg1, unsignedTexels, current, channels);
    const bool in2 = inUnitRange(arg2, unsignedTexels, current, channels);
    return {operation(op, argument(arg1, stage, channels), argument(arg2, stage, channels), stage, in1 && in2),
            resultInUnitRange(op, in1, in2)};
}

// Where nothing keeps the fragment's alpha, a program whose stages only combine textures and
// the value before them, reading no alpha into a colour, runs each stage as one operation on
// all four channels: the software rasteriser compiles that to fewer instructions than three
// channels beside a dead alpha, and the colours are the same.
bool runsOnAllChannels(const ProgramKey& key)
{
    if (!(key.flags & ProgramKey::kAlphaUnused))
        return false;
    for (int stage = 0; stage < static_cast<int>(D3DMAXSTAGES); ++stage) {
        const uint32_t colour = key.stages[stage][0];
        const DWORD op = colour & 0xFF;
        if (op == 0 || op == D3DTOP_DISABLE)
            return stage > 0;
        if (op < D3DTOP_SELECTARG1 || op > D3DTOP_ADDSMOOTH)
            return false;
        for (int arg = 1; arg <= 2; ++arg) {
            if ((op == D3DTOP_SELECTARG1 && arg == 2) || (op == D3DTOP_SELECTARG2 && arg == 1))
                continue;
            const DWORD value = (colour >> (8 * arg)) & 0xFF, select = value & D3DTA_SELECTMASK;
            // The first stage's current value is the interpolated diffuse colour.
            if ((value & D3DTA_ALPHAREPLICATE) || !(select == D3DTA_TEXTURE || (select == D3DTA_CURRENT && stage > 0)))
                return false;
        }
    }
    return true;
}

const char* comparison(uint32_t function)
{
    static const char* const tests[] = {"false", "false", "a < r", "a == r", "a <= r", "a > r", "a != r", "a >= r", "true"};
    return function <= 8 ? tests[function] : "true";
}

// What the fragment program reads: only that travels from the vertices (the software
// rasteriser pays for every interpolated value).
struct Usage {
    unsigned sets = 0;      // coordinate sets in the vertex
    unsigned setMask = 0;   // coordinate sets a stage samples with
    bool specular = false;
    uint32_t wrap = 0;      // wrapping flags of the sampled sets
};

Usage usage(const ProgramKey& key)
{
    Usage u;
    u.sets = key.flags & 0xF;
    u.specular = (key.flags & (ProgramKey::kSpecular | ProgramKey::kFog)) != 0;
    auto readsSpecular = [](uint32_t word) {
        return (((word >> 8) & D3DTA_SELECTMASK) == D3DTA_SPECULAR) || (((word >> 16) & D3DTA_SELECTMASK) == D3DTA_SPECULAR);
    };
    for (const auto& stage : key.stages) {
        const DWORD op = stage[0] & 0xFF;
        if (op == 0 || op == D3DTOP_DISABLE)
            break;
        if ((stage[0] >> 24) & 1) {
            const unsigned set = (stage[0] >> 25) & 7;
            if (set < u.sets)
                u.setMask |= 1u << set;
        }
        u.specular = u.specular || readsSpecular(stage[0]) || readsSpecular(stage[1]);
    }
    for (unsigned set = 0; set < u.sets; ++set)
        if (u.setMask & (1u << set))
            u.wrap |= key.wrap & (3u << (2 * set));
    return u;
}

// The block of values passed from vertex to fragment, as `head` (in or out) declares it.
std::string varyingBlock(const ProgramKey& key, const Usage& used, const char* head)
{
    const std::string interpolation = (key.flags & ProgramKey::kFlat) ? "flat " : "";
    std::string s = std::string(head) + " Varyings {\n    " + interpolation + "vec4 diffuse;\n";
    if (used.specular)
        s += "    " + interpolation + "vec4 specular;\n";
    for (unsigned i = 0; i < used.sets; ++i)
        if (used.setMask & (1u << i))
            s += "    vec2 tex" + std::to_string(i) + ";\n";
    return s + "}";
}

std::string vertexSource(const ProgramKey& key, bool zeroToOneDepth)
{
    const Usage used = usage(key);
    std::string s = "#version 330 core\n"
                    "layout(location = 0) in vec4 aPosition;\n"
                    "layout(location = 1) in vec4 aDiffuse;\n"
                    "layout(location = 2) in vec4 aSpecular;\n";
    for (unsigned i = 0; i < used.sets; ++i)
        s += "layout(location = " + std::to_string(3 + i) + ") in vec2 aTex" + std::to_string(i) + ";\n";
    s += varyingBlock(key, used, "out") + " v;\n";
    s += "uniform vec4 uScale;\n"
         "void main() {\n"
         "    float w = 1.0 / max(aPosition.w, 1e-30);\n";
    s += zeroToOneDepth ? "    float z = aPosition.z;\n" : "    float z = aPosition.z * 2.0 - 1.0;\n";
    s += "    gl_Position = vec4((aPosition.x * uScale.x + uScale.z) * w, (aPosition.y * uScale.y + uScale.w) * w,"
         " z * w, w);\n"
         "    v.diffuse = aDiffuse;\n";
    if (used.specular)
        s += "    v.specular = aSpecular;\n";
    for (unsigned i = 0; i < used.sets; ++i)
        if (used.setMask & (1u << i))
            s += "    v.tex" + std::to_string(i) + " = aTex" + std::to_string(i) + ";\n";
    return s + "}\n";
}

// Cylindrical wrapping: each wrapped coordinate of a corner is moved by whole turns to lie within
// half a turn of the first corner's, so that the primitive spans the shorter way around 0/1.
std::string geometrySource(const ProgramKey& key)
{
    const Usage used = usage(key);
    const bool lines = (key.flags & ProgramKey::kLines) != 0;
    const std::string corners = lines ? "2" : "3";
    std::string s = "#version 330 core\n";
    s += lines ? "layout(lines) in;\nlayout(line_strip, max_vertices = 2) out;\n"
               : "layout(triangles) in;\nlayout(triangle_strip, max_vertices = 3) out;\n";
    s += varyingBlock(key, used, "in") + " corner[];\n";
    s += varyingBlock(key, used, "out") + " v;\n";
    s += "void main() {\n"
         "    for (int i = 0; i < " + corners + "; ++i) {\n"
         "        gl_Position = gl_in[i].gl_Position;\n"
         "        v.diffuse = corner[i].diffuse;\n";
    if (used.specular)
        s += "        v.specular = corner[i].specular;\n";
    for (unsigned set = 0; set < used.sets; ++set) {
        if (!(used.setMask & (1u << set)))
            continue;
        const std::string t = "tex" + std::to_string(set);
        const uint32_t flags = (used.wrap >> (2 * set)) & 3;
        s += "        v." + t + " = corner[i]." + t;
        if (flags)
            s += std::string(" - vec2(") + ((flags & D3DWRAP_U) ? "1.0" : "0.0") + ", " +
                 ((flags & D3DWRAP_V) ? "1.0" : "0.0") + ") * round(corner[i]." + t + " - corner[0]." + t + ")";
        s += ";\n";
    }
    return s + "        EmitVertex();\n    }\n    EndPrimitive();\n}\n";
}

std::string fragmentSource(const ProgramKey& key)
{
    const Usage used = usage(key);
    std::string s = "#version 330 core\n";
    s += varyingBlock(key, used, "in") + " v;\n";
    std::string body;
    std::string offset;  // what an environment-mapped bump stage adds to the next stage's coordinates
    const bool allChannels = runsOnAllChannels(key);
    Ranges ranges;
    for (int stage = 0; stage < static_cast<int>(D3DMAXSTAGES); ++stage) {
        const uint32_t colour = key.stages[stage][0], alpha = key.stages[stage][1];
        const DWORD colourOp = colour & 0xFF;
        if (colourOp == 0 || colourOp == D3DTOP_DISABLE)
            break;
        const std::string n = std::to_string(stage);
        if ((colour >> 24) & 1) {
            s += "uniform sampler2D uTexture" + n + ";\n";
            const unsigned set = (colour >> 25) & 7;
            std::string coordinates = set < used.sets ? "v.tex" + std::to_string(set) : std::string("vec2(0.0)");
            if (!offset.empty())
                coordinates += " + " + offset;
            body += "    vec4 t" + n + " = texture(uTexture" + n + ", " + coordinates + ");\n";
        } else {
            body += "    vec4 t" + n + " = vec4(1.0);\n";
        }
        offset.clear();
        const bool unsignedTexels = !(colour & ProgramKey::kSignedTexture);
        if (allChannels) {
            const StageValue value = stageValue(colour, stage, Channels::All, unsignedTexels, ranges);
            body += "    current = " + value.expression + ";\n";
            ranges.colour = ranges.alpha = value.inRange;
            continue;
        }
        Ranges next = ranges;
        if (colourOp == D3DTOP_BUMPENVMAP) {
            // The stage's (dU, dV) through its 2x2 matrix (M00, M01, M10, M11); the colour passes on.
            s += "uniform vec4 uBumpMatrix" + n + ";\n";
            offset = "o" + n;
            body += "    vec2 o" + n + " = vec2(dot(uBumpMatrix" + n + ".xz, t" + n + ".rg), dot(uBumpMatrix" + n +
                    ".yw, t" + n + ".rg));\n";
            body += "    vec3 c" + n + " = current.rgb;\n";
        } else {
            const StageValue value = stageValue(colour, stage, Channels::Colour, unsignedTexels, ranges);
            body += "    vec3 c" + n + " = " + value.expression + ";\n";
            next.colour = value.inRange;
        }
        if ((alpha & 0xFF) == D3DTOP_DISABLE) {
            body += "    float a" + n + " = current.a;\n";
        } else {
            const StageValue value = stageValue(alpha, stage, Channels::Alpha, unsignedTexels, ranges);
            body += "    float a" + n + " = " + value.expression + ";\n";
            next.alpha = value.inRange;
        }
        ranges = next;
        body += "    current = vec4(c" + n + ", a" + n + ");\n";
    }
    s += "uniform vec4 uFactor;\n"
         "uniform vec4 uFogColour;\n"
         "uniform float uAlphaRef;\n"
         "out vec4 fragColour;\n";
    if (key.flags & ProgramKey::kDither565)
        s += "const float kBayer[16] = float[16](0.0, 8.0, 2.0, 10.0, 12.0, 4.0, 14.0, 6.0,\n"
             "                                   3.0, 11.0, 1.0, 9.0, 15.0, 7.0, 13.0, 5.0);\n";
    s += "void main() {\n"
         "    vec4 diffuse = v.diffuse;\n"
         "    vec4 current = diffuse;\n";
    s += used.specular ? "    vec4 specular = v.specular;\n" : "";
    s += body;
    if (key.flags & ProgramKey::kSpecular)
        s += "    current.rgb = min(current.rgb + specular.rgb, vec3(1.0));\n";
    if (key.flags & ProgramKey::kFog)
        s += "    current.rgb = mix(uFogColour.rgb, current.rgb, specular.a);\n";
    if (const uint32_t function = (key.flags >> 8) & 0xF) {
        s += "    float a = current.a, r = uAlphaRef;\n";
        s += std::string("    if (!(") + comparison(function) + ")) discard;\n";
    }
    // The target rounds to 31 or 63 steps: a threshold of the 4x4 ordered matrix in place of the
    // rounding's one half keeps exact colours exact and spreads the others over neighbours.
    if (key.flags & ProgramKey::kDither565)
        s += "    ivec2 cell = ivec2(gl_FragCoord.xy) & 3;\n"
             "    current.rgb += ((kBayer[cell.y * 4 + cell.x] + 0.5) / 16.0 - 0.5) / vec3(31.0, 63.0, 31.0);\n";
    return s + ((key.flags & ProgramKey::kAlphaUnused) && !allChannels ? "    fragColour = vec4(current.rgb, 1.0);\n}\n"
                                                                       : "    fragColour = current;\n}\n");
}

GLuint compile(GLenum type, const std::string& source)
{
    const GLuint shader = glCreateShader(type);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(shader, sizeof(log), nullptr, log);
        Sys->verbose("dx6: shader refused: %s\n%s\n", log, text);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

Programs::~Programs()
{
    for (auto& entry : m_programs)
        glDeleteProgram(entry.second.id);
}

Program* Programs::get(const ProgramKey& key)
{
    if (auto it = m_programs.find(key); it != m_programs.end())
        return it->second.id ? &it->second : nullptr;
    Program program;
    const bool wraps = usage(key).wrap != 0;  // only then a geometry stage
    GLuint shaders[3] = {compile(GL_VERTEX_SHADER, vertexSource(key, m_zeroToOneDepth)),
                         compile(GL_FRAGMENT_SHADER, fragmentSource(key)),
                         wraps ? compile(GL_GEOMETRY_SHADER, geometrySource(key)) : GLuint{0}};
    if (shaders[0] && shaders[1] && (shaders[2] || !wraps)) {
        program.id = glCreateProgram();
        for (GLuint shader : shaders)
            if (shader)
                glAttachShader(program.id, shader);
        glLinkProgram(program.id);
        GLint ok = 0;
        glGetProgramiv(program.id, GL_LINK_STATUS, &ok);
        if (!ok) {
            glDeleteProgram(program.id);
            program.id = 0;
        }
    }
    for (GLuint shader : shaders)
        glDeleteShader(shader);
    if (program.id) {
        glUseProgram(program.id);
        for (int stage = 0; stage < static_cast<int>(D3DMAXSTAGES); ++stage) {
            const std::string n = std::to_string(stage);
            const GLint sampler = glGetUniformLocation(program.id, ("uTexture" + n).c_str());
            if (sampler >= 0)
                glUniform1i(sampler, stage);
            program.bumpMatrix[stage] = glGetUniformLocation(program.id, ("uBumpMatrix" + n).c_str());
        }
        program.scale = glGetUniformLocation(program.id, "uScale");
        program.factor = glGetUniformLocation(program.id, "uFactor");
        program.fogColour = glGetUniformLocation(program.id, "uFogColour");
        program.alphaRef = glGetUniformLocation(program.id, "uAlphaRef");
    }
    auto& stored = m_programs.emplace(key, program).first->second;
    return stored.id ? &stored : nullptr;
}

}  // namespace dx6
