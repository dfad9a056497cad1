#pragma once
// Small helpers the scene content paints its pictures with: deterministic noise, square pictures
// painted per pixel, and the file forms the data set uses.

#include "PictureWriters.h"

#include <px_core/G_Image.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

std::vector<uint8_t> bytesOf(const std::string& text);

// Deterministic noise in [0, 1).
struct Noise {
    uint32_t state;
    float next()
    {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / 16777216.0f;
    }
};

uint8_t clampByte(float v);
G_Image picture(unsigned size, const std::function<G_Color(unsigned x, unsigned y)>& paint);
G_Image noisy(unsigned size, uint32_t seed, float r, float g, float b, float amount);
// Run-length TGA without alpha.
std::vector<uint8_t> tga(const G_Image& image);
