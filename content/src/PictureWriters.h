#pragma once
// Picture file writers of the content generator: the byte layouts that px_core's G_Image reads.
// BMP comes from G_Image::encodeBmp24 itself, which the program also uses for screenshots.

#include <px_core/G_Image.h>

#include <cstdint>
#include <vector>

struct TgaLayout {
    bool withAlpha = true; // 32 bits per pixel, else 24
    bool runLength = false;
    bool topDown = false; // rows stored top first (descriptor bit 5), else bottom first
};

std::vector<uint8_t> writeTga(const G_Image& image, const TgaLayout& layout);

// 8-bit PCX of palette indices (one per pixel, rows top-down) and a 256-entry RGB palette.
std::vector<uint8_t> writePcx8(unsigned width, unsigned height, const std::vector<uint8_t>& indices,
                               const std::vector<G_Color>& palette);

// 24-bit PCX (three planes per row), run-length encoded.
std::vector<uint8_t> writePcx24(const G_Image& image);

// Baseline JPEG; alpha is dropped.
std::vector<uint8_t> writeJpeg(const G_Image& image, int quality);
