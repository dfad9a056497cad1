#include "Programs.h"

#include "yr_core/R_System.h"

#include <cstring>
#include <string>

namespace dx6 {

bool ProgramKey::operator==(const ProgramKey& other) const
{
    return flags == other.flags && std::memcmp(stages, other.stages, sizeof(stages)) == 0;
}

size_t ProgramKeyHash::operator()(const ProgramKey& key) const
{
    size_t hash = key.flags * 0x9E3779B97F4A7C15ull;
    for (const auto& stage : key.stages)
        for (uint32_t word : stage)
            hash = (hash ^ word) * 0x100000001B3ull;
    return hash;
}

namespace {

std::string argument(DWORD value, int stage, bool colour)
{
    static const char* const sources[] = {"diffuse", "current", "", "uFactor", "specular"};
    const DWORD select = value & D3DTA_SELECTMASK;
    std::string base = select == D3DTA_TEXTURE ? "t" + std::to_string(stage)
                       : select <= D3DTA_SPECULAR ? sources[select]
                                                  : "diffuse";
    std::string result = colour ? ((value & D3DTA_ALPHAREPLICATE) ? "vec3(" + base + ".a)" : base + ".rgb")
                                : base + ".a";
    if (value & D3DTA_COMPLEMENT)
        result = "(1.0 - " + result + ")";
    return result;
}

// The operation's value; `zero`/`one` are of the operand type.
std::string operation(DWORD op, const std::string& a1, const std::string& a2, int stage)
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
        return clamped(a1 + " + " + a2);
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
};

Usage usage(const ProgramKey& key)
{
    Usage u;
    u.sets = key.flags & 0xF;
    u.specular = (key.flags & 0x60) != 0;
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
    return u;
}

std::string vertexSource(const ProgramKey& key, bool zeroToOneDepth)
{
    const uint32_t flags = key.flags;
    const Usage used = usage(key);
    const unsigned sets = used.sets;
    const char* interpolation = (flags & 0x10) ? "flat " : "";
    std::string s = "#version 330 core\n"
                    "layout(location = 0) in vec4 aPosition;\n"
                    "layout(location = 1) in vec4 aDiffuse;\n"
                    "layout(location = 2) in vec4 aSpecular;\n";
    for (unsigned i = 0; i < sets; ++i)
        s += "layout(location = " + std::to_string(3 + i) + ") in vec2 aTex" + std::to_string(i) + ";\n";
    s += std::string(interpolation) + "out vec4 vDiffuse;\n";
    if (used.specular)
        s += std::string(interpolation) + "out vec4 vSpecular;\n";
    for (unsigned i = 0; i < sets; ++i)
        if (used.setMask & (1u << i))
            s += "out vec2 vTex" + std::to_string(i) + ";\n";
    s += "uniform vec4 uScale;\n"
         "void main() {\n"
         "    float w = 1.0 / max(aPosition.w, 1e-30);\n";
    s += zeroToOneDepth ? "    float z = aPosition.z;\n" : "    float z = aPosition.z * 2.0 - 1.0;\n";
    s += "    gl_Position = vec4((aPosition.x * uScale.x + uScale.z) * w, (aPosition.y * uScale.y + uScale.w) * w,"
         " z * w, w);\n"
         "    vDiffuse = aDiffuse;\n";
    if (used.specular)
        s += "    vSpecular = aSpecular;\n";
    for (unsigned i = 0; i < sets; ++i)
        if (used.setMask & (1u << i))
            s += "    vTex" + std::to_string(i) + " = aTex" + std::to_string(i) + ";\n";
    return s + "}\n";
}

std::string fragmentSource(const ProgramKey& key)
{
    const Usage used = usage(key);
    const unsigned sets = used.sets;
    const char* interpolation = (key.flags & 0x10) ? "flat " : "";
    std::string s = "#version 330 core\n";
    s += std::string(interpolation) + "in vec4 vDiffuse;\n";
    if (used.specular)
        s += std::string(interpolation) + "in vec4 vSpecular;\n";
    for (unsigned i = 0; i < sets; ++i)
        if (used.setMask & (1u << i))
            s += "in vec2 vTex" + std::to_string(i) + ";\n";
    std::string body;
    for (int stage = 0; stage < static_cast<int>(D3DMAXSTAGES); ++stage) {
        const uint32_t colour = key.stages[stage][0], alpha = key.stages[stage][1];
        const DWORD colourOp = colour & 0xFF;
        if (colourOp == 0 || colourOp == D3DTOP_DISABLE)
            break;
        const std::string n = std::to_string(stage);
        if ((colour >> 24) & 1) {
            s += "uniform sampler2D uTexture" + n + ";\n";
            const unsigned set = (colour >> 25) & 7;
            body += "    vec4 t" + n + " = texture(uTexture" + n + ", " +
                    (set < sets ? "vTex" + std::to_string(set) : std::string("vec2(0.0)")) + ");\n";
        } else {
            body += "    vec4 t" + n + " = vec4(1.0);\n";
        }
        body += "    vec3 c" + n + " = " +
                operation(colourOp, argument((colour >> 8) & 0xFF, stage, true),
                          argument((colour >> 16) & 0xFF, stage, true), stage) +
                ";\n";
        const DWORD alphaOp = alpha & 0xFF;
        body += "    float a" + n + " = " +
                (alphaOp == D3DTOP_DISABLE ? std::string("current.a")
                                           : operation(alphaOp, argument((alpha >> 8) & 0xFF, stage, false),
                                                       argument((alpha >> 16) & 0xFF, stage, false), stage)) +
                ";\n";
        body += "    current = vec4(c" + n + ", a" + n + ");\n";
    }
    s += "uniform vec4 uFactor;\n"
         "uniform vec4 uFogColour;\n"
         "uniform float uAlphaRef;\n"
         "out vec4 fragColour;\n"
         "void main() {\n"
         "    vec4 diffuse = vDiffuse;\n"
         "    vec4 current = diffuse;\n";
    s += used.specular ? "    vec4 specular = vSpecular;\n" : "";
    s += body;
    if (key.flags & 0x20)
        s += "    current.rgb = min(current.rgb + specular.rgb, vec3(1.0));\n";
    if (key.flags & 0x40)
        s += "    current.rgb = mix(uFogColour.rgb, current.rgb, specular.a);\n";
    if (const uint32_t function = (key.flags >> 8) & 0xF) {
        s += "    float a = current.a, r = uAlphaRef;\n";
        s += std::string("    if (!(") + comparison(function) + ")) discard;\n";
    }
    return s + "    fragColour = current;\n}\n";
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
    const GLuint vertex = compile(GL_VERTEX_SHADER, vertexSource(key, m_zeroToOneDepth));
    const GLuint fragment = compile(GL_FRAGMENT_SHADER, fragmentSource(key));
    if (vertex && fragment) {
        program.id = glCreateProgram();
        glAttachShader(program.id, vertex);
        glAttachShader(program.id, fragment);
        glLinkProgram(program.id);
        GLint ok = 0;
        glGetProgramiv(program.id, GL_LINK_STATUS, &ok);
        if (!ok) {
            glDeleteProgram(program.id);
            program.id = 0;
        }
    }
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    if (program.id) {
        glUseProgram(program.id);
        for (int stage = 0; stage < static_cast<int>(D3DMAXSTAGES); ++stage) {
            const GLint sampler = glGetUniformLocation(program.id, ("uTexture" + std::to_string(stage)).c_str());
            if (sampler >= 0)
                glUniform1i(sampler, stage);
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
