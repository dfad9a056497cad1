// PCX: run-length encoded (or raw) pictures of one 8-bit plane with the 256-colour palette at the
// end of the file, or of three 8-bit planes (red, green, blue) per row.

#include "ImageBytes.h"

namespace {

constexpr size_t HEADER_SIZE = 128;
constexpr size_t PALETTE_SIZE = 768;
constexpr uint8_t PALETTE_MARKER = 0x0C;

// Unpacks `out.size()` bytes of scan lines. Runs may cross line ends, as many writers let them.
void unpack(ImageBytes& in, bool encoded, std::vector<uint8_t>& out, size_t end)
{
    size_t i = 0;
    const size_t total = out.size();
    while (i < total) {
        if (in.position() >= end)
            in.fail("the file is truncated");
        uint8_t value = in.u8();
        size_t count = 1;
        if (encoded && (value & 0xC0) == 0xC0) {
            count = value & 0x3Fu;
            if (in.position() >= end)
                in.fail("the file is truncated");
            value = in.u8();
            if (count > total - i)
                in.fail("a run crosses the end of the picture");
        }
        for (size_t k = 0; k < count; ++k)
            out[i++] = value;
    }
}

} // namespace

void decodePcx(ImageBytes& in, DecodedImage& out)
{
    if (in.size() < HEADER_SIZE)
        in.fail("the file is truncated");
    if (in.u8() != 0x0A)
        in.fail("this is not a PCX file");
    in.skip(1); // version
    const uint8_t encoding = in.u8();
    const uint8_t bitsPerPlane = in.u8();
    const uint16_t xMin = in.u16();
    const uint16_t yMin = in.u16();
    const uint16_t xMax = in.u16();
    const uint16_t yMax = in.u16();
    in.seek(65);
    const uint8_t planes = in.u8();
    const unsigned bytesPerLine = in.u16();

    if (encoding > 1)
        in.fail("the encoding is unknown");
    if (bitsPerPlane != 8 || (planes != 1 && planes != 3))
        in.fail("only 8-bit palette and 24-bit PCX pictures are supported");
    if (xMax < xMin || yMax < yMin)
        in.fail("the picture frame is invalid");
    const unsigned width = xMax - xMin + 1u;
    const unsigned height = yMax - yMin + 1u;
    if (bytesPerLine < width)
        in.fail("the scan line is shorter than the picture");

    size_t dataEnd = in.size();
    const uint8_t* palette = nullptr;
    if (planes == 1) {
        if (in.size() < HEADER_SIZE + PALETTE_SIZE + 1 || in.at(in.size() - PALETTE_SIZE - 1) != PALETTE_MARKER)
            in.fail("the 256-colour palette is missing");
        dataEnd = in.size() - PALETTE_SIZE - 1;
        in.seek(dataEnd + 1);
        palette = in.take(PALETTE_SIZE);
    }
    in.seek(HEADER_SIZE);

    const size_t lineBytes = size_t{bytesPerLine} * planes;
    // A pair of bytes unpacks to at most 63: refuse a header that the data cannot cover.
    const size_t leastBytes = encoding ? lineBytes * height / 63 * 2 : lineBytes * height;
    if (width <= G_Image::MAX_SIDE && height <= G_Image::MAX_SIDE && leastBytes > dataEnd - HEADER_SIZE)
        in.fail("the file is truncated");
    allocateImage(out, width, height, in.name());

    std::vector<uint8_t> lines(lineBytes * height);
    unpack(in, encoding == 1, lines, dataEnd);

    for (unsigned y = 0; y < height; ++y) {
        const uint8_t* line = lines.data() + y * lineBytes;
        G_Color* row = out.pixels.data() + size_t{y} * width;
        for (unsigned x = 0; x < width; ++x) {
            if (palette) {
                const uint8_t* entry = palette + 3u * line[x];
                row[x] = G_Color(entry[0], entry[1], entry[2]);
            } else {
                row[x] = G_Color(line[x], line[bytesPerLine + x], line[2u * bytesPerLine + x]);
            }
        }
    }
}
