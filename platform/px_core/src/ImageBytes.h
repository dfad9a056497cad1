#pragma once
// Shared ground of the picture decoders: a bounds-checked reader over the file's bytes, the
// decoded result and the one way a decoder fails.

#include <px_core/G_Image.h>

#include <cstddef>
#include <cstdint>
#include <vector>

struct DecodedImage {
    unsigned width = 0;
    unsigned height = 0;
    std::vector<G_Color> pixels;
};

[[noreturn]] void throwImageError(const char* name, const char* reason);

// Checks the declared size against the library's limits and allocates the pixels.
void allocateImage(DecodedImage& image, unsigned width, unsigned height, const char* name);

class ImageBytes {
public:
    ImageBytes(const uint8_t* data, size_t size, const char* name) : m_data(data), m_size(size), m_name(name) {}

    size_t size() const { return m_size; }
    size_t position() const { return m_position; }
    size_t remaining() const { return m_size - m_position; }
    const char* name() const { return m_name; }

    void seek(size_t position);
    void skip(size_t count);
    uint8_t u8();
    uint16_t u16();
    uint32_t u32();
    int32_t i32() { return static_cast<int32_t>(u32()); }
    // The next `count` bytes, which must exist.
    const uint8_t* take(size_t count);
    // Byte at an absolute offset, which must exist.
    uint8_t at(size_t offset) const;

    [[noreturn]] void fail(const char* reason) const { throwImageError(m_name, reason); }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_position = 0;
    const char* m_name;
};

void decodeTga(ImageBytes& in, DecodedImage& out);
void decodePcx(ImageBytes& in, DecodedImage& out);
void decodeBmp(ImageBytes& in, DecodedImage& out);
void decodeJpeg(ImageBytes& in, DecodedImage& out);

// Format recognised from the first bytes; FORMAT_AUTO when none fits.
int sniffImageFormat(const uint8_t* data, size_t size);
