/*
 * Calls a paint function once per pixel, row by row, and turns pictures or text into byte vectors
 * for output.
 */
#include "ScenePictures.h"

#include <algorithm>

std::vector<uint8_t> bytesOf(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

uint8_t clampByte(float v)
{
    // Clamping comes before the cast because converting an out-of-range float is undefined;
    // fractions are dropped, so 254.9 gives 254.
    return static_cast<uint8_t>(std::clamp(v, 0.0f, 255.0f));
}

G_Image picture(unsigned size, const std::function<G_Color(unsigned x, unsigned y)>& paint)
{
    G_Image image(size, size);
    for (unsigned y = 0; y < size; ++y)
        for (unsigned x = 0; x < size; ++x)
            image.pixel(x, y) = paint(x, y);
    return image;
}

G_Image noisy(unsigned size, uint32_t seed, float r, float g, float b, float amount)
{
    Noise noise{seed};
    return picture(size, [&](unsigned, unsigned) {
        // One draw shifts all three channels, keeping the grain free of colour speckle.
        const float n = (noise.next() - 0.5f) * amount;
        return G_Color(clampByte(r + n), clampByte(g + n), clampByte(b + n));
    });
}

std::vector<uint8_t> tga(const G_Image& image)
{
    return writeTga(image, TgaLayout{.withAlpha = false, .runLength = true});
}
