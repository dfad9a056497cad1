/*
 * Turns picture files or memory blocks into rows of G_Color pixels and can mirror them top to
 * bottom. Loading a file takes a format hint from its extension and passes it with the bytes to
 * the buffer loader, which weighs the hint against the content and runs one decoder over a
 * bounds-checked reader. The decoder fills a separate result, so a decode that throws leaves the
 * previous picture in place.
 */
#include <px_core/G_Image.h>

#include "ImageBytes.h"

#include <yr_core/R_File.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <strings.h>

G_ImageException::~G_ImageException() = default;
R_THROW_INSTANCE(G_ImageException);

G_Image::G_Image(unsigned width, unsigned height)
    : m_width(width), m_height(height), m_pixels(size_t{width} * height)
{
}

G_Image::G_Image(const char* fileName)
{
    load(fileName);
}

int G_Image::determineImageFormat(const char* fileName)
{
    const char* dot = std::strrchr(fileName, '.');
    if (!dot)
        return FORMAT_AUTO;
    const char* ext = dot + 1;
    if (strcasecmp(ext, "tga") == 0)
        return FORMAT_TGA;
    if (strcasecmp(ext, "pcx") == 0)
        return FORMAT_PCX;
    if (strcasecmp(ext, "jpg") == 0 || strcasecmp(ext, "jpeg") == 0)
        return FORMAT_JPEG;
    if (strcasecmp(ext, "bmp") == 0)
        return FORMAT_BMP;
    return FORMAT_AUTO;
}

void G_Image::load(const char* fileName)
{
    size_t size = 0;
    // Holding the bytes here frees them with R_File::free even when decoding throws.
    const std::unique_ptr<void, void (*)(void*)> bytes(File->load(fileName, &size), R_File::free);
    loadBuffer(determineImageFormat(fileName), bytes.get(), size, fileName);
}

void G_Image::loadBuffer(int format, const void* data, size_t size, const char* name)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    // The content decides when it carries a signature: a JPEG saved as ".tga" still loads.
    const int sniffed = sniffImageFormat(bytes, size);
    // TGA has no real signature, so a TGA match only fills in for a missing hint and never
    // overrules an extension.
    if (format == FORMAT_AUTO || (sniffed != FORMAT_AUTO && sniffed != FORMAT_TGA))
        format = sniffed;

    ImageBytes in(bytes, size, name);
    DecodedImage decoded;
    switch (format) {
    case FORMAT_TGA: decodeTga(in, decoded); break;
    case FORMAT_PCX: decodePcx(in, decoded); break;
    case FORMAT_JPEG: decodeJpeg(in, decoded); break;
    case FORMAT_BMP: decodeBmp(in, decoded); break;
    default: throwImageError(name, "the picture format is unknown");
    }
    m_width = decoded.width;
    m_height = decoded.height;
    m_pixels = std::move(decoded.pixels);
}

void G_Image::flipVertical()
{
    if (m_width == 0)
        return;
    // bottom is one past the lower row: height 5 swaps rows 0 and 4, then 1 and 3, and leaves row
    // 2.
    for (unsigned top = 0, bottom = m_height; top + 1 < bottom; ++top, --bottom)
        std::swap_ranges(&pixel(0, top), &pixel(0, top) + m_width, &pixel(0, bottom - 1));
}
