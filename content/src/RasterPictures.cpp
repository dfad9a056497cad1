#include "RasterPictures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

constexpr unsigned kSide = 256;
constexpr float kTau = 6.2831853f;

uint8_t channel(float value)
{
    return static_cast<uint8_t>(std::clamp(value, 0.0f, 255.0f) + 0.5f);
}

template <class Shade>
G_Image draw(Shade shade)
{
    G_Image image(kSide, kSide);
    for (unsigned y = 0; y < kSide; ++y)
        for (unsigned x = 0; x < kSide; ++x) {
            float r, g, b;
            shade(static_cast<float>(x), static_cast<float>(y), x, y, r, g, b);
            image.pixel(x, y) = G_Color(channel(r), channel(g), channel(b));
        }
    return image;
}

// 1 on the lines of a grid of `period` pixels that are `width` pixels wide, else 0.
float gridLine(unsigned x, unsigned y, unsigned period, unsigned width)
{
    return (x % period < width || y % period < width) ? 1.0f : 0.0f;
}

}  // namespace

G_Image drawFillrateMap()
{
    // Brushed dark steel with a fine grid and a hatch of single-pixel diagonals; no channel
    // above 60, so four additive layers reach at most 240.
    return draw([](float fx, float fy, unsigned x, unsigned y, float& r, float& g, float& b) {
        const float brushed = 6.0f * std::sin(fy * 0.9f + 3.0f * std::sin(fx * 0.05f));
        const float hatch = ((x + y) % 5 == 0) ? 8.0f : 0.0f;
        const float grid = 18.0f * gridLine(x, y, 32, 1) + 8.0f * gridLine(x, y, 8, 1);
        const float glow = 10.0f * std::sin(fx * kTau / 256.0f) * std::sin(fy * kTau / 128.0f);
        const float base = 22.0f + brushed + hatch + grid;
        r = std::min(base + glow, 60.0f);
        g = std::min(base + 4.0f, 60.0f);
        b = std::min(base + 12.0f - glow, 60.0f);
    });
}

G_Image drawPolygonTiles()
{
    // 8 x 8 tiles of stepped hues, each with a one-pixel frame and a ring.
    return draw([](float fx, float fy, unsigned x, unsigned y, float& r, float& g, float& b) {
        const unsigned tile = (x / 32) + 8 * (y / 32);
        const float hue = static_cast<float>((tile * 37) % 64) / 64.0f * kTau;
        const float cx = fx - static_cast<float>(x / 32 * 32) - 15.5f, cy = fy - static_cast<float>(y / 32 * 32) - 15.5f;
        const float ring = std::fabs(std::sqrt(cx * cx + cy * cy) - 9.0f) < 1.2f ? 1.0f : 0.0f;
        const float frame = gridLine(x, y, 32, 1);
        const float level = 150.0f - 110.0f * frame + 90.0f * ring;
        r = level * (0.6f + 0.4f * std::sin(hue));
        g = level * (0.6f + 0.4f * std::sin(hue + 2.094f));
        b = level * (0.6f + 0.4f * std::sin(hue + 4.189f));
    });
}

G_Image drawPolygonRings()
{
    // Rings around the centre, finer outwards, crossed by eight spokes.
    return draw([](float fx, float fy, unsigned, unsigned, float& r, float& g, float& b) {
        const float dx = fx - 127.5f, dy = fy - 127.5f;
        const float radius = std::sqrt(dx * dx + dy * dy);
        const float rings = 0.5f + 0.5f * std::cos(radius * radius * 0.004f);
        const float spoke = std::fabs(std::sin(std::atan2(dy, dx) * 4.0f)) < 0.06f ? 1.0f : 0.0f;
        r = 60.0f + 195.0f * rings;
        g = 40.0f + 150.0f * rings * (1.0f - spoke) + 200.0f * spoke;
        b = 200.0f - 120.0f * rings;
    });
}

G_Image drawPlasmaSource()
{
    return draw([](float fx, float fy, unsigned, unsigned, float& r, float& g, float& b) {
        r = 128.0f + 127.0f * std::sin(fx * 0.049f + 2.0f * std::sin(fy * 0.031f));
        g = 128.0f + 127.0f * std::sin(fy * 0.043f + 1.5f * std::cos(fx * 0.027f));
        b = 128.0f + 127.0f * std::sin((fx + fy) * 0.037f + 1.0f);
    });
}

G_Image drawTextureSource()
{
    // Light stone with a fine crack pattern and a 16-pixel checker, so that each tinted copy
    // shows its colour and its texels.
    return draw([](float fx, float fy, unsigned x, unsigned y, float& r, float& g, float& b) {
        const float checker = ((x / 16 + y / 16) % 2) ? 30.0f : 0.0f;
        const float grain = 20.0f * std::sin(fx * 1.7f + 1.3f * std::sin(fy * 0.7f));
        const float crack = (std::fabs(std::sin(fx * 0.11f) * 40.0f + 128.0f - fy) < 1.0f || x % 64 == 0) ? -120.0f : 0.0f;
        const float level = 200.0f + grain - checker + crack;
        r = level;
        g = level;
        b = level;
    });
}

G_Image drawTunnelBase()
{
    // Bricks of 32 x 16 pixels in rows offset by half a brick, with two-pixel mortar.
    return draw([](float fx, float fy, unsigned x, unsigned y, float& r, float& g, float& b) {
        const unsigned row = y / 16;
        const unsigned shifted = x + (row % 2) * 16;
        const bool mortar = y % 16 < 2 || shifted % 32 < 2;
        const float variation = 25.0f * std::sin(static_cast<float>(shifted / 32 * 7 + row * 3));
        const float speckle = 12.0f * std::sin(fx * 2.3f) * std::sin(fy * 1.9f);
        if (mortar) {
            r = g = b = 70.0f;
        } else {
            r = 190.0f + variation + speckle;
            g = 95.0f + variation * 0.5f + speckle;
            b = 60.0f + speckle;
        }
    });
}

G_Image drawTunnelDetail()
{
    // Single-pixel checkers and lines between 120 and 255: multiplied over the bricks, they
    // shimmer under point sampling and fade to an even grey under mip filtering.
    return draw([](float, float, unsigned x, unsigned y, float& r, float& g, float& b) {
        const bool fine = ((x + y) % 2) == 0;
        const bool line = x % 4 == 0 || y % 8 == 0;
        const float level = line ? 120.0f : (fine ? 255.0f : 190.0f);
        r = level;
        g = level;
        b = std::min(255.0f, level + 20.0f);
    });
}

std::vector<RasterPicture> rasterPictures()
{
    std::vector<RasterPicture> pictures;
    pictures.push_back({"data/fillrate/map8.jpg", drawFillrateMap()});
    pictures.push_back({"data/npixel/back.jpg", drawPolygonTiles()});
    pictures.push_back({"data/npixel/ball1.jpg", drawPolygonRings()});
    pictures.push_back({"data/npixel/map1.jpg", drawPlasmaSource()});
    pictures.push_back({"data/texture/map1.jpg", drawTextureSource()});
    pictures.push_back({"data/filtertest/map2.jpg", drawTunnelBase()});
    pictures.push_back({"data/filtertest/map1.jpg", drawTunnelDetail()});
    return pictures;
}
