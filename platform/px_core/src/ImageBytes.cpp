/*
 * Gives the decoders a cursor over the file's bytes that throws at the end of the data, and
 * guesses a format from the first bytes. The sequential reads go through take, which checks the
 * bounds before it advances, so a failed read leaves the position unchanged.
 */
#include "ImageBytes.h"

void throwImageError(const char* name, const char* reason)
{
    R_raise<G_ImageException>("Could not read picture %s: %s", name, reason);
}

void allocateImage(DecodedImage& image, unsigned width, unsigned height, const char* name)
{
    if (width == 0 || height == 0)
        throwImageError(name, "the picture has no pixels");
    if (width > G_Image::MAX_SIDE || height > G_Image::MAX_SIDE || size_t{width} * height > G_Image::MAX_PIXELS)
        throwImageError(name, "the picture is too large");
    image.width = width;
    image.height = height;
    image.pixels.assign(size_t{width} * height, G_Color());
}

void ImageBytes::seek(size_t position)
{
    // The end itself is a valid position; only the next read there fails.
    if (position > m_size)
        fail("the file is truncated");
    m_position = position;
}

void ImageBytes::skip(size_t count)
{
    // Comparing with what remains, not with position plus count, keeps a huge count from wrapping
    // round.
    if (count > remaining())
        fail("the file is truncated");
    m_position += count;
}

uint8_t ImageBytes::u8()
{
    return *take(1);
}

uint16_t ImageBytes::u16()
{
    const uint8_t* p = take(2);
    // Lowest byte first: 0x34 0x12 gives 0x1234.
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t ImageBytes::u32()
{
    const uint8_t* p = take(4);
    // Each byte is widened before shifting, as a promoted int could overflow at 24 bits.
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

const uint8_t* ImageBytes::take(size_t count)
{
    if (count > remaining())
        fail("the file is truncated");
    const uint8_t* p = m_data + m_position;
    m_position += count;
    return p;
}

// Leaves the reading position alone.
uint8_t ImageBytes::at(size_t offset) const
{
    if (offset >= m_size)
        fail("the file is truncated");
    return m_data[offset];
}

int sniffImageFormat(const uint8_t* data, size_t size)
{
    if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF)
        return G_Image::FORMAT_JPEG;
    if (size >= 2 && data[0] == 'B' && data[1] == 'M')
        return G_Image::FORMAT_BMP;
    if (size >= 4 && data[0] == 0x0A && data[1] <= 5 && data[2] <= 1 && data[3] == 8)
        return G_Image::FORMAT_PCX;
    // TGA has no signature: accept a header whose colour-map flag and picture type make sense.
    if (size >= 18 && data[1] <= 1 && (data[2] == 2 || data[2] == 10))
        return G_Image::FORMAT_TGA;
    return G_Image::FORMAT_AUTO;
}
