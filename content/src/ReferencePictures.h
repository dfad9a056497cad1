#pragma once
// Tallyview's reference set of the image-quality tests and the logo of its hardware-upgrade
// dialog. The reference pictures follow the benchmark's picture layout (a 64-row label strip
// above the 256 x 256 scene, the CRC-32 stamp in row 0) and are drawn here until the
// image-quality test can render them.

#include <px_core/G_Image.h>

#include <cstdint>
#include <vector>

struct ReferencePicture {
    G_Image picture;    // 256 x 320
    G_Image thumbnail;  // 64 x 64, reduced from the scene
};
// Test numbers 1 to 9, as in the file names.
ReferencePicture drawReferencePicture(int test);

// The CRC-32 of rows 1 onwards (all four bytes of each pixel), written into pixels 0 to 7 of
// row 0 as dark greys, most significant digit first.
void stampPicture(G_Image& picture);

// OEM.BIN: the logo as a 24-bit BMP, scrambled with the seed, then the seed and the CRC-32 of
// everything before it.
std::vector<uint8_t> packCheckedData(const std::vector<uint8_t>& data, int32_t seed);
G_Image drawUpgradeLogo();
