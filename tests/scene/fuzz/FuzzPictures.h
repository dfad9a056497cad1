#pragma once
// Picture files for the shaped inputs: small TGA pictures, raw or run-length encoded, or a bare
// header declaring up to 16384 x 16384 pixels over a few bytes of runs.

#include "FuzzShapes.h"
#include "PictureWriters.h"

#include <px_core/G_Image.h>

inline std::vector<uint8_t> fuzzPicture(FuzzShapes& in)
{
    if (in.byte() < 32) {
        const uint16_t width = in.u16() % 16385, height = in.u16() % 16385;
        std::vector<uint8_t> file = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                     static_cast<uint8_t>(width), static_cast<uint8_t>(width >> 8),
                                     static_cast<uint8_t>(height), static_cast<uint8_t>(height >> 8), 32, 0x20};
        // Runs of 128 pixels of one colour, as many as the input asks.
        for (uint32_t k = in.count(1u << 14); k-- > 0;)
            file.insert(file.end(), {0xFF, 1, 2, 3, 4});
        return file;
    }
    G_Image picture(1 + in.byte() % 16, 1 + in.byte() % 16);
    for (unsigned i = 0; i < picture.getWidth() * picture.getHeight(); ++i)
        picture.getPixels()[i] = G_Color(in.byte(), in.byte(), in.byte(), in.byte());
    return writeTga(picture, TgaLayout{.withAlpha = in.flag(), .runLength = in.flag(), .topDown = in.flag()});
}
