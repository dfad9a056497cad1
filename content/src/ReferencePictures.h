#pragma once
// The logo of Tallyview's hardware-upgrade dialog. (Tallyview's reference set of the
// image-quality tests is rendered by the image-quality test itself, quarzel_quality_reference.)

#include <px_core/G_Image.h>

#include <cstdint>
#include <vector>

// OEM.BIN: the logo as a 24-bit BMP, scrambled with the seed, then the seed and the CRC-32 of
// everything before it.
std::vector<uint8_t> packCheckedData(const std::vector<uint8_t>& data, int32_t seed);
G_Image drawUpgradeLogo();
