#pragma once
// Drawn triangles as the tests compare them: device vertices resolved out of whatever numbering
// a pipeline used, and a small depth-tested rasteriser that turns a triangle list into a picture,
// so that two renderings of one scene compare however their triangles were cut.

#include <cstdint>
#include <vector>

struct DeviceVertex {
    float x = 0.0f, y = 0.0f, z = 0.0f, rhw = 0.0f;
    uint32_t diffuse = 0, specular = 0;
    float u = 0.0f, v = 0.0f;  // first texture coordinate set
};

struct DeviceTriangle {
    DeviceVertex corner[3];
};

class ScreenImage {
public:
    ScreenImage(int width, int height);

    // Pixel centres at integers; a pixel takes the nearest triangle (smaller depth), coloured by
    // the diffuse words interpolated across it. Back-to-front order does not matter.
    void draw(const std::vector<DeviceTriangle>& triangles);

    int width() const { return m_width; }
    int height() const { return m_height; }
    bool covered(int x, int y) const { return m_depth[index(x, y)] < 2.0f; }
    float depth(int x, int y) const { return m_depth[index(x, y)]; }
    // Red, green, blue on 0..255.
    const float* colour(int x, int y) const { return &m_colour[3 * index(x, y)]; }

    // Pixels whose coverage differs, or whose colour differs by more than colourTolerance in a
    // channel, or depth by more than depthTolerance.
    int countDifferences(const ScreenImage& other, float colourTolerance, float depthTolerance) const;
    // A portable pixmap of the colours (uncovered pixels dark blue), for looking at a failure.
    void savePPM(const char* path) const;

private:
    int index(int x, int y) const { return y * m_width + x; }

    int m_width, m_height;
    std::vector<float> m_depth;
    std::vector<float> m_colour;
};
