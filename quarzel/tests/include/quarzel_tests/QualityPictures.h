#pragma once
// The image-quality pictures as files: a label strip over the captured image with a CRC-32
// stamp in its first row, a thumbnail of the captured image, and their names.
//
// The stamp: pixels 0 to 7 of row 0 hold the CRC-32 of rows 1 onwards (all four bytes of each
// pixel, left to right, top to bottom), one hexadecimal digit a pixel, the most significant
// first, digit n as the grey (n, n, n, 255). Captured pixels carry alpha 255, so that the stamp
// can be recomputed from the 24-bit file.

#include <cstdint>
#include <string>

class G_Image;

inline constexpr unsigned kLabelHeight = 64;
inline constexpr unsigned kLabelWidth = 256;
inline constexpr size_t kLabelLineLength = 32;

// The CRC-32 of rows 1 onwards.
uint32_t pictureCrc(const G_Image& picture);
void stampPicture(G_Image& picture);
// The strip into rows 0 to 63 (its width at most), the captured image below it (the picture's
// width at most), then the stamp. The picture is the captured image's height + 64 rows high.
void composePicture(G_Image& picture, const G_Image& strip, const G_Image& captured);
// Each thumbnail pixel from the four diagonal neighbours of its source point.
void makeThumbnail(G_Image& thumbnail, const G_Image& source);
// A label line as printed: at most its first 32 characters.
std::string labelLine(const std::string& text);
// "IQ01I_LastE": number 1 to 9, the picture or its thumbnail, on-board accelerator (I) or any
// other device (E).
std::string qualityBaseName(unsigned number, bool thumbnail, bool onBoard);
// "Quality\IQ01I_LastE.bmp", as the project lists it.
std::string projectPictureName(const std::string& baseName);
