// The speed tests against plain GL, in one run at 640x480x32 on EGL: the fill-rate tests' texel
// rates from their own step and result, the polygon tests' triangle rates and the texture
// tests' frame rates, each beside a plain GL loop that draws the same layers, vertex arrays or
// textured grid with the same texture, blending and timing (a drain, the frame, a wait for the
// device). The fill-rate loop also draws each layer as the test's device does (the plate clipped
// to the screen: four triangles over eight vertices) into and from the same formats without
// alpha, so that the pair compares the engine's cost rather than a lighter drawing. Prints each
// figure, the ratio and its goal, and LP_NUM_THREADS.
#include "quarzel/BaseElement.h"
#include "quarzel_tests/Element_Fillrate.h"
#include "quarzel_tests/Element_NPixel.h"
#include "quarzel_tests/Element_Texture.h"

#include "LayerDepthClamp.h"
#include "SpeedTestRig.h"

#include "dx6/DrawRecorder.h"

#include "px_core/G_Image.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr unsigned kWidth = PlainGLTarget::WIDTH, kHeight = PlainGLTarget::HEIGHT;
// Plain loops run at least this many timed frames, and as many as the test timed.
constexpr unsigned kMinimumFrames = 40;

using Vertex = Element_NPixel::DeviceVertex;

struct PolygonCase {
    PolygonCase(const char* c, int s, bool l) : code(c), size(s), strips(l) {}
    const char* code;
    int size;
    bool strips;
    std::vector<Vertex> vertices;  // as the last frame drew them
    unsigned columns = 0, cellRows = 0;
    unsigned frames = 0;
};

struct TextureCase {
    TextureCase(const char* c, int index) : code(c), memoryIndex(index) {}
    const char* code;
    int memoryIndex;
    unsigned frames = 0;
    unsigned textures = 0;
};

// One layer as the test's device drew it: vertices (x, y in clip space, z, reciprocal
// depth; u, v of the first coordinate set) and the triangles' indices.
struct Layer {
    std::vector<float> vertices;
    std::vector<uint16_t> indices;
};

struct FillCase {
    FillCase(const char* c, int m) : code(c), mode(m) {}
    const char* code;
    int mode;
    unsigned frames = 0;
    Layer layer;
};

Layer layerOf(const dx6::RecordedDraw& d)
{
    Layer layer;
    const size_t count = d.vertices.size() / d.stride;
    const size_t coordinates = 16 + 4 * (size_t{d.diffuse} + size_t{d.specular});
    for (size_t i = 0; i < count; ++i) {
        float position[4], uv[2];
        const uint8_t* vertex = &d.vertices[i * d.stride];
        std::memcpy(position, vertex, sizeof position);
        std::memcpy(uv, vertex + coordinates, sizeof uv);
        layer.vertices.insert(layer.vertices.end(), {2.0f * position[0] / float(kWidth) - 1.0f,
                                                     2.0f * position[1] / float(kHeight) - 1.0f, position[2],
                                                     position[3], uv[0], uv[1]});
    }
    layer.indices = d.indices;
    for (size_t i = 0; layer.indices.empty() && i < count; ++i)
        layer.indices.push_back(uint16_t(i));
    return layer;
}

// ---- Plain GL ----

const char* const kLayerVertex =
    "#version 330 core\n"
    "layout(location = 0) in vec4 p; layout(location = 3) in vec2 t; uniform vec2 offsets[4]; out vec2 uv[4];\n"
    "void main() { float w = 1.0 / p.w; gl_Position = vec4(p.xyz * w, w);\n"
    "  for (int i = 0; i < 4; ++i) uv[i] = t + offsets[i]; }\n";

// The device's back buffer and the test's texture in 32-bit mode hold no alpha: XRGB8888.
double rawFillRate(PlainGLTarget& target, const G_Image& map, const Layer& geometry, int mode, unsigned frames)
{
    const bool multi = mode == Element_Fillrate::MODE_MULTI_TEXTURE;
    // The four-layer plate samples the texture through four units, as the device's stages do.
    const GLuint p = compileProgram(kLayerVertex, multi ? "#version 330 core\n"
                                                   "in vec2 uv[4]; uniform sampler2D s[4]; out vec4 o;\n"
                                                   "void main() { vec4 c = texture(s[0], uv[0]);\n"
                                                   // each added stage saturates, as a texture stage does
                                                   "  c = min(c + texture(s[1], uv[1]), 1.0);\n"
                                                   "  c = min(c + texture(s[2], uv[2]), 1.0);\n"
                                                   "  o = min(c + texture(s[3], uv[3]), 1.0); }\n"
                                                 : "#version 330 core\n"
                                                   "in vec2 uv[4]; uniform sampler2D s[4]; out vec4 o;\n"
                                                   "void main() { o = texture(s[0], uv[0]); }\n");
    glUseProgram(p);
    target.setColourFormat(GL_RGB8);
    const GLuint t =
        uploadTexture(GL_RGB8, map.getWidth(), map.getHeight(), GL_BGRA, GL_UNSIGNED_BYTE, map.getPixels());
    const GLint units[4] = {0, 1, 2, 3};
    glUniform1iv(glGetUniformLocation(p, "s"), multi ? 4 : 1, units);
    for (int unit = 1; multi && unit < 4; ++unit) {
        glActiveTexture(GLenum(GL_TEXTURE0 + unit));
        glBindTexture(GL_TEXTURE_2D, t);
    }
    glActiveTexture(GL_TEXTURE0);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(geometry.vertices.size() * sizeof(float)), geometry.vertices.data(),
                 GL_STATIC_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(geometry.indices.size() * 2), geometry.indices.data(),
                 GL_STATIC_DRAW);
    const auto indices = GLsizei(geometry.indices.size());
    glDisableVertexAttribArray(1);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, 6 * sizeof(float), reinterpret_cast<void*>(4 * sizeof(float)));
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glBlendFunc(GL_ONE, GL_ONE);
    const GLint offsets = glGetUniformLocation(p, "offsets");
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const double perFrame = double(kWidth) * kHeight * 4;
    const double fps = meanFrameRate(frames, [&](unsigned i) {
        float o[8];
        for (int layer = 0; layer < 4; ++layer) {
            o[2 * layer] = 0.01f * float(i) + 0.04f * float(layer);
            o[2 * layer + 1] = 0.02f * float(i);
        }
        glUniform2fv(offsets, 4, o);
        if (multi) {
            glDrawElements(GL_TRIANGLES, indices, GL_UNSIGNED_SHORT, nullptr);
            return;
        }
        for (int layer = 0; layer < 4; ++layer) {
            // The first layer is opaque and writes depth, the others add.
            layer == 0 ? glDisable(GL_BLEND) : glEnable(GL_BLEND);
            glDepthMask(layer == 0);
            glUniform2fv(offsets, 4, o + 2 * layer);
            glDrawElements(GL_TRIANGLES, indices, GL_UNSIGNED_SHORT, nullptr);
        }
    });
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glDeleteTextures(1, &t);
    glDeleteProgram(p);
    target.setColourFormat(GL_RGBA8);
    return fps * perFrame;
}

double rawPolygonRate(const G_Image& map, const PolygonCase& c, unsigned frames)
{
    const GLuint p = preTransformedProgram();
    glUseProgram(p);
    const GLuint t = uploadTexture(map);
    preTransformedLayout(sizeof(Vertex), 1);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    if (layerClampsDepth(c.vertices.data(), c.vertices.size(), sizeof(Vertex)))
        glEnable(GL_DEPTH_CLAMP);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const unsigned stripLength = c.columns + 1;
    std::vector<uint16_t> indices(2 * stripLength);
    const double fps = meanFrameRate(frames, [&](unsigned) {
        if (!c.strips) {
            for (size_t done = 0; done < c.vertices.size(); done += Element_NPixel::MAX_LIST_VERTICES) {
                const size_t n = std::min<size_t>(Element_NPixel::MAX_LIST_VERTICES, c.vertices.size() - done);
                glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(n * sizeof(Vertex)), &c.vertices[done], GL_STREAM_DRAW);
                glDrawArrays(GL_TRIANGLES, 0, GLsizei(n));
            }
            return;
        }
        for (unsigned s = 0; s < c.cellRows; ++s) {
            for (unsigned j = 0; j < stripLength; ++j) {
                indices[2 * j] = uint16_t(j);
                indices[2 * j + 1] = uint16_t(j + stripLength);
            }
            glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(2 * stripLength * sizeof(Vertex)), &c.vertices[s * stripLength],
                         GL_STREAM_DRAW);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * 2), indices.data(), GL_STREAM_DRAW);
            glDrawElements(GL_TRIANGLE_STRIP, GLsizei(indices.size()), GL_UNSIGNED_SHORT, nullptr);
        }
    });
    glDisable(GL_DEPTH_CLAMP);
    glDeleteTextures(1, &t);
    glDeleteProgram(p);
    return fps * double(c.columns) * double(2 * c.cellRows);
}

// The texture test's floor: its tinted textures, one per cell of the same grid, seen by a camera
// circling at the same height and speed.
double rawTextureFps(const G_Image& source, unsigned textures, unsigned frames)
{
    unsigned columns = 0, rows = 0, empty = 0;
    Element_Texture::gridFor(textures, columns, rows, empty);
    std::vector<GLuint> maps;
    G_Image image(256, 256);
    std::vector<float> corners;  // x, z, u, v per corner, four corners a cell, fan order
    const float w = 1.0f / float(columns), h = 1.0f / float(rows);
    for (unsigned i = 0, column = 0, row = 0; i < textures; ++i) {
        const G_Color tint = Element_Texture::tintOf(i, textures, column, row, columns, rows);
        for (unsigned p = 0; p < 256 * 256; ++p) {
            const G_Color& in = source.getPixels()[p];
            image.getPixels()[p] = G_Color(uint8_t(in.r * tint.r * 0.003921569f), uint8_t(in.g * tint.g * 0.003921569f),
                                           uint8_t(in.b * tint.b * 0.003921569f));
        }
        maps.push_back(uploadTexture(image));
        const bool last = row + 1 == rows;
        const float x = (last ? float(empty) * w * 0.5f - 0.5f : -0.5f) + float(column) * w;
        const float y = 0.5f - float(row) * h;  // the grid lies flat: its y becomes depth
        const float cell[4][4] = {{x, y, 0, 0}, {x + w, y, 1, 0}, {x + w, y - h, 1, 1}, {x, y - h, 0, 1}};
        for (const auto& corner : cell)
            corners.insert(corners.end(), corner, corner + 4);
        if (++column == columns) {
            column = 0;
            ++row;
        }
    }
    const GLuint p = compileProgram("#version 330 core\n"
                             "layout(location = 0) in vec4 c; uniform mat4 m; out vec2 vt;\n"
                             "void main() { gl_Position = m * vec4(c.x, 0.0, c.y, 1.0); vt = c.zw; }\n",
                             "#version 330 core\n"
                             "in vec2 vt; uniform sampler2D s; out vec4 o;\n"
                             "void main() { o = texture(s, vt); }\n");
    glUseProgram(p);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(corners.size() * sizeof(float)), corners.data(), GL_STATIC_DRAW);
    glDisableVertexAttribArray(1);
    glDisableVertexAttribArray(3);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 0, nullptr);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    const GLint matrix = glGetUniformLocation(p, "m");
    float camX = 0.0f, camZ = 1.4f;
    auto last = std::chrono::steady_clock::now();
    const double fps = meanFrameRate(frames, [&](unsigned) {
        const auto now = std::chrono::steady_clock::now();
        const float a = std::chrono::duration<float>(now - last).count() * -0.7853982f;
        last = now;
        const float x = std::sin(a) * camZ + std::cos(a) * camX, z = std::cos(a) * camZ - std::sin(a) * camX;
        camX = x;
        camZ = z;
        // Looking at the origin from (x, 1, z); 60 degrees across, 1 to 1000 deep.
        const float fx = -x, fy = -1.0f, fz = -z, fl = std::sqrt(fx * fx + fy * fy + fz * fz);
        const float f[3] = {fx / fl, fy / fl, fz / fl};
        float r[3] = {f[2], 0.0f, -f[0]};
        const float rl = std::sqrt(r[0] * r[0] + r[2] * r[2]);
        r[0] /= rl;
        r[2] /= rl;
        const float u[3] = {f[1] * r[2] - f[2] * r[1], f[2] * r[0] - f[0] * r[2], f[0] * r[1] - f[1] * r[0]};
        const float e[3] = {x, 1.0f, z};
        const float focal = 1.0f / std::tan(0.5235988f), aspect = float(kWidth) / float(kHeight);
        const float n = 1.0f, far = 1000.0f;
        auto dot = [&](const float* v) { return v[0] * e[0] + v[1] * e[1] + v[2] * e[2]; };
        // Column-major: view rows right, up, forward; then the projection.
        const float m[16] = {focal * r[0], focal * aspect * u[0], f[0] * (far + n) / (far - n), f[0],
                             focal * r[1], focal * aspect * u[1], f[1] * (far + n) / (far - n), f[1],
                             focal * r[2], focal * aspect * u[2], f[2] * (far + n) / (far - n), f[2],
                             -focal * dot(r), -focal * aspect * dot(u),
                             -dot(f) * (far + n) / (far - n) - 2.0f * far * n / (far - n), -dot(f)};
        glUniformMatrix4fv(matrix, 1, GL_FALSE, m);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        for (unsigned i = 0; i < textures; ++i) {
            glBindTexture(GL_TEXTURE_2D, maps[i]);
            glDrawArrays(GL_TRIANGLE_FAN, GLint(4 * i), 4);
        }
    });
    glDeleteTextures(GLsizei(maps.size()), maps.data());
    glDeleteProgram(p);
    return fps;
}

}  // namespace

int main()
{
    constexpr int kRepetitions = Pair::N;
    constexpr float kRunSeconds = 2.0f;  // the tests' sample period here: one run of two seconds
    EngineRig rig;
    const G_Image map8("data\\fillrate\\map8.jpg"), back("data\\npixel\\back.jpg"), ball("data\\npixel\\ball1.jpg"),
        source("data\\texture\\map1.jpg");
    PlainGLTarget gl;
    bindStreams();
    rig.makeCurrent();
    // Each plain loop runs in its own context; the tests' device keeps its own.
    auto plain = [&](const std::function<double()>& loop) {
        gl.makeCurrent();
        const double figure = loop();
        rig.makeCurrent();
        return figure;
    };

    printRunHeader(kRepetitions);
    std::printf("%-8s %14s %14s\n", "test", "test", "plain GL");

    for (FillCase c : {FillCase{"FR/L", Element_Fillrate::MODE_SINGLE_TEXTURE},
                       FillCase{"FR/H", Element_Fillrate::MODE_MULTI_TEXTURE}}) {
        Pair pair;
        for (int r = 0; r < kRepetitions; ++r) {
            Element_Fillrate test;
            test.setTestVariant(0);
            test.setMode(c.mode);
            test.setSamplePeriod(kRunSeconds);
            unsigned steps = 0;
            EngineRig::measure(test, [&] {
                c.frames = test.getFrameTimes().count();
                // The first layer of the second frame, a warm-up frame the result leaves out.
                if (++steps == 1 && c.layer.indices.empty())
                    dx6::setDrawRecorder([&c](dx6::RecordedDraw&& d) {
                        if (c.layer.indices.empty())
                            c.layer = layerOf(d);
                    });
                else if (steps == 2)
                    dx6::setDrawRecorder({});
            });
            pair.test[r] = test.getTexelRate();
            test.release();
            pair.plain[r] =
                plain([&] { return rawFillRate(gl, map8, c.layer, c.mode, std::max(c.frames, kMinimumFrames)); });
        }
        reportRatio(c.code, "texels/s", Pair::median(pair.test), Pair::median(pair.plain), 0.95);
    }
    for (PolygonCase c : {PolygonCase{"6P/I", 0, false}, PolygonCase{"6P/S", 0, true}, PolygonCase{"1000P/I", 4, false},
                          PolygonCase{"1000P/S", 4, true}}) {
        Pair pair;
        for (int r = 0; r < kRepetitions; ++r) {
            Element_NPixel test;
            test.setTestVariant(c.size);
            test.setStrips(c.strips);
            test.setSamplePeriod(kRunSeconds);
            EngineRig::measure(test, [&] {
                c.frames = test.getFrameTimes().count();
                c.vertices = test.getVertices();
            });
            pair.test[r] = test.getPolygonRate();
            c.columns = test.getColumns();
            c.cellRows = test.getTriangleRows() / 2;
            test.release();
            pair.plain[r] =
                plain([&] { return rawPolygonRate(c.size < 3 ? back : ball, c, std::max(c.frames, kMinimumFrames)); });
        }
        reportRatio(c.code, "triangles/s", Pair::median(pair.test), Pair::median(pair.plain), 0.9);
    }
    for (TextureCase c : {TextureCase{"TX/1", 0}, TextureCase{"TX/5", 4}}) {
        Pair pair;
        for (int r = 0; r < kRepetitions; ++r) {
            Element_Texture test;
            test.setTestVariant(c.memoryIndex);
            test.setSamplePeriod(kRunSeconds);
            EngineRig::measure(test, [&] { c.frames = test.getFrameTimes().count(); });
            pair.test[r] = test.getResult();
            c.textures = test.getTextureCount();
            test.release();
            pair.plain[r] = plain([&] { return rawTextureFps(source, c.textures, std::max(c.frames, kMinimumFrames)); });
        }
        reportRatio(c.code, "frames/s", Pair::median(pair.test), Pair::median(pair.plain), 0.9);
    }
    return 0;
}
