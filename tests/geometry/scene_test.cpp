// Whole scenes through both pipelines against the double-precision reference: cubes, a sphere and
// a large ground grid crossing every clip plane, lit by point, spot and directional lights.
// Triangles are compared by where they land (a picture) and vertex by vertex, whatever their
// numbering.

#include "GeometryHarness.h"
#include "PluginPipelines.h"
#include "MeshFixtures.h"

#include "yr_core/R_CPUDriverLoader.h"
#include "yr_core/R_System.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <string>

namespace {

Matrix lookAt(const Vec3& eye, const Vec3& target)
{
    auto normalised = [](Vec3 v) { return v * (1.0f / std::sqrt(Vec3::dot(v, v))); };
    auto cross = [](const Vec3& a, const Vec3& b) {
        return Vec3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
    };
    const Vec3 forward = normalised(target - eye);
    const Vec3 right = normalised(cross(Vec3(0, 1, 0), forward));
    const Vec3 up = cross(forward, right);
    Matrix m;
    m.row[0] = right;
    m.row[1] = up;
    m.row[2] = forward;
    m.translation = eye;
    return m;
}

// The lit material with a white highlight of exponent 6.
std::unique_ptr<P_Material> makeShinyMaterial()
{
    auto material = makeLitMaterial(G_FColor(60, 50, 40, 255));
    material->setSpecularColor(G_FColor(255, 255, 255, 255));
    material->setSpecularPower(6.0f);
    return material;
}

struct Scene {
    std::unique_ptr<P_Material> material = makeShinyMaterial();
    std::vector<std::unique_ptr<P_Mesh>> meshes;
    P_PointLight point{200, 180, 150, 0.9f};
    P_SpotLight spot{80, 110, 200, 0.9f};
    P_DirectionalLight sun{90, 90, 90, 0.8f};

    // Seeded: the same objects every run.
    explicit Scene(unsigned seed)
    {
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> angle(0.0f, 6.28f);
        auto place = [&](std::unique_ptr<P_Mesh> mesh, const Vec3& at) {
            M_Matrix3Template<float> orientation;
            orientation.setAxisRotation(Vec3(0.3f, 1.0f, 0.2f), angle(random));
            mesh->setOrientation(orientation);
            mesh->setPosition(at);
            mesh->setMaterialLightingFlags(P_BasePipeline::LIGHT_DIFFUSE | P_BasePipeline::LIGHT_SPECULAR
                                           | P_BasePipeline::LIGHT_NORMALS);
            meshes.push_back(std::move(mesh));
        };
        place(makeCube(1.0f, material.get()), {-1.6f, 0.0f, 0.0f});
        place(makeSphere(1.2f, 12, 16, material.get()), {1.6f, 0.3f, 1.0f});
        // Through the near plane and the screen's sides.
        place(makeCube(1.0f, material.get()), {1.0f, 1.5f, -6.0f});
        // Under everything, from behind the camera to far ahead and out of both sides.
        auto grid = makeGrid(30.0f, 40, material.get());
        grid->setPosition(0.0f, -1.3f, 0.0f);
        grid->setMaterialLightingFlags(P_BasePipeline::LIGHT_DIFFUSE | P_BasePipeline::LIGHT_SPECULAR
                                       | P_BasePipeline::LIGHT_NORMALS);
        meshes.push_back(std::move(grid));

        point.setPosition(2.0f, 4.0f, -3.0f);
        point.setHotspotRange(3.0f);
        point.setFalloffRange(14.0f);
        spot.setPosition(-3.0f, 5.0f, -2.0f);
        spot.setDirection(Vec3(0.5f, -1.0f, 0.4f));
        spot.setHotspotAngle(0.5f);
        spot.setFalloffAngle(1.1f);
        spot.setHotspotRange(4.0f);
        spot.setFalloffRange(20.0f);
        spot.setNoLightRange(0.5f);
        sun.setDirection({-0.3f, -1.0f, 0.5f});
    }

    void light(GeometryHarness& harness)
    {
        View view;
        view.cameraToWorld = lookAt({0.0f, 2.0f, -8.0f}, {0.0f, 0.0f, 0.0f});
        harness.setView(view);
        harness.addLight(&point);
        harness.addLight(&spot);
        harness.addLight(&sun);
    }
};

std::vector<DeviceTriangle> render(Scene& scene, GeometryPlugin plugin, Pipeline pipeline)
{
    GeometryHarness harness(plugin);
    scene.light(harness);
    for (auto& mesh : scene.meshes) {
        if (pipeline == Pipeline::Multi)
            harness.drawMultiPass(*mesh, *scene.material);
        else
            harness.drawSinglePass(*mesh, *scene.material);
    }
    return harness.buffer().triangles;
}

std::vector<DeviceTriangle> reference(Scene& scene)
{
    GeometryHarness harness(GeometryPlugin::Scalar);
    scene.light(harness);
    std::vector<DeviceTriangle> all;
    for (auto& mesh : scene.meshes) {
        const auto triangles = harness.reference(*mesh, *scene.material);
        all.insert(all.end(), triangles.begin(), triangles.end());
    }
    return all;
}

ScreenImage picture(const std::vector<DeviceTriangle>& triangles, const char* artefact)
{
    ScreenImage image(640, 480);
    image.draw(triangles);
    image.savePPM(artefact);
    return image;
}

int channel(uint32_t word, int shift)
{
    return int((word >> shift) & 0xFF);
}

struct Steps {
    int diffuse;
    int specular;
    float position = 0.02f;  // pixels
    float depth = 1e-5f;
    float rhw = 1e-5f;  // relative
};

bool sameVertex(const DeviceVertex& a, const DeviceVertex& b, Steps steps)
{
    bool same = std::fabs(a.z - b.z) <= steps.depth && std::fabs(a.rhw - b.rhw) <= steps.rhw * std::fabs(b.rhw)
                && std::fabs(a.u - b.u) <= 1e-3f && std::fabs(a.v - b.v) <= 1e-3f;
    for (int shift : {0, 8, 16, 24}) {
        same = same && std::abs(channel(a.diffuse, shift) - channel(b.diffuse, shift)) <= steps.diffuse;
        same = same && std::abs(channel(a.specular, shift) - channel(b.specular, shift)) <= steps.specular;
    }
    return same;
}

// Every corner the pipeline drew is a corner of the reference at the same screen place (within
// the steps' distance; solids have several vertices there) with its depth, 1/z, colours (within their
// steps) and texture coordinates.
void expectCornersMatch(const std::vector<DeviceTriangle>& drawn, const std::vector<DeviceTriangle>& expected,
                        Steps steps)
{
    std::multimap<std::pair<int, int>, const DeviceVertex*> grid;
    for (const DeviceTriangle& t : expected)
        for (const DeviceVertex& v : t.corner)
            grid.emplace(std::make_pair(int(v.x), int(v.y)), &v);
    int unmatched = 0;
    for (const DeviceTriangle& t : drawn)
        for (const DeviceVertex& v : t.corner) {
            bool found = false;
            for (int dx = -1; dx <= 1 && !found; ++dx)
                for (int dy = -1; dy <= 1 && !found; ++dy) {
                    auto range = grid.equal_range({int(v.x) + dx, int(v.y) + dy});
                    for (auto it = range.first; it != range.second && !found; ++it)
                        found = std::hypot(it->second->x - v.x, it->second->y - v.y) <= steps.position && sameVertex(v, *it->second, steps);
                }
            if (!found && ++unmatched <= 5)
                ADD_FAILURE() << "no reference corner like " << v.x << ", " << v.y << " depth " << v.z << " colours "
                              << std::hex << v.diffuse << ", " << v.specular << std::dec << " uv " << v.u << ", " << v.v;
        }
    EXPECT_EQ(unmatched, 0);
}

class ScenePipelines : public ::testing::TestWithParam<PluginPipeline> {};

TEST_P(ScenePipelines, DrawWhatTheReferenceDraws)
{
    const auto [plugin, pipeline] = GetParam();
    Scene scene(7);
    const auto drawn = render(scene, plugin, pipeline);
    const auto expected = reference(scene);
    ASSERT_FALSE(expected.empty());
    int highlighted = 0;
    for (const DeviceTriangle& t : drawn)
        for (const DeviceVertex& v : t.corner)
            highlighted += (v.specular & 0xFFFFFF) > 0x101010 ? 1 : 0;
    EXPECT_GT(highlighted, 100) << "the scene's highlights";
    // Diffuse within 2 steps, 3 where the SSE single-pass blocks truncate and for the 3DNow!
    // estimates; specular within 2 + 255 b e d steps summed over the lights, d the relative error
    // of the light's method: the table estimate's 7e-3, the SSE point light's 1.5e-3, the 3DNow!
    // unrefined 1/sqrt and 1/x estimates' 3e-4 (point and directional lights), the SSE
    // single-pass refined estimates' 1e-4 (and a step for truncation).
    const bool sseSingle = plugin == GeometryPlugin::SSE && pipeline == Pipeline::Single;
    const bool k6 = plugin == GeometryPlugin::K63D;
    const double e = scene.material->getSpecularPower();
    const double pointDelta = k6 ? 3e-4 : plugin == GeometryPlugin::SSE ? (sseSingle ? 1e-4 : 1.5e-3) : 7e-3;
    const double sunDelta = k6 ? 3e-4 : sseSingle ? 1e-4 : 7e-3;
    const double spotDelta = sseSingle ? 1e-4 : 7e-3;
    const double bound = 2 + 255 * e * (scene.point.getBrightness() * pointDelta
                                        + scene.spot.getBrightness() * spotDelta + scene.sun.getBrightness() * sunDelta);
    // The 3DNow! projection takes the unrefined reciprocal estimate (14 bits).
    Steps steps{sseSingle || k6 ? 3 : 2, int(bound) + (sseSingle ? 1 : 0)};
    if (k6) {
        steps.position = 0.05f;
        steps.depth = 2e-4f;
        steps.rhw = 1.0f / 8192;
    }
    expectCornersMatch(drawn, expected, steps);

    const std::string prefix = plugin == GeometryPlugin::SSE ? "sse_" : k6 ? "k63d_" : "";
    const std::string name = "geometry_scene_" + prefix + (pipeline == Pipeline::Multi ? "multipass.ppm" : "singlepass.ppm");
    const ScreenImage mine = picture(drawn, name.c_str());
    const ScreenImage theirs = picture(expected, "geometry_scene_reference.ppm");
    // Pixels on triangle edges may go either way; nothing else may differ.
    EXPECT_LT(mine.countDifferences(theirs, 3.0f, 1e-4f), 640 * 480 / 500);
}

INSTANTIATE_TEST_SUITE_P(, ScenePipelines, everyPluginPipeline(), pluginPipelineName);

TEST(SceneComparison, MultiPassAndSinglePassGiveOnePicture)
{
    Scene scene(11);
    const ScreenImage multi = picture(render(scene, GeometryPlugin::Scalar, Pipeline::Multi),
                                      "geometry_scene_multipass_2.ppm");
    const ScreenImage single = picture(render(scene, GeometryPlugin::Scalar, Pipeline::Single),
                                       "geometry_scene_singlepass_2.ppm");
    EXPECT_LT(multi.countDifferences(single, 1.0f, 1e-6f), 640 * 480 / 1000);
}

// The SSE plug-in draws the picture the scalar plug-in draws, on either pipeline, and so does the
// 3DNow! plug-in's multi-pass pipeline: fewer than 0.2 % of the pixels differ by more than 4
// colour steps or 1e-4 in depth (2e-4 for the 3DNow! reciprocal estimate).
TEST(SceneComparison, ScalarSSEAnd3DNowGiveOnePicture)
{
    Scene scene(13);
    for (Pipeline pipeline : {Pipeline::Multi, Pipeline::Single}) {
        const bool multi = pipeline == Pipeline::Multi;
        const ScreenImage scalar = picture(render(scene, GeometryPlugin::Scalar, pipeline),
                                           multi ? "geometry_scalar_multipass_3.ppm" : "geometry_scalar_singlepass_3.ppm");
        const ScreenImage sse = picture(render(scene, GeometryPlugin::SSE, pipeline),
                                        multi ? "geometry_sse_multipass_3.ppm" : "geometry_sse_singlepass_3.ppm");
        EXPECT_LT(scalar.countDifferences(sse, 4.0f, 1e-4f), 640 * 480 / 500) << (multi ? "multi-pass" : "single-pass");
        if (multi) {
            const ScreenImage k6 = picture(render(scene, GeometryPlugin::K63D, pipeline), "geometry_k63d_multipass_3.ppm");
            EXPECT_LT(scalar.countDifferences(k6, 4.0f, 2e-4f), 640 * 480 / 500) << "3DNow! multi-pass";
        }
    }
}

// Counts the bounding tests it passes.
class CountedMesh : public P_Mesh {
public:
    explicit CountedMesh(const P_Mesh& mesh) : P_Mesh(mesh) {}
    int executeVisible() override
    {
        ++visible;
        return P_Mesh::executeVisible();
    }
    int visible = 0;
};

// The planes lie in arrays laid out for the active math driver: with one that groups four
// vectors (the SSE pair) the bounding test must still read plane j as plane j.
TEST(SceneBoundingBox, KeepsWhatIsInViewUnderAFourWideMathDriver)
{
    GeometryHarness harness(GeometryPlugin::SSE);
    {
        View view;
        view.cameraToWorld = Matrix::identity();  // at the origin, looking along +z
        harness.setView(view);
        ASSERT_EQ(harness.driver().getViewPlaneNormal().getGranularity(), 4);
        auto material = makeLitMaterial(G_FColor(100, 150, 200, 255));
        struct Case {
            const char* where;
            Vec3 position;
            bool inView;
        };
        const Case cases[] = {
            {"ahead", {0, 0, 10}, true},
            {"ahead, above the centre", {0, 2, 10}, true},
            {"ahead, below the centre", {0, -2, 10}, true},
            {"ahead, across the left edge", {-6.4f, 0, 10}, true},
            {"beyond the left edge", {-9, 0, 10}, false},
            {"beyond the bottom edge", {0, -7, 10}, false},
            {"behind", {0, 0, -10}, false},
            {"past the far plane", {0, 0, 210}, false},
        };
        for (const Case& c : cases) {
            CountedMesh cube(*makeCube(1.0f, material.get()));
            cube.setPosition(c.position);
            harness.buffer().triangles.clear();
            harness.draw(cube);
            EXPECT_EQ(cube.visible, c.inView ? 1 : 0) << c.where;
            EXPECT_EQ(!harness.buffer().triangles.empty(), c.inView) << c.where;
        }
    }
}

}
