// TGA: true-colour pictures, uncompressed (type 2) or run-length encoded (type 10), 24 or 32 bits
// per pixel, either row order and either column order.

#include "ImageBytes.h"

#include <algorithm>

namespace {

constexpr uint8_t TYPE_TRUECOLOR = 2;
constexpr uint8_t TYPE_TRUECOLOR_RLE = 10;
constexpr uint8_t ORIGIN_TOP = 0x20;
constexpr uint8_t ORIGIN_RIGHT = 0x10;

G_Color readPixel(const uint8_t* p, unsigned bytesPerPixel)
{
    G_Color c;
    c.b = p[0];
    c.g = p[1];
    c.r = p[2];
    c.a = bytesPerPixel == 4 ? p[3] : 255;
    return c;
}

} // namespace

void decodeTga(ImageBytes& in, DecodedImage& out)
{
    const uint8_t idLength = in.u8();
    const uint8_t colorMapType = in.u8();
    const uint8_t imageType = in.u8();
    in.skip(2); // first colour-map entry
    const uint16_t colorMapLength = in.u16();
    const uint8_t colorMapEntryBits = in.u8();
    in.skip(4); // origin
    const unsigned width = in.u16();
    const unsigned height = in.u16();
    const uint8_t bitsPerPixel = in.u8();
    const uint8_t descriptor = in.u8();

    if (imageType != TYPE_TRUECOLOR && imageType != TYPE_TRUECOLOR_RLE)
        in.fail("only true-colour TGA pictures are supported");
    if (colorMapType > 1)
        in.fail("the colour-map type is invalid");
    if (bitsPerPixel != 24 && bitsPerPixel != 32)
        in.fail("only 24- and 32-bit TGA pictures are supported");
    in.skip(idLength);
    // A true-colour picture may still carry a colour map; it is not used.
    if (colorMapType == 1)
        in.skip(size_t{colorMapLength} * ((colorMapEntryBits + 7u) / 8u));

    const unsigned bytesPerPixel = bitsPerPixel / 8u;
    const size_t pixelCount = size_t{width} * height;
    // Refuse before allocating when the data cannot possibly cover the picture: a raw picture needs
    // every byte, a run-length packet covers at most 128 pixels.
    const size_t leastBytes = imageType == TYPE_TRUECOLOR
        ? pixelCount * bytesPerPixel
        : (pixelCount + 127) / 128 * (1 + bytesPerPixel);
    if (width <= G_Image::MAX_SIDE && height <= G_Image::MAX_SIDE && leastBytes > in.remaining())
        in.fail("the file is truncated");
    allocateImage(out, width, height, in.name());

    // Pixels in file order; rows and columns are put right afterwards.
    std::vector<G_Color>& px = out.pixels;
    if (imageType == TYPE_TRUECOLOR) {
        const uint8_t* p = in.take(pixelCount * bytesPerPixel);
        for (size_t i = 0; i < pixelCount; ++i, p += bytesPerPixel)
            px[i] = readPixel(p, bytesPerPixel);
    } else {
        size_t i = 0;
        while (i < pixelCount) {
            const uint8_t header = in.u8();
            const size_t count = (header & 0x7Fu) + 1u;
            if (count > pixelCount - i)
                in.fail("a run crosses the end of the picture");
            if (header & 0x80) {
                const G_Color c = readPixel(in.take(bytesPerPixel), bytesPerPixel);
                for (size_t k = 0; k < count; ++k)
                    px[i++] = c;
            } else {
                const uint8_t* p = in.take(count * bytesPerPixel);
                for (size_t k = 0; k < count; ++k, p += bytesPerPixel)
                    px[i++] = readPixel(p, bytesPerPixel);
            }
        }
    }

    if (!(descriptor & ORIGIN_TOP)) {
        for (unsigned top = 0, bottom = height - 1; top < bottom; ++top, --bottom)
            std::swap_ranges(px.begin() + size_t{top} * width, px.begin() + size_t{top + 1} * width,
                             px.begin() + size_t{bottom} * width);
    }
    if (descriptor & ORIGIN_RIGHT) {
        for (unsigned y = 0; y < height; ++y)
            std::reverse(px.begin() + size_t{y} * width, px.begin() + size_t{y + 1} * width);
    }
}
