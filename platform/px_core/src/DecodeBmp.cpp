// BMP: uncompressed 24- and 32-bit Windows bitmaps, bottom-up (positive height) or top-down.

#include "ImageBytes.h"

#include <cstdlib>

namespace {

constexpr size_t FILE_HEADER_SIZE = 14;
constexpr uint32_t INFO_HEADER_SIZE = 40;
constexpr uint32_t BI_RGB = 0;

} // namespace

void decodeBmp(ImageBytes& in, DecodedImage& out)
{
    if (in.u8() != 'B' || in.u8() != 'M')
        in.fail("this is not a BMP file");
    in.skip(8); // file size, reserved
    const uint32_t pixelOffset = in.u32();
    const uint32_t headerSize = in.u32();
    const int32_t width = in.i32();
    const int32_t height = in.i32();
    const uint16_t planes = in.u16();
    const uint16_t bitsPerPixel = in.u16();
    const uint32_t compression = in.u32();

    if (headerSize < INFO_HEADER_SIZE)
        in.fail("the bitmap header is of an unsupported kind");
    if (planes != 1 || (bitsPerPixel != 24 && bitsPerPixel != 32) || compression != BI_RGB)
        in.fail("only uncompressed 24- and 32-bit BMP pictures are supported");
    // INT32_MIN has no positive counterpart, so std::abs below could not negate it.
    if (width <= 0 || height == 0 || height == INT32_MIN)
        in.fail("the picture size is invalid");
    // With the smallest header accepted, pixels start at byte 54 or later; the seek below passes
    // over any extra header fields.
    if (pixelOffset < FILE_HEADER_SIZE + headerSize)
        in.fail("the pixel data overlaps the header");

    const unsigned w = static_cast<unsigned>(width);
    const unsigned h = static_cast<unsigned>(std::abs(height));
    const bool bottomUp = height > 0;
    const unsigned bytesPerPixel = bitsPerPixel / 8u;
    // Rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits take 15 bytes, stored as 16.
    const size_t rowSize = (size_t{w} * bytesPerPixel + 3) / 4 * 4;
    in.seek(pixelOffset);
    // Checked before allocating, so a short file cannot claim a large picture. The side limits
    // keep the product small enough for size_t; larger sides are left to allocateImage.
    if (w <= G_Image::MAX_SIDE && h <= G_Image::MAX_SIDE && rowSize * h > in.remaining())
        in.fail("the file is truncated");
    allocateImage(out, w, h, in.name());

    // Writers disagree on the fourth byte of a 32-bit bitmap: most leave it zero. A picture whose
    // alpha is zero everywhere is taken as opaque.
    bool anyAlpha = false;
    for (unsigned y = 0; y < h; ++y) {
        const uint8_t* src = in.take(rowSize);
        // Rows are stored top-down in memory: in a bottom-up file of height 3, the first row read
        // goes to row 2.
        G_Color* row = out.pixels.data() + size_t{bottomUp ? h - 1 - y : y} * w;
        for (unsigned x = 0; x < w; ++x, src += bytesPerPixel) {
            row[x].b = src[0];
            row[x].g = src[1];
            row[x].r = src[2];
            row[x].a = bytesPerPixel == 4 ? src[3] : 255;
            // 24-bit pixels were just given 255, so the opaque pass below can only apply to 32-bit
            // pictures.
            anyAlpha = anyAlpha || row[x].a != 0;
        }
    }
    if (!anyAlpha) {
        for (G_Color& c : out.pixels)
            c.a = 255;
    }
}
