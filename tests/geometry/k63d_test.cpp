// The 3DNow! plug-in's own behaviour: the driver's figures and processor check, the numbers that
// show the emulated unit's precision, the incoming plane mask of the outcodes, the lone-term
// colour paths against the reference interpreter, and long runs past the store's limits.

#include "FastSinCos.h"
#include "GeometryHarness.h"
#include "MeshFixtures.h"
#include "P_AMDK63DCPUDriver.h"
#include "P_AMDK63DMultiPassPipeline.h"
#include "ProcessorCheck.h"

#include "qe_core/P_DeviceVertex.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

TEST(AMDK63DDriver, AnswersTheK6FiguresAndHasNoSinglePassPipeline)
{
    GeometryHarness harness(GeometryPlugin::K63D);
    P_CPUDriver& driver = harness.driver();
    EXPECT_STREQ(driver.getName(), "AMD K6-3D");
    EXPECT_EQ(driver.getID(), R_CPUDriver::AMDK63D);
    EXPECT_EQ(driver.getSIMDSize(), 4);
    EXPECT_EQ(driver.getStructureGranularity(), 4);
    EXPECT_EQ(driver.getMemoryAlignment(), 32);
    EXPECT_EQ(driver.getSinglePassVertexLimit(), 0x7fffffff);
    std::unique_ptr<P_PipelineContainer> container(driver.createPipelineContainer());
    EXPECT_EQ(container->getSinglePassPipeline(), nullptr);
    EXPECT_NE(dynamic_cast<P_AMDK63DMultiPassPipeline*>(container->getMultiPassPipeline()), nullptr);
    EXPECT_FALSE(driver.usesSinglePass(*container, 3));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(harness.multi().getVertexPointer(0)) % 32, 0u);
}

// Capability bit 0x4 is all it asks for, whatever the vendor; without it the plug-in registers
// nothing and id 5 has no geometry driver.
TEST(AMDK63DDriver, ExistsOnEveryProcessorWith3DNowOnly)
{
    expectProcessorCheck<P_AMDK63DCPUDriver>({{"AMD with 3DNow!", "2", "0x5", true},
                                              {"Intel with 3DNow!, without MMX", "1", "0x4", true},
                                              {"AMD with MMX and SSE, without 3DNow!", "2", "0x43", false}},
                                             R_CPUDriver::AMDK63D, "AMD K6-3D");
}

class K63DMultiPass : public ::testing::Test {
protected:
    GeometryHarness harness{GeometryPlugin::K63D};
    P_MultiPassPipeline& mp = harness.multi();
    P_VertexBuffer vertices;
    std::vector<P_VertexBuffer::UV> uv = std::vector<P_VertexBuffer::UV>(4096);

    void SetUp() override
    {
        vertices.allocate(4096);
        for (int i = 0; i < 4096; ++i) {
            vertices.getVertexStructure(i).position = Vec3(float(i), 0, 5);
            uv[size_t(i)] = P_VertexBuffer::UV(float(i), 0);
        }
        mp.setVertexBuffer(&vertices);
        mp.startObject(0, 4096);
        mp.startMaterial(true, G_FColor(10, 20, 30, 40), 1, 0x1 | 0x8 | 0x10, 0x1 | 0x6 | 0x18);
        mp.startBatch();
    }
    void append(int n)
    {
        std::vector<int> out(static_cast<size_t>(n));
        mp.appendVertices(out.data(), vertices.m_pVertex.data(), uv.data(), n);
    }
    void setPlanes(const std::vector<std::pair<Vec3, float>>& planes)
    {
        P_CPUDriver& driver = harness.driver();
        driver.getObjectPlaneNormal().setSize(int(planes.size()));
        driver.getObjectPlaneD().setSize(int(planes.size()));
        for (size_t j = 0; j < planes.size(); ++j) {
            driver.getObjectPlaneNormal().set(int(j), planes[j].first);
            driver.getObjectPlaneD().set(int(j), planes[j].second);
        }
    }
    unsigned outcodeOf(const Vec3& p, unsigned planes)
    {
        P_CPUDriver& driver = harness.driver();
        P_VertexBuffer::Vertex v;
        v.position = p;
        unsigned andCode = 0, orCode = planes;
        mp.calculateOutcode(andCode, orCode, driver.getObjectPlaneNormal(), driver.getObjectPlaneD(), &v, 1);
        EXPECT_EQ(orCode, v.outcode);
        return v.outcode;
    }
    // The batch's colour words from a colour and an alpha variable, into words that held `before`.
    std::vector<uint32_t> words(const P_MaterialInfo::Variable& colour, const P_MaterialInfo::Variable& alpha,
                                uint32_t before, P_MultiPassPipeline* pipeline = nullptr)
    {
        auto material = makeLitMaterial(G_FColor(1, 2, 3, 4));
        std::vector<uint32_t> out(16, before);
        (pipeline ? pipeline : &mp)
            ->evaluateColor(reinterpret_cast<unsigned char*>(out.data()), 4, material.get(),
                            const_cast<P_MaterialInfo::Variable*>(&colour), const_cast<P_MaterialInfo::Variable*>(&alpha));
        return out;
    }
};

// The figures that show the emulated unit's precision.
TEST_F(K63DMultiPass, PrecisionTable)
{
    using k6_geometry::fastSinCos;
    EXPECT_EQ(fastSinCos(0.0f).c, 1.0f);
    EXPECT_EQ(fastSinCos(0.0f).s, 0.0f);
    EXPECT_NEAR(fastSinCos(-0.3f).c, std::cos(0.3), 1e-7);
    EXPECT_NEAR(fastSinCos(-0.3f).s, -std::sin(0.3), 1e-7);
    EXPECT_EQ(fastSinCos(30000.0f).c, 1.0f);
    EXPECT_EQ(fastSinCos(30000.0f).s, 0.0f);
    for (float a : {1.0f, 2.0f, -2.5f, 4.0f, 6.0f})
        EXPECT_NEAR(fastSinCos(a).c, std::cos(double(a)), 2e-6) << a;

    // Camera normals by the unrefined reciprocal square root; the zero vector at the camera.
    Matrix camera = Matrix::identity();
    camera.translation = Vec3(0, 0, 10);
    harness.driver().setCameraInObjectSpace(camera);
    mp.startMaterial(true, G_FColor(), 0, 0x20, 0);
    vertices.getVertexStructure(0).position = Vec3(0, 0, 0);
    vertices.getVertexStructure(1).position = Vec3(0, 0, 10);
    append(2);
    Vec3 n;
    mp.getVertexNormal(n, 0);
    EXPECT_NEAR(n.z, 1.0f, 1e-4f);
    EXPECT_NE(n.z, 1.0f) << "the estimate, not the exact root";
    mp.getVertexNormal(n, 1);
    EXPECT_EQ(n, Vec3(0, 0, 0));

    // The box examples: no corner beyond, every corner beyond, four corners beyond.
    const Vec3 normal(1, 0, 0);
    struct Box {
        float d;
        unsigned outcode;
        bool result;
    };
    for (const Box& b : {Box{-2.0f, 0x0, true}, Box{2.0f, 0x1, false}, Box{0.0f, 0x1, true}}) {
        unsigned outcode = 0xFF;
        EXPECT_EQ(harness.driver().boundingBoxCheck(outcode, Vec3(-0.5f, -0.5f, -0.5f), Vec3(0.5f, 0.5f, 0.5f),
                                                    Matrix::identity(), &normal, &b.d, 1),
                  b.result)
            << b.d;
        EXPECT_EQ(outcode, b.outcode) << b.d;
    }

    // Lone terms: the block copy truncates and writes alpha 0; 255 minus fog as alpha rounds
    // nothing and writes colour 0.
    mp.startObject(0, 16);
    mp.startMaterial(true, G_FColor(127.5f, 127.5f, 127.5f, 9), 0, 0x8, 0);
    mp.startBatch();
    append(5);
    mp.setVertexDiffuse(1, Vec3(300, -5, 128.9f));
    mp.setVertexFog(2, 10.7f);
    const std::vector<uint32_t> copied = words(P_MaterialInfo::Variable(0x04), P_MaterialInfo::Variable(), 0xAABBCCDD);
    EXPECT_EQ(copied[0], 0x007F7F7Fu) << "127.5 gives 127";
    EXPECT_EQ(copied[1], 0x00FF0080u);
    EXPECT_NE(copied[7], 0xAABBCCDDu) << "the spare lanes of the last block too";
    EXPECT_EQ(copied[8], 0xAABBCCDDu) << "8 colour words for 5 vertices";
    const std::vector<uint32_t> fogged = words(P_MaterialInfo::Variable(), P_MaterialInfo::Variable(0x40), 0x00112233);
    EXPECT_EQ(fogged[2], 0xF5000000u) << "fog 10.7 gives alpha 245";

    // Conversion of 5 vertices advances every stream by 8 device vertices.
    auto material = makeLitMaterial(G_FColor(1, 2, 3, 4));
    std::vector<float> device(8 * 10 + 10);
    float* streams[1] = {device.data()};
    mp.rotation();
    mp.convertToVertexBuffer(streams, material.get(), 4);
    EXPECT_EQ(streams[0] - device.data(), 8 * 10);
}

// The incoming plane mask names the planes tested; 32 planes name every bit; a distance of zero
// of either sign counts as outside.
TEST_F(K63DMultiPass, OutcodesTestTheIncomingPlanesOnly)
{
    setPlanes({{{1, 0, 0}, -1}, {{0, 1, 0}, -100}, {{0, 1, 0}, -100}, {{0, 1, 0}, -100}, {{0, 1, 0}, -100},
               {{0, 0, 1}, -1}});
    EXPECT_EQ(outcodeOf({2, 0, 2}, 0xFFFFFFFFu), 0x21u);
    EXPECT_EQ(outcodeOf({2, 0, 2}, 0x20u), 0x20u);
    EXPECT_EQ(outcodeOf({2, 0, 2}, 0u), 0u);
    EXPECT_EQ(outcodeOf({1, 0, 0}, 0xFFFFFFFFu), 0x1u);   // +0 from plane 0
    EXPECT_EQ(outcodeOf({-1, 0, 0}, 0xFFFFFFFFu), 0x0u);  // -2
    setPlanes({{{-1, 0, 0}, 0}});
    EXPECT_EQ(outcodeOf({0, 0, 0}, 0xFFFFFFFFu), 0x1u);   // -0 from plane 0
    EXPECT_EQ(outcodeOf({std::nanf(""), 0, 0}, 0xFFFFFFFFu), 0x1u);
    setPlanes(std::vector<std::pair<Vec3, float>>(32, {{0, 0, 1}, 1}));
    EXPECT_EQ(outcodeOf({0, 0, 0}, 0xFFFFFFFFu), 0xFFFFFFFFu);

    // An indexed call of more than 256 indices, each engine vertex computed once.
    std::vector<P_MultiPassPipeline::P_Vertex> indices;
    for (int k = 0; k < 600; ++k)
        indices.push_back(k % 400);
    unsigned andCode = 0, orCode = 0xFFFFFFFFu;
    P_CPUDriver& driver = harness.driver();
    EXPECT_EQ(mp.calculateOutcode(andCode, orCode, driver.getObjectPlaneNormal(), driver.getObjectPlaneD(),
                                  indices.data(), int(indices.size()), 0x80000000u),
              400);
    EXPECT_EQ(andCode, 0xFFFFFFFFu);
    EXPECT_EQ(vertices.getVertexStructure(399).outcode, 0xFFFFFFFFu);
}

// One term of each list goes to the reference interpreter; a lone term of another kind writes
// its own bytes rounded and zeroes the other list's, whatever the word held before.
TEST_F(K63DMultiPass, LoneTermsZeroTheOtherBytesAndPairsMatchTheReference)
{
    append(3);
    mp.setVertexDiffuse(0, Vec3(10.4f, 20.6f, 30.5f));
    mp.setVertexAlpha(0, 77.7f);
    GeometryHarness scalar(GeometryPlugin::Scalar);
    P_MultiPassPipeline& reference = scalar.multi();
    reference.setVertexBuffer(&vertices);
    reference.startObject(0, 8);
    reference.startMaterial(true, G_FColor(10, 20, 30, 40), 1, 0x1 | 0x8 | 0x10, 0x1 | 0x6 | 0x18);
    reference.startBatch();
    std::vector<int> out(3);
    reference.appendVertices(out.data(), vertices.m_pVertex.data(), uv.data(), 3);
    reference.setVertexDiffuse(0, Vec3(10.4f, 20.6f, 30.5f));
    reference.setVertexAlpha(0, 77.7f);

    const P_MaterialInfo::Variable diffuse(0x04), alpha(0x44), none;
    EXPECT_EQ(words(diffuse, alpha, 0)[0], words(diffuse, alpha, 0, &reference)[0]);
    EXPECT_EQ(words(diffuse, alpha, 0)[0], 0x4E0A151Eu);
    EXPECT_EQ(words(none, alpha, 0x00ABCDEF)[0], 0x4E000000u) << "vertex alpha rounded, colours zero";
    EXPECT_EQ(words(P_MaterialInfo::Variable(0x4C), none, 0x12ABCDEF)[0], 0x00FFFFFFu) << "white, alpha zero";
    EXPECT_EQ(words(P_MaterialInfo::Variable(0x0C), none, 0x12000000)[0], 0x00F5EAE0u) << "inverted diffuse, ties to even";
}

// The stored-plane cull: a camera in the plane at +0 sees nothing; a polygon flagged in the
// plane of the one before takes its answer, unless a skipped polygon lies between.
TEST_F(K63DMultiPass, CullRejectsPlusZeroAndSharesAnswersAlongAPlane)
{
    Matrix camera = Matrix::identity();
    camera.translation = Vec3(0, 0, 1);
    harness.driver().setCameraInObjectSpace(camera);
    auto material = makeLitMaterial(G_FColor(1, 2, 3, 4));
    using Polygon = P_PolygonBuffer::Polygon;
    // Planes z = -d: facing (camera 1 in front), in the plane (+0), flagged and facing by its own
    // plane, facing, skipped, flagged and facing away.
    Polygon p[6];
    const std::pair<float, uint32_t> planes[6] = {{0.0f, 3}, {-1.0f, 3},        {0.0f, 3 | 0x200},
                                                  {0.0f, 3}, {0.0f, 3 | 0x100}, {-2.0f, 3 | 0x200}};
    for (int k = 0; k < 6; ++k) {
        p[k].material = material.get();
        p[k].normal = Vec3(0, 0, 1);
        p[k].d = planes[k].first;
        p[k].flags = planes[k].second;
        p[k].next = k < 5 ? &p[k + 1] : nullptr;
    }
    int visible = 0, walked = 0;
    EXPECT_EQ(mp.backfaceCull(visible, walked, &p[0], material.get()), nullptr);
    EXPECT_EQ(walked, 6);
    ASSERT_EQ(visible, 2);
    EXPECT_EQ(mp.getVisiblePolygons()[0], &p[0]);
    EXPECT_EQ(mp.getVisiblePolygons()[1], &p[3]) << "p[2] shares p[1]'s answer, p[5] is tested anew";
}

// The clipper's refined reciprocal puts the made vertex on the plane and halves the colours;
// the sphere test rejects a sphere 2 r beyond a plane; the conversion holds the screen place
// and the depth in range.
TEST_F(K63DMultiPass, ClipSphereAndConversionAtTheirEdges)
{
    P_CPUDriver& driver = harness.driver();
    driver.getViewPlaneNormal().setSize(1);
    driver.getViewPlaneD().setSize(1);
    driver.getViewPlaneNormal().set(0, Vec3(0, 0, 1));
    driver.getViewPlaneD().set(0, -5.0f);
    append(2);
    mp.setVertexPosition(0, Vec3(0, 0, 0));
    mp.setVertexPosition(1, Vec3(0, 0, 10));
    mp.setVertexDiffuseAndAlpha(0, G_FColor(0, 0, 0, 0));
    mp.setVertexDiffuseAndAlpha(1, G_FColor(100, 200, 50, 10));
    const int made = mp.clip(0, 1, 0);
    Vec3 p;
    mp.getVertexPosition(p, made);
    EXPECT_EQ(p, Vec3(0, 0, 5));
    G_FColor c;
    mp.getVertexDiffuseAndAlpha(c, made);
    EXPECT_EQ(c, G_FColor(50, 100, 25, 5));

    setPlanes({{{1, 0, 0}, 0}, {{1, 0, 0}, 0}, {{1, 0, 0}, 0}, {{1, 0, 0}, -10}});
    unsigned outcode = 0;
    EXPECT_TRUE(mp.calculateSphereIntersectionObjectSpace(outcode, Vec3(-2, 0, 0), 1.0f));
    EXPECT_EQ(outcode, 0u);
    EXPECT_FALSE(mp.calculateSphereIntersectionObjectSpace(outcode, Vec3(12, 0, 0), 1.0f));
    EXPECT_EQ(outcode, 0xFu) << "every plane's bit with a rejection";
    driver.getObjectPlaneNormal().setSize(0);
    EXPECT_TRUE(mp.calculateSphereIntersectionObjectSpace(outcode, Vec3(12, 0, 0), 1.0f));
    EXPECT_EQ(outcode, 0u);

    mp.startObject(0, 4);
    mp.startMaterial(true, G_FColor(), 0, 0x8, 0);
    mp.startBatch();
    append(1);
    mp.setVertexPosition(0, Vec3(-3000, 0, 0.5f));  // x -6000 + cx, depth 1 - 2
    driver.setCenterPoint({320, 240});
    driver.setDepthConstants(1.0f, 1.0f);
    auto material = makeLitMaterial(G_FColor(1, 2, 3, 4));
    std::vector<float> device(4 * 10);
    float* streams[1] = {device.data()};
    mp.convertToVertexBuffer(streams, material.get(), 4);
    EXPECT_EQ(device[P_DeviceVertex::X], 0.0f);
    EXPECT_EQ(device[P_DeviceVertex::DEPTH], 0.0f);
    EXPECT_NEAR(device[P_DeviceVertex::RHW], 2.0f, 2.0f / 8192);
}

// Directional specular adds the material colour only; a point light's block out of range is
// left alone, and flags 0x6 run the specular pass alone.
TEST_F(K63DMultiPass, LightsAddWhatTheirPassesAskFor)
{
    mp.startMaterial(true, G_FColor(), 0, 0x8 | 0x10, 0);
    for (int i = 0; i < 8; ++i)
        vertices.getVertexStructure(i).normal = Vec3(0, 0, -1);
    append(8);
    for (int i = 0; i < 8; ++i)
        mp.setVertexNormal(i, Vec3(0, 0, -1));
    Matrix camera = Matrix::identity();
    camera.translation = Vec3(2, 0, -10);
    harness.driver().setCameraInObjectSpace(camera);

    P_CPUDriver::DirectionalLightData sun{};
    for (int k = 0; k < 3; ++k)
        sun.color[k] = 255.0f;
    sun.materialColor[1] = 255.0f;
    sun.brightness = 1.0f;
    sun.exponent = 4.0f;
    sun.direction[2] = -1.0f;
    mp.lightDirectional(&sun, 0x2 | 0x4);
    Vec3 specular, diffuse;
    mp.getVertexSpecular(specular, 2);
    EXPECT_EQ(specular.x, 0.0f);
    EXPECT_GT(specular.y, 0.0f);
    mp.getVertexDiffuse(diffuse, 2);
    EXPECT_EQ(diffuse, Vec3(0, 0, 0));

    P_CPUDriver::PointLightData point{};
    for (int k = 0; k < 3; ++k)
        point.color[k] = point.materialColor[k] = 100.0f;
    point.brightness = 1.0f;
    point.exponent = 4.0f;
    point.position[0] = 1.5f;
    point.position[2] = 5.0f;
    point.falloffSquared = 4.0f;  // reaches vertices 0 to 3 only (x = 0 .. 3)
    point.hotspotSquared = 1.0f;
    point.falloffReciprocal = 1.0f / 3.0f;
    mp.lightPoint(&point, 0x2 | 0x4);
    mp.getVertexDiffuse(diffuse, 1);
    EXPECT_EQ(diffuse, Vec3(0, 0, 0)) << "no diffuse pass";
    Vec3 before, after;
    mp.getVertexSpecular(before, 1);
    EXPECT_GT(before.x, 0.0f);
    mp.getVertexSpecular(after, 6);
    EXPECT_EQ(after.x, 0.0f) << "the second block is out of range";
    mp.lightPoint(&point, 0x1);
    mp.getVertexDiffuse(diffuse, 1);
    EXPECT_EQ(diffuse.x, 100.0f) << "inside the hotspot";
    mp.getVertexDiffuse(diffuse, 0);
    EXPECT_NEAR(diffuse.x, 100.0f * (1.0f - (2.25f - 1.0f) / 3.0f), 0.01f);
}

// Appends past one doubling, objects past 65536 indices through the multi-pass pipeline: the
// picture is the scalar plug-in's.
TEST_F(K63DMultiPass, LongRunsPastTheStoresLimits)
{
    const int capacity = static_cast<P_AMDK63DMultiPassPipeline&>(mp).getCapacity();
    append(3 * capacity);
    EXPECT_EQ(mp.getCurrentIndex(), 3 * capacity);
    Vec3 p;
    mp.getVertexPosition(p, 3 * capacity - 1);
    EXPECT_EQ(p.x, float(3 * capacity - 1));

    auto material = makeLitMaterial(G_FColor(80, 90, 100, 255));
    auto grid = makeGrid(100.0f, 500, material.get());  // 251001 vertices
    View view;
    view.cameraToWorld = Matrix::identity();
    view.cameraToWorld.translation = Vec3(-95.0f, 0.8f, -99.0f);
    view.farZ = 40.0f;
    harness.setView(view);
    harness.drawMultiPass(*grid, *material);
    GeometryHarness scalar(GeometryPlugin::Scalar);
    scalar.setView(view);
    scalar.drawMultiPass(*grid, *material);
    EXPECT_GT(harness.buffer().triangles.size(), 1000u);
    EXPECT_EQ(harness.buffer().unwrittenCorners, 0);
    ScreenImage a(640, 480), b(640, 480);
    a.draw(harness.buffer().triangles);
    b.draw(scalar.buffer().triangles);
    a.savePPM("geometry_k63d_grid.ppm");
    EXPECT_LT(a.countDifferences(b, 4.0f, 2e-4f), 640 * 480 / 500);
}

}
