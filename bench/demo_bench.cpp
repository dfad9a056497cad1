// The demo's knot, feedback and cubes at fixed moments: a frame through the engine on the
// Direct3D driver against plain GL replaying the same frame, captured from the engine as it
// handed it to the driver (clears, each pass's device vertices and triangles, its texture and
// blending, its textures' filters and mip levels, the copies into the feedback's render target), in
// the same run, 640x480x32 on EGL. The knot's processor time is parted too: its geometry
// plug-in's, the GL implementation's, and the engine's own.

#include "LayerDepthClamp.h"
#include "SpeedTestRig.h"

#include "quarzel_demo/DemoElement_Core.h"
#include "quarzel_demo/DemoElement_Effect1.h"
#include "quarzel_demo/DemoElement_Effect3.h"
#include "quarzel_demo/DemoElement_Effect4.h"

#include "px_core/G_Image.h"
#include "qe_core/P_Camera.h"
#include "qe_core/P_FrameObserver.h"
#include "qe_core/P_Map.h"
#include "qe_core/P_Material.h"
#include "qe_core/P_MaterialInfo.h"
#include "yr_core/R_Timer.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr unsigned kFrames = 40;
constexpr unsigned kSplitFrames = 400;  // enough samples of a short frame's geometry
constexpr double kFrameSeconds = 1.0 / 30.0;

// The program clock moves only when the bench says, and by a microsecond a read, so that the
// parts' busy-waits end and a measured frame barely moves the animation.
int64_t g_now = 0;
int64_t benchNow()
{
    return g_now += 1000;
}

struct Op {
    enum Kind { CLEAR, DRAW, COPY } kind;
    RECT rect{};
    float colour[4] = {};
    int mode = 0;
    size_t draw = 0;
    const P_Map* map = nullptr;
};

struct Draw {
    std::vector<float> vertices;
    std::vector<uint32_t> indices;
    int stride = 0;
    const P_Map* texture = nullptr;
    GLint minFilter = GL_LINEAR, magFilter = GL_LINEAR;
    bool specular = false;  // the pass adds the vertices' specular colour
    bool clampDepth = false;
    bool blend = false;
    GLenum source = GL_ONE, destination = GL_ZERO;
};

// The first texture layer's filter as GL's minification and magnification filters.
void filterOf(const P_Material& material, Draw& draw)
{
    for (const P_Material::Layer& layer : material.getLayers()) {
        if (layer.kind != P_Material::LAYER_TEXTURE)
            continue;
        const bool point = layer.filter == P_Material::FILTER_POINT || layer.filter == P_Material::FILTER_POINT_MIP_POINT ||
                           layer.filter == P_Material::FILTER_POINT_MIP_LINEAR;
        draw.magFilter = point ? GL_NEAREST : GL_LINEAR;
        switch (layer.filter) {
        case P_Material::FILTER_POINT: draw.minFilter = GL_NEAREST; break;
        case P_Material::FILTER_POINT_MIP_POINT: draw.minFilter = GL_NEAREST_MIPMAP_NEAREST; break;
        case P_Material::FILTER_POINT_MIP_LINEAR: draw.minFilter = GL_NEAREST_MIPMAP_LINEAR; break;
        case P_Material::FILTER_BILINEAR_MIP_POINT: draw.minFilter = GL_LINEAR_MIPMAP_NEAREST; break;
        case P_Material::FILTER_TRILINEAR:
        case P_Material::FILTER_ANISOTROPIC: draw.minFilter = GL_LINEAR_MIPMAP_LINEAR; break;
        default: draw.minFilter = GL_LINEAR; break;
        }
        return;
    }
}

// Blending as the materials of these parts ask for it: an added or multiplied colour with no
// texture (the flash), a texture's alpha, or none.
void blendingOf(const P_Material& material, Draw& draw)
{
    for (const P_Material::Layer& layer : material.getLayers()) {
        if (layer.kind == P_Material::LAYER_SHADING && layer.shading == P_Material::SHADING_DIFFUSE_ADD) {
            draw.blend = true;
            draw.source = GL_ONE;
            draw.destination = GL_ONE;
        } else if (layer.kind == P_Material::LAYER_SHADING && layer.shading == P_Material::SHADING_DIFFUSE_MULTIPLY &&
                   material.getTextureLayerCount() == 0) {
            draw.blend = true;
            draw.source = GL_DST_COLOR;
            draw.destination = GL_ZERO;
        } else if (layer.kind == P_Material::LAYER_TEXTURE && layer.blending == P_Material::BLEND_TEXTURE_ALPHA) {
            draw.blend = true;
            draw.source = GL_SRC_ALPHA;
            draw.destination = GL_ONE_MINUS_SRC_ALPHA;
        }
    }
}

class FrameCapture : public P_FrameObserver {
public:
    std::vector<Op> ops;
    std::vector<Draw> draws;
    int laterPasses = 0;

    void cleared(const RECT& rect, const G_Color& colour, int clearingMode) override
    {
        Op op{Op::CLEAR};
        op.rect = rect;
        op.colour[0] = colour.r / 255.0f;
        op.colour[1] = colour.g / 255.0f;
        op.colour[2] = colour.b / 255.0f;
        op.colour[3] = colour.a / 255.0f;
        op.mode = clearingMode;
        ops.push_back(op);
    }
    void drawn(const P_Material& material, int pass, const float* vertices, int vertexCount, int stride,
               const uint32_t* indices, int indexCount) override
    {
        if (pass > 0) {
            ++laterPasses;
            return;
        }
        Draw draw;
        draw.vertices.assign(vertices, vertices + size_t(vertexCount) * size_t(stride));
        draw.indices.assign(indices, indices + indexCount);
        draw.stride = stride;
        draw.clampDepth = layerClampsDepth(vertices, size_t(vertexCount), size_t(stride) * sizeof(float));
        draw.texture = material.getTextureLayerCount() > 0 ? material.getTexture(0) : nullptr;
        draw.specular = (material.getMaterialInfo().passes[0].usage & P_MaterialInfo::USE_SPECULAR) != 0;
        blendingOf(material, draw);
        filterOf(material, draw);
        Op op{Op::DRAW};
        op.draw = draws.size();
        draws.push_back(std::move(draw));
        ops.push_back(op);
    }
    void copiedToTexture(const P_Map& map, const P_Camera& camera) override
    {
        Op op{Op::COPY};
        const P_Camera::Rect area = camera.getScreenRect(PlainGLTarget::WIDTH, PlainGLTarget::HEIGHT);
        op.rect = RECT{int32_t(area.x), int32_t(area.y), int32_t(area.x + area.width), int32_t(area.y + area.height)};
        op.map = &map;
        ops.push_back(op);
    }
};

// The frame's textures in plain GL: pictures uploaded with as many mip levels as the engine's
// device copy has (the replay samples them as the material does), render targets made empty
// (the copies fill them).
std::map<const P_Map*, GLuint> uploadTextures(const FrameCapture& frame)
{
    std::map<const P_Map*, GLuint> textures;
    for (const Op& op : frame.ops) {
        const P_Map* map = op.kind == Op::COPY ? op.map : op.kind == Op::DRAW ? frame.draws[op.draw].texture : nullptr;
        if (!map || textures.count(map))
            continue;
        textures[map] = map->getKind() == P_Map::KIND_RENDER_TARGET
                            ? uploadTexture(GL_RGBA8, map->getWidth(), map->getHeight(), GL_BGRA, GL_UNSIGNED_BYTE, nullptr)
                            : uploadTexture(map->getImage());
        if (map->getTextureLevelCount() > 1) {
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, map->getTextureLevelCount() - 1);
            glGenerateMipmap(GL_TEXTURE_2D);
        }
    }
    static const G_Color white(255, 255, 255);
    textures[nullptr] = uploadTexture(GL_RGBA8, 1, 1, GL_BGRA, GL_UNSIGNED_BYTE, &white);
    return textures;
}

// The pre-transformed program with the specular colour (attribute 2) added after the texture.
GLuint specularProgram()
{
    return compileProgram("#version 330 core\n"
                          "layout(location = 0) in vec4 p; layout(location = 1) in vec4 c;\n"
                          "layout(location = 2) in vec4 sc; layout(location = 3) in vec2 t;\n"
                          "out vec4 vc; out vec4 vs; out vec2 vt;\n"
                          "void main() { float w = 1.0 / p.w;\n"
                          "  gl_Position = vec4((p.x * (2.0 / 640.0) - 1.0) * w,"
                          " (p.y * (2.0 / 480.0) - 1.0) * w, (p.z * 2.0 - 1.0) * w, w);\n"
                          "  vc = c; vs = sc; vt = t; }\n",
                          "#version 330 core\n"
                          "in vec4 vc; in vec4 vs; in vec2 vt; uniform sampler2D s; out vec4 o;\n"
                          "void main() { o = texture(s, vt) * vc + vec4(vs.rgb, 0.0); }\n");
}

FrameTimes replayTimes(const FrameCapture& frame)
{
    const GLuint program = preTransformedProgram();
    const GLuint withSpecular = specularProgram();
    std::map<const P_Map*, GLuint> textures = uploadTextures(frame);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    const FrameTimes times = timeFrames(kFrames, [&](unsigned) {
        for (const Op& op : frame.ops) {
            const GLint y = GLint(PlainGLTarget::HEIGHT) - op.rect.bottom;
            const GLsizei w = op.rect.right - op.rect.left, h = op.rect.bottom - op.rect.top;
            switch (op.kind) {
            case Op::CLEAR:
                glEnable(GL_SCISSOR_TEST);
                glScissor(op.rect.left, y, w, h);
                glClearColor(op.colour[0], op.colour[1], op.colour[2], op.colour[3]);
                glDepthMask(GL_TRUE);
                glClear(op.mode == 2 ? GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT : GL_DEPTH_BUFFER_BIT);
                glDisable(GL_SCISSOR_TEST);
                break;
            case Op::COPY:
                glBindTexture(GL_TEXTURE_2D, textures[op.map]);
                glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, op.rect.left, y, std::min<GLsizei>(w, GLsizei(op.map->getWidth())),
                                    std::min<GLsizei>(h, GLsizei(op.map->getHeight())));
                break;
            case Op::DRAW: {
                const Draw& d = frame.draws[op.draw];
                glUseProgram(d.specular ? withSpecular : program);
                d.clampDepth ? glEnable(GL_DEPTH_CLAMP) : glDisable(GL_DEPTH_CLAMP);
                glBindTexture(GL_TEXTURE_2D, textures[d.texture]);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, d.minFilter);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, d.magFilter);
                if (d.blend) {
                    glEnable(GL_BLEND);
                    glBlendFunc(d.source, d.destination);
                    glDepthMask(GL_FALSE);
                } else {
                    glDisable(GL_BLEND);
                    glDepthMask(GL_TRUE);
                }
                glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(d.vertices.size() * sizeof(float)), d.vertices.data(), GL_STREAM_DRAW);
                glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(d.indices.size() * sizeof(uint32_t)), d.indices.data(),
                             GL_STREAM_DRAW);
                const GLsizei stride = GLsizei(d.stride * sizeof(float));
                preTransformedLayout(stride, unsigned(d.stride - 6) / 2);
                if (d.specular) {
                    glEnableVertexAttribArray(2);
                    glVertexAttribPointer(2, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(20));
                } else {
                    glDisableVertexAttribArray(2);
                }
                glDrawElements(GL_TRIANGLES, GLsizei(d.indices.size()), GL_UNSIGNED_INT, nullptr);
                break;
            }
            }
        }
    });
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_CLAMP);
    glDepthMask(GL_TRUE);
    for (const auto& [map, texture] : textures)
        glDeleteTextures(1, &texture);
    glDeleteProgram(program);
    glDeleteProgram(withSpecular);
    return times;
}

struct PartAt {
    const char* code;
    double seconds;  // the moment measured, in the part's own time
    std::unique_ptr<BaseElement> (*make)(DemoElement_Core& owner);
    double goal;  // the knot's geometry is transformed and lit on the processor; the replay's is not
    bool split;   // its processor time parted into the geometry's and the engine's own
};

template <class Part>
std::unique_ptr<BaseElement> makePart(DemoElement_Core& owner)
{
    return std::make_unique<Part>(owner);
}

}  // namespace

int main()
{
    R_Timer::setClockSource(benchNow);
    EngineRig rig;
    const std::unique_ptr<PlainGLTarget> gl = plainTargetBesideEngine(rig);
    printRunHeader(Pair::N);
    std::printf("%-8s %14s %14s\n", "part", "engine", "plain GL");
    // The sequencer is only the parts' owner here: no flash, no music.
    DemoElement_Core owner;
    const PartAt parts[] = {{"knot", 3.0, makePart<DemoElement_Effect4>, 0.85, true},
                            {"feedback", 10.0, makePart<DemoElement_Effect1>, 0.9, false},
                            {"cubes", 6.0, makePart<DemoElement_Effect3>, 0.9, false}};
    CodeSampler sampler("qe_cpu_");
    for (const PartAt& at : parts) {
        std::unique_ptr<BaseElement> part = at.make(owner);
        part->init();
        part->setSamplePeriod(at.code == std::string("knot") ? 11.52f : 9999.0f);
        part->restart();
        for (double t = 0; t < at.seconds; t += kFrameSeconds) {
            g_now += int64_t(kFrameSeconds * 1e9);
            part->step();
        }
        Pair pair;
        ProcessorPair processor;
        for (int r = 0; r < Pair::N; ++r) {
            const FrameTimes engine = timeFrames(kFrames, [&](unsigned) { part->step(); });
            pair.test[r] = engine.rate;
            processor.engine[r] = engine.processor;
            FrameCapture frame;
            part->step();
            gl->makeCurrent();
            const FrameTimes plain = replayTimes(frame);
            pair.plain[r] = plain.rate;
            processor.replay[r] = plain.processor;
            if (r == 0) {
                size_t triangles = 0;
                for (const Draw& d : frame.draws)
                    triangles += d.indices.size() / 3;
                size_t specular = 0;
                for (const Draw& d : frame.draws)
                    specular += d.specular;
                size_t mipmapped = 0;
                for (const Draw& d : frame.draws)
                    mipmapped += d.minFilter != GL_LINEAR && d.minFilter != GL_NEAREST;
                std::printf("%s: %zu draws (%zu with specular, %zu mip-mapped), %zu triangles, %d later passes, %zu ops\n",
                            at.code, frame.draws.size(), specular, mipmapped, triangles, frame.laterPasses,
                            frame.ops.size());
            }
            rig.makeCurrent();
        }
        const double engineRate = Pair::median(pair.test);
        reportRatio(at.code, "frames/s", engineRate, Pair::median(pair.plain), at.goal);
        if (at.split) {
            // Frames of their own, outside the ratio: the sampling costs the thread a little.
            sampler.reset();
            timeFrames(kSplitFrames, [&](unsigned) { part->step(); }, &sampler);
            reportSplit(at.code, frameSplit(1.0 / engineRate, processor.engineMedian(), sampler, processor.replayMedian()));
        }
        part->release();
    }
    R_Timer::setClockSource(nullptr);
    return 0;
}
