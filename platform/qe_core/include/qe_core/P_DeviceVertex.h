#pragma once
// The device vertex of one render pass, as the geometry pipelines and the engine write it into
// an execute buffer and the rendering drivers draw it: screen x, screen y, depth, reciprocal w
// (floats), the diffuse and the specular colour word, then one (u, v) pair per texture
// coordinate set. Offsets count 32-bit fields from the start of the vertex.
//
// A colour word holds alpha (or fog) in the top byte, then red, green and blue. Float channels
// on the 0..255 scale are rounded to the nearest byte, ties to even, after clamping (not-a-number
// as 0), so that every pipeline and the engine give a colour the same word.

#include "px_core/G_Color.h"

#include <cmath>
#include <cstdint>
#include <cstring>

struct P_DeviceVertex {
    static constexpr int X = 0;
    static constexpr int Y = 1;
    static constexpr int DEPTH = 2;
    static constexpr int RHW = 3;
    static constexpr int DIFFUSE = 4;
    static constexpr int SPECULAR = 5;
    static constexpr int FIRST_UV = 6;

    static constexpr int u(int set) { return FIRST_UV + 2 * set; }
    static constexpr int v(int set) { return FIRST_UV + 2 * set + 1; }
    // 32-bit fields and bytes of a vertex with `sets` texture coordinate sets.
    static constexpr int fieldsFor(int sets) { return FIRST_UV + 2 * sets; }
    static constexpr unsigned sizeFor(int sets) { return 4u * static_cast<unsigned>(fieldsFor(sets)); }
    // The texture coordinate sets of a vertex of `bytes` bytes (sizeFor's inverse).
    static constexpr int setsFor(unsigned bytes) { return (static_cast<int>(bytes / 4u) - FIRST_UV) / 2; }

    static uint8_t colorChannel(float value)
    {
        if (!(value > 0.0f))
            return 0;
        if (value >= 255.0f)
            return 255;
        // The default rounding mode: to nearest, ties to even.
        return static_cast<uint8_t>(std::lrint(value));
    }

    static constexpr uint32_t colorWord(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha)
    {
        return uint32_t{alpha} << 24 | uint32_t{red} << 16 | uint32_t{green} << 8 | blue;
    }
    static constexpr uint32_t colorWord(const G_Color& c) { return colorWord(c.r, c.g, c.b, c.a); }
    static uint32_t colorWord(float red, float green, float blue, float alpha)
    {
        return colorWord(colorChannel(red), colorChannel(green), colorChannel(blue), colorChannel(alpha));
    }
    // The colour words sit in float-sized fields of the vertex.
    static void setColorWord(float* vertex, int field, uint32_t word)
    {
        std::memcpy(vertex + field, &word, sizeof word);
    }
};

static_assert(P_DeviceVertex::sizeFor(2) == 40);
