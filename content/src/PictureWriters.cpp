/*
 * Encodes pictures in memory as TGA, PCX or JPEG files and returns the bytes. The TGA and PCX
 * writers append a header and then the rows to one growing vector, so the order of the pushes is
 * the file layout. Both PCX writers share a header and a line packer but differ in planes and
 * trailing palette. JPEG is left to libjpeg, which fills a buffer of its own.
 */
#include "PictureWriters.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include <jpeglib.h>

namespace {

// Low byte first, whatever the machine's byte order; bits above the sixteenth are dropped, so a
// value must not exceed 65535.
void put16(std::vector<uint8_t>& out, unsigned value)
{
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void putPixel(std::vector<uint8_t>& out, const G_Color& c, bool withAlpha)
{
    out.push_back(c.b);
    out.push_back(c.g);
    out.push_back(c.r);
    if (withAlpha)
        out.push_back(c.a);
}

// Run-length packets of one row: a run of 2 or more equal pixels becomes a repeat packet, the
// rest literal packets; neither crosses the row end, as readers of the format expect.
void packTgaRow(std::vector<uint8_t>& out, const G_Color* row, unsigned width, bool withAlpha)
{
    unsigned x = 0;
    while (x < width) {
        unsigned run = 1;
        // The packet's low seven bits hold the count minus one, so 128 pixels is the longest run:
        // 5 equal pixels give 0x84 and one pixel.
        while (x + run < width && run < 128 && row[x + run] == row[x])
            ++run;
        if (run >= 2) {
            out.push_back(static_cast<uint8_t>(0x80 | (run - 1)));
            putPixel(out, row[x], withAlpha);
            x += run;
            continue;
        }
        unsigned literal = 1;
        // A literal stops just before the next equal pair, so that the pair can open a repeat
        // packet: A B B C C becomes literal A, repeat B, repeat C.
        while (x + literal < width && literal < 128
               && !(x + literal + 1 < width && row[x + literal] == row[x + literal + 1]))
            ++literal;
        out.push_back(static_cast<uint8_t>(literal - 1));
        for (unsigned k = 0; k < literal; ++k)
            putPixel(out, row[x + k], withAlpha);
        x += literal;
    }
}

void packPcxLine(std::vector<uint8_t>& out, const uint8_t* line, unsigned count)
{
    unsigned x = 0;
    while (x < count) {
        unsigned run = 1;
        while (x + run < count && run < 63 && line[x + run] == line[x])
            ++run;
        // A single byte of 0xC0 or more would read as a count, so it goes out behind a count of
        // one: 0xC5 becomes 0xC1 0xC5, while a lone 0x12 stays one byte.
        if (run > 1 || (line[x] & 0xC0) == 0xC0)
            out.push_back(static_cast<uint8_t>(0xC0 | run));
        out.push_back(line[x]);
        x += run;
    }
}

std::vector<uint8_t> pcxHeader(unsigned width, unsigned height, unsigned planes)
{
    std::vector<uint8_t> out;
    out.reserve(128);
    out.push_back(0x0A); // manufacturer
    out.push_back(5);    // version 3.0 with 256-colour palette
    out.push_back(1);    // run-length encoded
    out.push_back(8);    // bits per plane
    put16(out, 0);
    put16(out, 0);
    // The corners are inclusive, so the last column and row are stored; width and height must be
    // at least 1, or these wrap to 65535.
    put16(out, width - 1);
    put16(out, height - 1);
    put16(out, 72);
    put16(out, 72);
    out.resize(out.size() + 48 + 1, 0); // 16-colour palette, reserved
    out.push_back(static_cast<uint8_t>(planes));
    // Width 5 gives 6; the writers must pack lines of this same length.
    put16(out, (width + 1) / 2 * 2); // bytes per line, even
    put16(out, 1);                   // colour palette
    out.resize(128, 0);
    return out;
}

} // namespace

std::vector<uint8_t> writeTga(const G_Image& image, const TgaLayout& layout)
{
    std::vector<uint8_t> out;
    out.push_back(0); // no id
    out.push_back(0); // no colour map
    out.push_back(layout.runLength ? 10 : 2);
    out.resize(out.size() + 5 + 4, 0); // colour-map fields, origin
    put16(out, image.getWidth());
    put16(out, image.getHeight());
    out.push_back(layout.withAlpha ? 32 : 24);
    out.push_back(static_cast<uint8_t>((layout.topDown ? 0x20 : 0) | (layout.withAlpha ? 8 : 0)));
    for (unsigned i = 0; i < image.getHeight(); ++i) {
        const unsigned y = layout.topDown ? i : image.getHeight() - 1 - i;
        const G_Color* row = &image.pixel(0, y);
        if (layout.runLength) {
            packTgaRow(out, row, image.getWidth(), layout.withAlpha);
        } else {
            for (unsigned x = 0; x < image.getWidth(); ++x)
                putPixel(out, row[x], layout.withAlpha);
        }
    }
    return out;
}

std::vector<uint8_t> writePcx8(unsigned width, unsigned height, const std::vector<uint8_t>& indices,
                               const std::vector<G_Color>& palette)
{
    if (indices.size() != size_t{width} * height || palette.size() != 256)
        throw std::invalid_argument("writePcx8: size mismatch");
    std::vector<uint8_t> out = pcxHeader(width, height, 1);
    // With an odd width the extra last byte is never written and stays zero.
    std::vector<uint8_t> line((width + 1) / 2 * 2, 0);
    for (unsigned y = 0; y < height; ++y) {
        std::copy_n(indices.begin() + size_t{y} * width, width, line.begin());
        packPcxLine(out, line.data(), static_cast<unsigned>(line.size()));
    }
    out.push_back(0x0C);
    for (const G_Color& c : palette) {
        out.push_back(c.r);
        out.push_back(c.g);
        out.push_back(c.b);
    }
    return out;
}

std::vector<uint8_t> writePcx24(const G_Image& image)
{
    const unsigned width = image.getWidth();
    const unsigned bytesPerLine = (width + 1) / 2 * 2;
    std::vector<uint8_t> out = pcxHeader(width, image.getHeight(), 3);
    std::vector<uint8_t> plane(bytesPerLine, 0);
    for (unsigned y = 0; y < image.getHeight(); ++y) {
        for (int channel = 0; channel < 3; ++channel) {
            for (unsigned x = 0; x < width; ++x) {
                const G_Color& c = image.pixel(x, y);
                plane[x] = channel == 0 ? c.r : channel == 1 ? c.g : c.b;
            }
            // Each plane is packed on its own, so no run crosses from red into green or blue.
            packPcxLine(out, plane.data(), bytesPerLine);
        }
    }
    return out;
}

std::vector<uint8_t> writeJpeg(const G_Image& image, int quality)
{
    // libjpeg only fails here on a programming error (bad parameters); its default handler
    // prints and exits, which is acceptable for a build tool.
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = image.getWidth();
    info.image_height = image.getHeight();
    info.input_components = 4;
    // The pixels are read as they lie in memory, so G_Color must stay four bytes in the order b,
    // g, r, a.
    info.in_color_space = JCS_EXT_BGRA;
    jpeg_set_defaults(&info);
    // Must follow jpeg_set_defaults, which sets a quality of its own; TRUE keeps the quantisation
    // tables within baseline range.
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // libjpeg's row pointer is not const but it only reads the input rows.
        JSAMPROW row = const_cast<JSAMPROW>(reinterpret_cast<const JSAMPLE*>(&image.pixel(0, info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // jpeg_finish_compress has set buffer and size by now; libjpeg allocated the buffer with
    // malloc and leaves it to the caller, hence the copy and the free.
    std::vector<uint8_t> out(buffer, buffer + size);
    std::free(buffer);
    return out;
}
