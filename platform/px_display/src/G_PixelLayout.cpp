/*
 * Converts blocks of packed pixels between channel layouts, scaling to the nearest source pixel.
 * Equal layouts and sizes are copied row by row; otherwise each pixel is loaded into a 32-bit
 * word, its channels are widened to 0..255 through the source masks and packed again through the
 * destination masks.
 */
#include "G_PixelLayout.h"

#include <cstddef>
#include <cstring>

namespace {

// The mask's bits must be contiguous, because max serves as the channel's largest value: 0x07E0
// gives shift 5 and max 63.
struct Channel {
    uint32_t mask = 0;
    unsigned shift = 0;
    uint32_t max = 0;

    explicit Channel(uint32_t m) : mask(m)
    {
        if (!mask)
            return;
        // Ends only because a zero mask has already returned.
        while (!((mask >> shift) & 1u))
            ++shift;
        max = mask >> shift;
    }
    // 0..255; a missing channel is full.
    uint32_t read(uint32_t pixel) const
    {
        if (!mask)
            return 255;
        // Adding max / 2 rounds to nearest: 16 of 31 gives (4080 + 15) / 31 = 132, which write
        // turns back into 16.
        return (((pixel & mask) >> shift) * 255 + max / 2) / max;
    }
    uint32_t write(uint32_t value) const
    {
        if (!mask)
            return 0;
        return (((value * max + 127) / 255) << shift) & mask;
    }
};

uint32_t load(const uint8_t* p, unsigned bytes)
{
    // Bytes beyond the pixel's own stay zero.
    uint32_t value = 0;
    std::memcpy(&value, p, bytes);  // little-endian words
    return value;
}

}  // namespace

G_PixelLayout G_PixelLayout::of(const DDPIXELFORMAT& f)
{
    G_PixelLayout layout;
    layout.bits = f.dwRGBBitCount;
    layout.redMask = f.dwRBitMask;
    layout.greenMask = f.dwGBitMask;
    layout.blueMask = f.dwBBitMask;
    // The alpha mask counts only when the format's flag says it is present.
    layout.alphaMask = (f.dwFlags & DDPF_ALPHAPIXELS) ? f.dwRGBAlphaBitMask : 0;
    return layout;
}

G_PixelLayout G_PixelLayout::ofBits(unsigned bits)
{
    switch (bits) {
    case 16:
        return {16, 0, 0xF800, 0x07E0, 0x001F};
    case 24:
        return {24, 0, 0xFF0000, 0x00FF00, 0x0000FF};
    default:
        // Any count other than 16 or 24 lands here.
        return {32, 0xFF000000, 0xFF0000, 0x00FF00, 0x0000FF};
    }
}

void G_convertPixels(void* destination, int destinationPitch, const G_PixelLayout& to, unsigned width,
                     unsigned height, const void* source, int sourcePitch, const G_PixelLayout& from,
                     unsigned sourceWidth, unsigned sourceHeight)
{
    auto* out = static_cast<uint8_t*>(destination);
    const auto* in = static_cast<const uint8_t*>(source);
    const unsigned outBytes = to.bytes(), inBytes = from.bytes();
    // Copies only the pixels, leaving any padding between rows untouched.
    if (to == from && width == sourceWidth && height == sourceHeight) {
        for (unsigned y = 0; y < height; ++y)
            std::memcpy(out + static_cast<ptrdiff_t>(y) * destinationPitch,
                        in + static_cast<ptrdiff_t>(y) * sourcePitch, static_cast<size_t>(width) * outBytes);
        return;
    }
    const Channel inA(from.alphaMask), inR(from.redMask), inG(from.greenMask), inB(from.blueMask);
    const Channel outA(to.alphaMask), outR(to.redMask), outG(to.greenMask), outB(to.blueMask);
    for (unsigned y = 0; y < height; ++y) {
        // The 64-bit product cannot overflow, and the row stays below sourceHeight: row 3 of 4
        // from 8 reads row 6.
        const uint8_t* row = in + static_cast<ptrdiff_t>(static_cast<uint64_t>(y) * sourceHeight / height) * sourcePitch;
        uint8_t* target = out + static_cast<ptrdiff_t>(y) * destinationPitch;
        for (unsigned x = 0; x < width; ++x) {
            // The division comes before inBytes so that the offset falls on a whole pixel: x 1,
            // widths 3 to 2, 2 bytes gives 1 * 2.
            const uint32_t pixel = load(row + static_cast<uint64_t>(x) * sourceWidth / width * inBytes, inBytes);
            const uint32_t value = outA.write(inA.read(pixel)) | outR.write(inR.read(pixel)) |
                                   outG.write(inG.read(pixel)) | outB.write(inB.read(pixel));
            std::memcpy(target + static_cast<size_t>(x) * outBytes, &value, outBytes);
        }
    }
}
