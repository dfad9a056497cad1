// The bump-mapping test against plain GL, in one run at 640x480x32 on EGL: each variant's frame
// rate from its own step and result, beside a plain GL loop drawing the same passes: the plate's
// vertices as the engine hands them to the device (screen position, the projection's depth,
// reciprocal depth, white, the plain and the moved coordinates) uploaded for each pass, the same
// textures and blends, the stages' combiners written by hand, and the light's glow at its depth,
// tested but not written. Prints each figure, the ratio and its goal, and LP_NUM_THREADS.
#include "LayerDepthClamp.h"
#include "SpeedTestRig.h"

#include "quarzel_tests/BumpParameters.h"
#include "quarzel_tests/BumpPlate.h"
#include "quarzel_tests/Element_BumpMap.h"

#include "px_core/G_Image.h"
#include "qe_core/P_Camera.h"
#include "qe_core/P_PointLight.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

constexpr unsigned kMinimumFrames = 40;
constexpr float kRunSeconds = 2.0f;

// The device vertex of the plate's passes: position, reciprocal depth, diffuse, specular and
// the plain (set 1) and moved (set 2) coordinates.
struct Vertex {
    float x, y, z, rhw;
    uint32_t diffuse, specular;
    float u1, v1, u2, v2;
};

// What the last frame of a variant drew.
struct Scene {
    std::vector<Vertex> vertices;
    std::vector<uint16_t> indices;
    float glow[4] = {};  // left, top, right, bottom
    float glowDepth = 0;
    unsigned frames = 0;
};

Scene capture(Element_BumpMap& test)
{
    Scene s;
    BumpPlate& plate = *test.getPlate();
    P_Camera& camera = *test.getCamera();
    const P_VertexBuffer& v = plate.getSourceData()->getVertexBuffer();
    // The depth the engine gives the device for a view distance: its projection's, not one
    // linear in the distance.
    const P_Camera::Projection projection = camera.getProjection(PlainGLTarget::WIDTH, PlainGLTarget::HEIGHT);
    auto deviceDepth = [&projection](float distance) { return projection.zg - projection.zh / distance; };
    for (unsigned r = 0; r <= plate.getRows(); ++r)
        for (unsigned c = 0; c <= plate.getColumns(); ++c) {
            const int i = plate.vertexAt(r, c);
            const auto screen = camera.getViewportCoordinate(plate.getWorldCoordinate(i));
            s.vertices.push_back({screen.x, screen.y, deviceDepth(screen.z), 1.0f / screen.z, 0xFFFFFFFFu, 0,
                                  v.getUV(i, 1).u, v.getUV(i, 1).v, v.getUV(i, 2).u, v.getUV(i, 2).v});
        }
    for (unsigned r = 0; r < plate.getRows(); ++r)
        for (unsigned c = 0; c < plate.getColumns(); ++c)
            for (const int i : {plate.vertexAt(r, c), plate.vertexAt(r + 1, c), plate.vertexAt(r, c + 1),
                                plate.vertexAt(r + 1, c), plate.vertexAt(r + 1, c + 1), plate.vertexAt(r, c + 1)})
                s.indices.push_back(static_cast<uint16_t>(i - plate.vertexAt(0, 0)));
    const auto light = test.getLight()->getObjectToWorldMatrix().translation;
    const auto at = camera.getViewportCoordinate(light);
    const float size = bumpParameters().lightBitmapSize;
    const auto across = camera.getViewportCoordinate({light.x + size, light.y, light.z});
    const float side = across.x - at.x;
    s.glow[0] = at.x;
    s.glow[1] = at.y;
    s.glow[2] = at.x + side;
    s.glow[3] = at.y + side;
    s.glowDepth = deviceDepth(at.z);
    s.frames = test.getFrameTimes().count();
    return s;
}

const char* const kVertex = "#version 330 core\n"
                            "layout(location = 0) in vec4 p; layout(location = 1) in vec4 c;\n"
                            "layout(location = 3) in vec2 t1; layout(location = 4) in vec2 t2;\n"
                            "out vec4 vc; out vec2 plain; out vec2 moved;\n"
                            "void main() { float w = 1.0 / p.w;\n"
                            "  gl_Position = vec4((p.x * (2.0 / 640.0) - 1.0) * w,"
                            " (1.0 - p.y * (2.0 / 480.0)) * w, (p.z * 2.0 - 1.0) * w, w);\n"
                            "  vc = c; plain = t1; moved = t2; }\n";
const char* const kHead = "#version 330 core\n"
                          "in vec4 vc; in vec2 plain; in vec2 moved;\n"
                          "uniform sampler2D s0, s1, s2; out vec4 o;\n";

struct Pass {
    const char* body;
    GLenum source, destination;  // GL_ONE, GL_ZERO: no blending
};

GLuint passProgram(const char* body)
{
    const std::string source = std::string(kHead) + "void main() { " + body + " }\n";
    const GLuint p = compileProgram(kVertex, source.c_str());
    glUseProgram(p);
    for (int unit = 0; unit < 3; ++unit)
        glUniform1i(glGetUniformLocation(p, ("s" + std::to_string(unit)).c_str()), unit);
    return p;
}

// The passes of a variant, each with its textures on units 0 to 2.
struct Variant {
    std::vector<Pass> passes;
    std::vector<std::vector<GLuint>> textures;
};

GLuint dudvTexture(const G_Image& heights)
{
    const unsigned w = heights.getWidth(), h = heights.getHeight();
    std::vector<int8_t> pairs(static_cast<size_t>(w) * h * 2);
    BumpPlate::writeSteps(heights, pairs.data(), size_t{w} * 2);
    return uploadTexture(GL_RG8_SNORM, w, h, GL_RG, GL_BYTE, pairs.data());
}

G_Image withAlpha(const G_Image& colour, const G_Image& alpha)
{
    G_Image picture = colour;
    for (size_t i = 0; i < size_t{picture.getWidth()} * picture.getHeight(); ++i)
        picture.getPixels()[i].a = alpha.getPixels()[i].r;
    return picture;
}

double plainRate(int variant, const Scene& scene, unsigned frames)
{
    const G_Image bump1("data\\bumpmap\\bump1.jpg"), bump2("data\\bumpmap\\bump2.jpg"), bump3("data\\bumpmap\\bump3.jpg"),
        base("data\\bumpmap\\basetex.jpg"), env("data\\bumpmap\\envmap.jpg"), glow("data\\bumpmap\\light.jpg"),
        glowAlpha("data\\bumpmap\\a_light.jpg");
    std::vector<GLuint> made;
    auto keep = [&made](GLuint t) {
        made.push_back(t);
        return t;
    };
    const GLuint b1 = keep(uploadTexture(bump1)), b2 = keep(uploadTexture(bump2)), bt = keep(uploadTexture(base));
    const Pass modulateTwice{"o = texture(s0, plain) * vc;", GL_DST_COLOR, GL_SRC_COLOR};
    Variant v;
    switch (variant) {
    case 1:
        v.passes = {{"o = texture(s0, plain);", GL_ONE, GL_ZERO}, {"o = texture(s0, moved);", GL_ONE, GL_ONE}, modulateTwice};
        v.textures = {{b1}, {b2}, {bt}};
        break;
    case 2:
        v.passes = {{"o = min(texture(s0, plain) + texture(s1, moved), 1.0);", GL_ONE, GL_ZERO}, modulateTwice};
        v.textures = {{b1, b2}, {bt}};
        break;
    case 3: {
        const GLuint alpha = keep(uploadTexture(withAlpha(base, bump1)));
        v.passes = {{"vec4 t0 = texture(s0, plain), t1 = texture(s1, moved);"
                     " o = vec4(min(2.0 * t0.rgb * vc.rgb, 1.0), clamp(t0.a + (1.0 - t1.a) - 0.5, 0.0, 1.0));",
                     GL_SRC_ALPHA, GL_ZERO}};
        v.textures = {{alpha, alpha}};
        break;
    }
    default: {
        const GLuint environment = keep(uploadTexture(env));
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        v.passes = {{"vec2 d = texture(s1, plain).rg;"
                     " o = clamp(texture(s0, plain) + texture(s2, moved + d) - 0.5, 0.0, 1.0);",
                     GL_ONE, GL_ZERO}};
        v.textures = {{bt, keep(dudvTexture(bump3)), environment}};
        break;
    }
    }
    // The test's stages filter bilinearly with the nearest mip level (of one).
    for (GLuint t : made) {
        glBindTexture(GL_TEXTURE_2D, t);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    }
    std::vector<GLuint> programs;
    for (const Pass& pass : v.passes)
        programs.push_back(passProgram(pass.body));
    const GLuint glowProgram = passProgram("o = texture(s0, plain);");
    const GLuint glowTexture = keep(uploadTexture(withAlpha(glow, glowAlpha)));
    const float* g = scene.glow;
    const float z = scene.glowDepth;
    const Vertex quad[4] = {{g[0], g[1], z, 1.0f, ~0u, 0, 0, 0, 0, 0}, {g[2], g[1], z, 1.0f, ~0u, 0, 1, 0, 0, 0},
                            {g[0], g[3], z, 1.0f, ~0u, 0, 0, 1, 0, 0}, {g[2], g[3], z, 1.0f, ~0u, 0, 1, 1, 0, 0}};

    auto layout = [] { preTransformedLayout(sizeof(Vertex), 2); };
    const GLsizeiptr vertexBytes = GLsizeiptr(scene.vertices.size() * sizeof(Vertex));
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(scene.indices.size() * 2), scene.indices.data(), GL_STATIC_DRAW);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    if (layerClampsDepth(scene.vertices.data(), scene.vertices.size(), sizeof(Vertex)))
        glEnable(GL_DEPTH_CLAMP);
    const double fps = meanFrameRate(frames, [&](unsigned) {
        glDepthMask(GL_TRUE);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        for (size_t p = 0; p < v.passes.size(); ++p) {
            glUseProgram(programs[p]);
            for (size_t unit = 0; unit < v.textures[p].size(); ++unit) {
                glActiveTexture(GLenum(GL_TEXTURE0 + unit));
                glBindTexture(GL_TEXTURE_2D, v.textures[p][unit]);
            }
            const bool blend = v.passes[p].source != GL_ONE || v.passes[p].destination != GL_ZERO;
            blend ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
            glBlendFunc(v.passes[p].source, v.passes[p].destination);
            // The engine writes the plate's vertices anew for every pass.
            glBufferData(GL_ARRAY_BUFFER, vertexBytes, scene.vertices.data(), GL_STREAM_DRAW);
            layout();
            glDrawElements(GL_TRIANGLES, GLsizei(scene.indices.size()), GL_UNSIGNED_SHORT, nullptr);
        }
        glUseProgram(glowProgram);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, glowTexture);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        // Tested against the plate as the engine draws it, but nothing drawn after it needs its depth.
        glDepthMask(GL_FALSE);
        glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STREAM_DRAW);
        layout();
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    });
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glDisable(GL_DEPTH_CLAMP);
    glActiveTexture(GL_TEXTURE0);
    glDeleteTextures(GLsizei(made.size()), made.data());
    for (GLuint p : programs)
        glDeleteProgram(p);
    glDeleteProgram(glowProgram);
    return fps;
}

}  // namespace

int main()
{
    EngineRig rig;
    const std::unique_ptr<PlainGLTarget> gl = plainTargetBesideEngine(rig);
    printRunHeader(Pair::N);
    std::printf("%-8s %14s %14s\n", "test", "test", "plain GL");
    for (int variant = 1; variant <= Element_BumpMap::kVariants; ++variant) {
        Pair pair;
        for (int r = 0; r < Pair::N; ++r) {
            Element_BumpMap test;
            test.setTestVariant(variant);
            test.setSamplePeriod(kRunSeconds);
            // Captured once the run is over (the last frame's state stays): nothing of the bench's
            // runs between the test's frames.
            EngineRig::measure(test, {});
            const Scene scene = capture(test);
            pair.test[r] = test.getResult();
            test.release();
            gl->makeCurrent();
            pair.plain[r] = plainRate(variant, scene, std::max(scene.frames, kMinimumFrames));
            rig.makeCurrent();
        }
        const std::string code = "BM" + std::to_string(variant);
        reportRatio(code.c_str(), "frames/s", Pair::median(pair.test), Pair::median(pair.plain), 0.9);
    }
    return 0;
}
