/*
 * Rasterises device triangles into a depth and colour buffer, so that two renderings can be
 * compared pixel by pixel. Both buffers keep their contents between draw calls, so successive
 * lists build up one picture. The comparison and the saved picture read coverage from depth alone,
 * where the initial 2.0 marks a pixel as untouched.
 */
#include "ScreenImage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

ScreenImage::ScreenImage(int width, int height)
    : m_width(width), m_height(height), m_depth(size_t(width) * height, 2.0f), m_colour(size_t(width) * height * 3, 0.0f)
{
}

namespace {
float channel(uint32_t word, int shift)
{
    return float((word >> shift) & 0xFF);
}

// Twice the signed area of the triangle a, b, p; its sign tells on which side of the line ab the
// point lies.
double edge(double ax, double ay, double bx, double by, double px, double py)
{
    return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
}
}

void ScreenImage::draw(const std::vector<DeviceTriangle>& triangles)
{
    for (const DeviceTriangle& t : triangles) {
        const DeviceVertex& a = t.corner[0];
        const DeviceVertex& b = t.corner[1];
        const DeviceVertex& c = t.corner[2];
        const double area = edge(a.x, a.y, b.x, b.y, c.x, c.y);
        if (area == 0.0)
            continue;
        // Rounding inwards keeps only pixel centres within the bounds: x from 0.2 to 3.7 gives
        // columns 1 to 3.
        const int x0 = std::max(0, int(std::ceil(std::min({a.x, b.x, c.x}))));
        const int x1 = std::min(m_width - 1, int(std::floor(std::max({a.x, b.x, c.x}))));
        const int y0 = std::max(0, int(std::ceil(std::min({a.y, b.y, c.y}))));
        const int y1 = std::min(m_height - 1, int(std::floor(std::max({a.y, b.y, c.y}))));
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                // Dividing by the signed area makes the weights positive inside for either
                // winding. With a (0,0), b (4,0), c (0,4) the area is 16, and pixel (1,1) gets
                // 0.5, 0.25, 0.25.
                const double wa = edge(b.x, b.y, c.x, c.y, x, y) / area;
                const double wb = edge(c.x, c.y, a.x, a.y, x, y) / area;
                const double wc = 1.0 - wa - wb;
                if (wa < 0.0 || wb < 0.0 || wc < 0.0)
                    continue;
                const float z = float(wa * a.z + wb * b.z + wc * c.z);
                const int i = index(x, y);
                // At equal depth the earlier triangle stays, which also settles pixels on a shared
                // edge.
                if (z >= m_depth[size_t(i)])
                    continue;
                m_depth[size_t(i)] = z;
                for (int k = 0; k < 3; ++k) {
                    const int shift = 16 - 8 * k;
                    m_colour[size_t(3 * i + k)] = float(wa * channel(a.diffuse, shift) + wb * channel(b.diffuse, shift)
                                                        + wc * channel(c.diffuse, shift));
                }
            }
    }
}

// Loops over this image's size, so the other must have the same dimensions.
int ScreenImage::countDifferences(const ScreenImage& other, float colourTolerance, float depthTolerance) const
{
    int differences = 0;
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x) {
            if (covered(x, y) != other.covered(x, y)) {
                ++differences;
                continue;
            }
            if (!covered(x, y))
                continue;
            bool same = std::fabs(depth(x, y) - other.depth(x, y)) <= depthTolerance;
            for (int k = 0; k < 3; ++k)
                same = same && std::fabs(colour(x, y)[k] - other.colour(x, y)[k]) <= colourTolerance;
            differences += same ? 0 : 1;
        }
    return differences;
}

void ScreenImage::savePPM(const char* path) const
{
    FILE* f = std::fopen(path, "wb");
    if (!f)
        return;
    std::fprintf(f, "P6\n%d %d\n255\n", m_width, m_height);
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x) {
            unsigned char rgb[3] = {0, 0, 64};
            // Clamped before the cast, since a value outside 0..255 would wrap.
            if (covered(x, y))
                for (int k = 0; k < 3; ++k)
                    rgb[k] = static_cast<unsigned char>(std::lround(std::clamp(colour(x, y)[k], 0.0f, 255.0f)));
            std::fwrite(rgb, 1, 3, f);
        }
    std::fclose(f);
}
