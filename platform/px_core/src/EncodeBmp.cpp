#include <px_core/G_Image.h>

namespace {

void put16(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t value)
{
    put16(out, value & 0xFFFFu);
    put16(out, value >> 16);
}

} // namespace

std::vector<uint8_t> G_Image::encodeBmp24() const
{
    constexpr uint32_t headersSize = 14 + 40;
    const uint32_t rowSize = (m_width * 3 + 3) / 4 * 4;
    const uint32_t imageSize = rowSize * m_height;

    std::vector<uint8_t> out;
    out.reserve(headersSize + imageSize);
    out.push_back('B');
    out.push_back('M');
    put32(out, headersSize + imageSize);
    put32(out, 0);
    put32(out, headersSize);
    put32(out, 40);
    put32(out, m_width);
    put32(out, m_height); // positive: rows bottom-up
    put16(out, 1);
    put16(out, 24);
    put32(out, 0); // no compression
    put32(out, imageSize);
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    for (unsigned y = m_height; y-- > 0;) {
        const G_Color* row = m_pixels.data() + size_t{y} * m_width;
        for (unsigned x = 0; x < m_width; ++x) {
            out.push_back(row[x].b);
            out.push_back(row[x].g);
            out.push_back(row[x].r);
        }
        out.resize(out.size() + (rowSize - m_width * 3), 0);
    }
    return out;
}
