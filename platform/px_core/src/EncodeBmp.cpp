/*
 * Writes a picture as an uncompressed 24-bit BMP: a 54-byte header, then the rows from the bottom
 * up. The buffer overload does the work and checks no bounds, so its caller must provide
 * bmp24Size() bytes; the vector overload allocates just that. Both size the rows through
 * rowSizeOf(), which keeps the buffer and the written data in step.
 */
#include <px_core/G_Image.h>

#include <cstring>

namespace {

constexpr uint32_t kHeadersSize = 14 + 40;

uint8_t* put16(uint8_t* out, uint32_t value)
{
    out[0] = static_cast<uint8_t>(value);
    out[1] = static_cast<uint8_t>(value >> 8);
    return out + 2;
}

// Low half first, so the bytes are little-endian on any machine: 0x12345678 becomes 78 56 34 12.
uint8_t* put32(uint8_t* out, uint32_t value)
{
    return put16(put16(out, value & 0xFFFFu), value >> 16);
}

// Rounds up to a multiple of 4: width 5 gives 16, width 4 gives 12.
uint32_t rowSizeOf(unsigned width)
{
    return (width * 3 + 3) / 4 * 4;
}

} // namespace

size_t G_Image::bmp24Size() const
{
    return kHeadersSize + size_t{rowSizeOf(m_width)} * m_height;
}

void G_Image::encodeBmp24(uint8_t* out, uint32_t pixelsPerMetre) const
{
    const uint32_t rowSize = rowSizeOf(m_width);
    const uint32_t imageSize = rowSize * m_height;
    *out++ = 'B';
    *out++ = 'M';
    out = put32(out, kHeadersSize + imageSize);
    out = put32(out, 0);
    out = put32(out, kHeadersSize);
    out = put32(out, 40);
    out = put32(out, m_width);
    out = put32(out, m_height); // positive: rows bottom-up
    out = put16(out, 1);
    out = put16(out, 24);
    out = put32(out, 0); // no compression
    out = put32(out, imageSize);
    out = put32(out, pixelsPerMetre);
    out = put32(out, pixelsPerMetre);
    out = put32(out, 0);
    out = put32(out, 0);
    const uint32_t padding = rowSize - m_width * 3;
    // Tests before decrementing, so the unsigned counter ends after row 0 and a height of 0 writes
    // no rows.
    for (unsigned y = m_height; y-- > 0;) {
        const G_Color* row = m_pixels.data() + size_t{y} * m_width;
        for (unsigned x = 0; x < m_width; ++x) {
            *out++ = row[x].b;
            *out++ = row[x].g;
            *out++ = row[x].r;
        }
        std::memset(out, 0, padding);
        out += padding;
    }
}

std::vector<uint8_t> G_Image::encodeBmp24() const
{
    std::vector<uint8_t> out(bmp24Size());
    encodeBmp24(out.data());
    return out;
}
