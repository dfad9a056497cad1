// PCX: run-length encoded (or raw) pictures of one 8-bit plane with the 256-colour palette at the
// end of the file, or of three 8-bit planes (red, green, blue) per row.

#include "ImageBytes.h"

#include <algorithm>
#include <string>

namespace {

constexpr size_t HEADER_SIZE = 128;
constexpr size_t PALETTE_SIZE = 768;
constexpr uint8_t PALETTE_MARKER = 0x0C;
// Writers pad a scan line to an even length and some a few bytes more; a longer line is a lie
// that would only make the decoder read and keep bytes no pixel uses.
constexpr unsigned MAX_LINE_PADDING = 8;

// Unpacks scan lines one at a time, so only one line is ever held besides the pixels. Runs may
// cross line ends, as many writers let them, but not the end of the picture.
class LineUnpacker {
public:
    LineUnpacker(ImageBytes& in, bool encoded, size_t end, size_t pictureBytes)
        : m_in(in), m_encoded(encoded), m_end(end), m_uncovered(pictureBytes) {}

    void next(std::vector<uint8_t>& line)
    {
        for (size_t i = 0; i < line.size();) {
            if (m_runLeft == 0)
                startRun();
            const size_t count = std::min(m_runLeft, line.size() - i);
            std::fill_n(line.begin() + static_cast<ptrdiff_t>(i), count, m_value);
            m_runLeft -= count;
            i += count;
        }
    }

private:
    void startRun()
    {
        m_value = byte();
        m_runLeft = 1;
        if (m_encoded && (m_value & 0xC0) == 0xC0) {
            m_runLeft = m_value & 0x3Fu;
            m_value = byte();
        }
        if (m_runLeft > m_uncovered)
            m_in.fail("a run crosses the end of the picture");
        m_uncovered -= m_runLeft;
    }

    uint8_t byte()
    {
        if (m_in.position() >= m_end)
            m_in.fail("the file is truncated");
        return m_in.u8();
    }

    ImageBytes& m_in;
    const bool m_encoded;
    const size_t m_end;
    size_t m_uncovered;  // bytes of the picture no run has covered yet
    size_t m_runLeft = 0;
    uint8_t m_value = 0;
};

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
    const unsigned lineNeeds = (width + 1u) / 2u * 2u;  // 8 bits per pixel and plane
    if (bytesPerLine > lineNeeds + MAX_LINE_PADDING) {
        const std::string reason = "a scan line of " + std::to_string(bytesPerLine) +
                                   " bytes is too long for the picture's width of " + std::to_string(width);
        in.fail(reason.c_str());
    }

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

    LineUnpacker unpacker(in, encoding == 1, dataEnd, lineBytes * height);
    std::vector<uint8_t> line(lineBytes);
    for (unsigned y = 0; y < height; ++y) {
        unpacker.next(line);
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
