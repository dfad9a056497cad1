#pragma once
// What material validation made of a material for the rendering driver in use: its render
// passes, and per pass which parts of the vertex colour the geometry pipelines must compute
// (usage flags), the colour expressions that compute them (variables), and which texture
// coordinate records each coordinate set of the device vertex carries.
//
// A variable is a list of terms applied in order to an accumulator per channel; a term is a
// source code (term & 0x7C) with an operation (term & 3: 0 set, 1 add, 2 multiply, 3 none).

#include "px_core/G_Color.h"
#include "px_core/G_FColor.h"

#include <cstdint>
#include <string>

class P_Material;

class P_MaterialInfo {
public:
    static constexpr int MAX_PASSES = 8;
    static constexpr int MAX_TERMS = 8;
    static constexpr int MAX_COORDINATE_SETS = 8;

    // Usage flags of a pass; bit i (below 8) marks a texture on stage i.
    enum Usage : uint32_t {
        USE_CONSTANT = 0xF0,
        USE_DIFFUSE = 0x1000,
        USE_SPECULAR = 0x2000,
        USE_ALPHA = 0x4000,
        USE_FOG = 0x8000,
    };

    // Sources of a term.
    enum Source : uint32_t {
        SRC_DIFFUSE = 0x04,
        SRC_SPECULAR = 0x08,
        SRC_INV_DIFFUSE = 0x0C,
        SRC_INV_SPECULAR = 0x10,
        SRC_CONSTANT0 = 0x14,  // solid colours 0 to 7 at 0x14 + 4 * k
        SRC_FOG_COLOR = 0x34,
        SRC_INV_FOG_COLOR = 0x38,
        SRC_FOG = 0x3C,
        SRC_INV_FOG = 0x40,
        SRC_ALPHA = 0x44,
        SRC_INV_ALPHA = 0x48,
        SRC_WHITE = 0x4C,
        SRC_BLACK = 0x50,
    };
    enum Operation : uint32_t { OP_SET = 0, OP_ADD = 1, OP_MULTIPLY = 2, OP_NONE = 3 };

    struct Variable {
        uint32_t count = 0;
        uint32_t terms[MAX_TERMS] = {};

        Variable() = default;
        explicit Variable(uint32_t term) { append(term); }
        bool hasTerms() const { return count != 0; }
        void clear() { count = 0; }
        // Terms past MAX_TERMS are dropped.
        void append(uint32_t term)
        {
            if (count < MAX_TERMS)
                terms[count++] = term;
        }
        // Constant: every term reads a solid colour, white, black or the fog colour.
        bool isConstant() const;
        // Writes the terms to the material log: operation (=, +, *, .) and source code in hex,
        // separated by blanks.
        void verbose() const;
    };

    struct Pass {
        int transparent = 0;  // 1 when the pass blends onto the frame
        uint32_t usage = 0;
        Variable diffuse;
        Variable specular;
        Variable alpha;
        Variable fog;
        Variable constant;
        int texCoordCount = 0;                     // coordinate sets of the device vertex in use
        int uvIndex[MAX_COORDINATE_SETS] = {};     // material UV record per set, -1 none
    };

    int passCount = 0;
    Pass passes[MAX_PASSES];

    // The per-vertex values any pass reads, as one word: diffuse 1, specular 2, alpha 4, fog 8.
    // Diffuse asks for lighting, specular for specular lighting.
    enum VertexUsage : unsigned { VERTEX_DIFFUSE = 1, VERTEX_SPECULAR = 2, VERTEX_ALPHA = 4, VERTEX_FOG = 8 };
    unsigned getVertexUsage() const;

    // One vertex's colours on the 0-255 scale: diffuse with its alpha, specular with its fog.
    struct VertexColors {
        G_FColor diffuse{0.0f, 0.0f, 0.0f, 0.0f};
        G_FColor specular{0.0f, 0.0f, 0.0f, 0.0f};
    };
    // The colour a pair of variables gives a vertex: red, green and blue from `colour`, alpha
    // (or fog) from `alpha`, each channel rounded to the nearest integer. The material gives
    // the solid colours (constants 0 to 7) and the fog colour.
    static G_Color evaluate(const P_Material* material, const Variable& colour, const Variable& alpha,
                            const VertexColors& vertex);

    // The material log: printf-style lines from validation. They go to the runtime log, and
    // also to the capture string while one is set (tests read the exact lines there).
    static void verbose(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static void setCapture(std::string* capture) { s_capture = capture; }
    // Logs each colour variable of the pass that has terms as "Diffuse  = " and so on (diffuse,
    // specular, fog, alpha, constant) with its terms, one line each.
    static void verboseVariables(const Pass& pass);

private:
    static std::string* s_capture;
};
