#pragma once
// A picture in memory: 32-bit pixels (G_Color: blue, green, red, alpha), rows top-down, no
// padding. Reads TGA (uncompressed and RLE, 24/32-bit), PCX (8-bit palette and 24-bit), JPEG and
// BMP (24/32-bit). Files are read through R_File (folders, then the data archive; Windows-style
// names). A file that cannot be read throws R_FileException, a picture that cannot be decoded
// G_ImageException; both name the file and leave the image as it was.

#include <px_core/G_Color.h>
#include <yr_core/R_Exception.h>

#include <cstddef>
#include <cstdint>
#include <vector>

class G_ImageException : public R_Exception {
public:
    ~G_ImageException() override;
};
R_THROW_EXTERN(G_ImageException);

class G_Image {
public:
    enum Format {
        FORMAT_AUTO = 0, // taken from the bytes themselves
        FORMAT_TGA,
        FORMAT_PCX,
        FORMAT_JPEG,
        FORMAT_BMP,
    };

    // Largest side and pixel count a picture may declare; keeps a lying header from asking for
    // gigabytes before its data has been checked.
    static constexpr unsigned MAX_SIDE = 16384;
    static constexpr size_t MAX_PIXELS = size_t{1} << 26;

    G_Image() = default;
    // Transparent black pixels.
    G_Image(unsigned width, unsigned height);
    explicit G_Image(const char* fileName);

    // The format named by the file's extension (case-insensitive); FORMAT_AUTO when unknown.
    static int determineImageFormat(const char* fileName);

    void load(const char* fileName);
    // `name` appears in error messages; buffers of no file pass what they came from.
    void loadBuffer(int format, const void* data, size_t size, const char* name = "memory buffer");

    unsigned getWidth() const { return m_width; }
    unsigned getHeight() const { return m_height; }
    G_Color* getPixels() { return m_pixels.data(); }
    const G_Color* getPixels() const { return m_pixels.data(); }
    G_Color& pixel(unsigned x, unsigned y) { return m_pixels[size_t{y} * m_width + x]; }
    const G_Color& pixel(unsigned x, unsigned y) const { return m_pixels[size_t{y} * m_width + x]; }

    // Reverses the row order in place (top-down <-> bottom-up).
    void flipVertical();

    // An uncompressed 24-bit Windows BMP file of the picture (alpha dropped).
    std::vector<uint8_t> encodeBmp24() const;
    // The same file into a buffer of bmp24Size() bytes, with the resolution given.
    size_t bmp24Size() const;
    void encodeBmp24(uint8_t* out, uint32_t pixelsPerMetre = 0) const;

private:
    unsigned m_width = 0;
    unsigned m_height = 0;
    std::vector<G_Color> m_pixels;
};
