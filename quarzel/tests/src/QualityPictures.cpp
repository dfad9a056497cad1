/*
 * Assembles the pictures of the quality tests: a label strip on top, the captured frame below, and
 * a checksum written into the first pixels. It also shrinks pictures to thumbnails and forms their
 * file names. The checksum leaves out the top row, so the stamp stored there does not change the
 * value it records.
 */
#include "quarzel_tests/QualityPictures.h"

#include "px_core/G_Image.h"
#include "yr_core/R_Exception.h"
#include "yr_core/R_File.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

uint32_t pictureCrc(const G_Image& picture)
{
    if (picture.getHeight() < 2)
        return R_File::CRC32(nullptr, 0);
    // Starts at the second row; a picture of one row or none has the checksum of no bytes.
    const size_t bytes = size_t{picture.getWidth()} * (picture.getHeight() - 1) * sizeof(G_Color);
    return R_File::CRC32(&picture.getPixels()[picture.getWidth()], bytes);
}

void stampPicture(G_Image& picture)
{
    if (picture.getWidth() < 8 || picture.getHeight() < 1) {
        R_raise("A picture of %ux%u pixels cannot carry its stamp", picture.getWidth(), picture.getHeight());
    }
    uint32_t crc = pictureCrc(picture);
    // One hexadecimal digit per pixel, lowest digit last, as a grey level of 0..15: 0x1234ABCD
    // puts 13 in pixel 7 and 1 in pixel 0.
    for (int i = 7; i >= 0; --i) {
        const auto digit = static_cast<uint8_t>(crc & 0xF);
        picture.pixel(static_cast<unsigned>(i), 0) = G_Color(digit, digit, digit, 255);
        crc >>= 4;
    }
}

void composePicture(G_Image& picture, const G_Image& strip, const G_Image& captured)
{
    // Only the heights must agree. A wider strip or capture is cut at the right edge, a narrower
    // one leaves black beside it.
    if (picture.getHeight() != captured.getHeight() + kLabelHeight || strip.getHeight() != kLabelHeight) {
        R_raise("The quality picture does not fit its label and its capture");
    }
    std::fill(picture.getPixels(), picture.getPixels() + size_t{picture.getWidth()} * picture.getHeight(),
              G_Color(0, 0, 0, 255));
    const unsigned stripWidth = std::min(strip.getWidth(), picture.getWidth());
    for (unsigned y = 0; y < kLabelHeight; ++y)
        for (unsigned x = 0; x < stripWidth; ++x)
            picture.pixel(x, y) = strip.pixel(x, y);
    const unsigned width = std::min(captured.getWidth(), picture.getWidth());
    for (unsigned y = 0; y < captured.getHeight(); ++y)
        for (unsigned x = 0; x < width; ++x)
            picture.pixel(x, kLabelHeight + y) = captured.pixel(x, y);
    // Stamped last, because the checksum covers the finished rows; the stamp replaces the first
    // eight label pixels.
    stampPicture(picture);
}

void makeThumbnail(G_Image& thumbnail, const G_Image& source)
{
    const long sourceWidth = source.getWidth();
    // The clamp below needs last >= 0, so the source must hold at least one pixel.
    const long last = sourceWidth * static_cast<long>(source.getHeight()) - 1;
    const float stepX = static_cast<float>(source.getWidth()) / static_cast<float>(thumbnail.getWidth());
    const float stepY = static_cast<float>(source.getHeight()) / static_cast<float>(thumbnail.getHeight());
    const G_Color* pixels = source.getPixels();
    // The neighbours are taken by index, so at the left and right edges they wrap to the rows
    // beside: a colour of the neighbourhood all the same.
    const auto at = [&](long k) { return pixels[std::clamp(k, 0L, last)]; };
    for (unsigned i = 0; i < thumbnail.getHeight(); ++i)
        for (unsigned j = 0; j < thumbnail.getWidth(); ++j) {
            const long x = std::lround(static_cast<float>(j) * stepX);
            const long y = std::lround(static_cast<float>(i) * stepY);
            // The four diagonal neighbours are blended, not the pixel itself. From 640x480 to
            // 160x120 the step is 4: thumbnail pixel (1, 1) gives k = 2564 and reads 1923, 1925,
            // 3203 and 3205.
            const long k = y * sourceWidth + x;
            G_Color::bilinear(thumbnail.pixel(j, i), at(k - sourceWidth - 1), at(k - sourceWidth + 1),
                              at(k + sourceWidth - 1), at(k + sourceWidth + 1), 1.0f, 1.0f);
        }
}

std::string labelLine(const std::string& text)
{
    return text.substr(0, kLabelLineLength);
}

std::string qualityBaseName(unsigned number, bool thumbnail, bool onBoard)
{
    char name[32];
    // Number 3 as a thumbnail, not on-board, gives "IQ03T_LastE".
    std::snprintf(name, sizeof name, "IQ%02u%c_Last%c", number, thumbnail ? 'T' : 'I', onBoard ? 'I' : 'E');
    return name;
}

std::string projectPictureName(const std::string& baseName)
{
    return "Quality\\" + baseName + ".bmp";
}
