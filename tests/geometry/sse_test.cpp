// The SSE plug-in's own behaviour: the driver's figures and processor check, the block store and
// its spare lanes, the four-wide outcodes and point light against exact formulas, and the
// single-pass pipeline's blocks, padding, culling, stamps and colour words.

#include "BlockColours.h"
#include "GeometryHarness.h"
#include "MeshFixtures.h"
#include "P_PentiumIIICPUDriver.h"
#include "P_SIMDSinglePassPipeline.h"
#include "ProcessorCheck.h"
#include "SSEMath.h"

#include "qe_core/P_Device.h"
#include "qe_core/P_SourceData.h"
#include "yr_core/R_Exception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>

namespace {

TEST(PentiumIIIDriver, AnswersTheSSEFiguresAndBroadcastsTheMatrix)
{
    GeometryHarness harness(GeometryPlugin::SSE);
    auto& driver = static_cast<P_PentiumIIICPUDriver&>(harness.driver());
    EXPECT_STREQ(driver.getName(), "Intel Pentium(t)III");
    EXPECT_EQ(driver.getID(), R_CPUDriver::IntelPentiumIII);
    EXPECT_EQ(driver.getSIMDSize(), 4);
    EXPECT_EQ(driver.getStructureGranularity(), 4);
    EXPECT_EQ(driver.getMemoryAlignment(), 16);
    EXPECT_EQ(driver.getSinglePassVertexLimit(), 32768);
    EXPECT_EQ(driver.getL1DataCacheSize(), 16384u);
    const Matrix m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12);
    driver.setObjectToViewMatrix(m);
    for (int lane = 0; lane < 4; ++lane)
        EXPECT_EQ(sse_geometry::lane(driver.viewMatrixSplat(5), lane), 6.0f);
    EXPECT_EQ(driver.getObjectToViewMatrix().translation, Vec3(10, 11, 12));
}

// Only an Intel processor with MMX and SSE: another vendor's SSE is refused as the SSE math
// plug-in refuses it, and a refused plug-in leaves the Pentium III choice without a geometry
// driver.
TEST(PentiumIIIDriver, ExistsOnlyOnIntelWithMMXAndSSE)
{
    expectProcessorCheck<P_PentiumIIICPUDriver>({{"Intel with MMX and SSE", "1", "0x41", true},
                                                 {"Intel without SSE", "1", "0x3", false},
                                                 {"Intel with SSE, without MMX", "1", "0x40", false},
                                                 {"AMD with MMX and SSE", "2", "0x47", false}},
                                                R_CPUDriver::IntelPentiumIII, "Intel Pentium(t)III");
}

class SSEMultiPass : public ::testing::Test {
protected:
    GeometryHarness harness{GeometryPlugin::SSE};
    P_MultiPassPipeline& mp = harness.multi();
    P_VertexBuffer vertices;
    std::vector<P_VertexBuffer::UV> uv = std::vector<P_VertexBuffer::UV>(64);

    void SetUp() override
    {
        vertices.allocate(64);
        for (int i = 0; i < 64; ++i) {
            vertices.getVertexStructure(i).position = Vec3(float(i), 0, 5);
            uv[size_t(i)] = P_VertexBuffer::UV(float(i), 0);
        }
        mp.setVertexBuffer(&vertices);
        mp.startObject(0, 64);
        mp.startMaterial(true, G_FColor(10, 20, 30, 40), 1, 0x1 | 0x8 | 0x10, 0x1 | 0x6 | 0x18);
        mp.startBatch();
    }
    void append(int n)
    {
        std::vector<int> out(static_cast<size_t>(n));
        mp.appendVertices(out.data(), vertices.m_pVertex.data(), uv.data(), n);
    }
};

// Blocks of four vertices below the storage pointer, 16 rows of 16 bytes whether the material
// is lit or not (a shorter unlit block would put the colour rows into the block above).
TEST_F(SSEMultiPass, BlocksLieDownwardsAndRowsUpwardsForEveryMaterial)
{
    for (bool lit : {false, true}) {
        mp.startMaterial(lit, G_FColor(), 0, 0x8 | 0x10, 0);
        append(8);
        EXPECT_EQ(mp.getVertexPointer(5), mp.getVertexPointer(4) + 1);
        EXPECT_EQ(mp.getStorage() - reinterpret_cast<unsigned char*>(mp.getVertexPointer(4)), 512);
        G_FColor colour;
        mp.getVertexDiffuseAndAlpha(colour, 0);
        EXPECT_EQ(colour.r, 0.0f) << "unlit materials fill the colour rows too";
    }
}

TEST_F(SSEMultiPass, BatchesStartOnABlockAndSpareLanesTakeTheLastCoordinates)
{
    EXPECT_EQ(mp.round(), 0);  // current 0
    append(5);
    mp.startBatch();
    EXPECT_EQ(mp.getFirstIndex(), 8);
    EXPECT_EQ(mp.getCurrentIndex(), 8);
    EXPECT_EQ(mp.round(), 0);
    append(6);
    EXPECT_EQ(mp.round(), 2);
    EXPECT_EQ(mp.getVertexUVPointer(14), &uv[5]);
    EXPECT_EQ(mp.getVertexUVPointer(15), &uv[5]);
    EXPECT_EQ(mp.getCurrentIndex(), 14);
}

TEST_F(SSEMultiPass, IndexedAppendGivesARepeatItsFirstIndex)
{
    int out[3] = {};
    const P_MultiPassPipeline::P_Vertex indices[3] = {3, 3, 7};
    EXPECT_EQ(mp.appendVertices(out, const_cast<P_MultiPassPipeline::P_Vertex*>(indices), 3, 0x10000), 2);
    EXPECT_EQ(out[0], out[1]);
    EXPECT_NE(out[0], out[2]);
    EXPECT_EQ(mp.appendVertices(out, const_cast<P_MultiPassPipeline::P_Vertex*>(indices), 0, 0x20000), 0);
}

// Outcodes keep their 32 bits (a float row would round away low bits past 2^24); the mask of 32
// planes names them all.
TEST_F(SSEMultiPass, OutcodesKeepEveryBitAndCountPlusZeroAsOutside)
{
    append(1);
    mp.setVertexOutcode(0, 0x81000001u);
    EXPECT_EQ(mp.getVertexOutcode(0), 0x81000001u);

    P_CPUDriver& driver = harness.driver();
    auto setPlanes = [&](const std::vector<std::pair<Vec3, float>>& planes) {
        driver.getObjectPlaneNormal().setSize(int(planes.size()));
        driver.getObjectPlaneD().setSize(int(planes.size()));
        for (size_t j = 0; j < planes.size(); ++j) {
            driver.getObjectPlaneNormal().set(int(j), planes[j].first);
            driver.getObjectPlaneD().set(int(j), planes[j].second);
        }
        ASSERT_EQ(driver.getObjectPlaneNormal().getGranularity(), 4);
    };
    auto outcodeOf = [&](const Vec3& p) {
        P_VertexBuffer::Vertex v;
        v.position = p;
        unsigned andCode = 0, orCode = 0;
        mp.calculateOutcode(andCode, orCode, driver.getObjectPlaneNormal(), driver.getObjectPlaneD(), &v, 1);
        EXPECT_EQ(andCode, v.outcode);
        return v.outcode;
    };
    // x >= 1 (plane 0), four planes never crossed, x <= -1 beaten by plane 5's -x - 1 >= 0.
    setPlanes({{{1, 0, 0}, -1}, {{0, 1, 0}, -100}, {{0, 1, 0}, -100}, {{0, 1, 0}, -100}, {{0, 1, 0}, -100},
               {{0, 0, 1}, -1}});
    EXPECT_EQ(outcodeOf({2, 0, 2}), 0x21u);
    EXPECT_EQ(outcodeOf({1, 0, 0}), 0x1u);     // +0 from plane 0
    EXPECT_EQ(outcodeOf({0, 0, 0.5f}), 0x0u);  // -0.5 from plane 5
    setPlanes(std::vector<std::pair<Vec3, float>>(32, {{0, 0, 1}, 1}));
    EXPECT_EQ(outcodeOf({0, 0, 0}), 0xFFFFFFFFu);
}

// The point light four vertices at a time from the processor's estimates, against the exact
// formula: diffuse within a quarter step, specular within 2 + 255 b e 1.5e-3 steps; a block
// out of range and a vertex at the camera stay defined.
TEST_F(SSEMultiPass, PointLightMatchesTheExactFormulaWithinItsEstimates)
{
    const int n = 40;
    std::mt19937 random(3);
    std::uniform_real_distribution<float> spread(-4.0f, 4.0f);
    const Vec3 camera(0.5f, 1.0f, -6.0f);
    Matrix cameraMatrix = Matrix::identity();
    cameraMatrix.translation = camera;
    harness.driver().setCameraInObjectSpace(cameraMatrix);
    for (int i = 0; i < n; ++i) {
        P_VertexBuffer::Vertex& v = vertices.getVertexStructure(i);
        v.position = Vec3(spread(random), spread(random), spread(random));
        Vec3 normal(spread(random), spread(random), spread(random));
        v.normal = normal * (1.0f / std::sqrt(Vec3::dot(normal, normal)));
    }
    vertices.getVertexStructure(0).position = camera;
    vertices.getVertexStructure(1).position = Vec3(0, 0, 60);  // with 2 and 3: a block out of range
    vertices.getVertexStructure(2).position = Vec3(0, 0, 61);
    vertices.getVertexStructure(3).position = Vec3(0, 0, 62);
    mp.startMaterial(true, G_FColor(0, 0, 0, 255), 0, 0x4 | 0x8 | 0x10, 0);
    std::vector<int> out(n);
    mp.appendVertices(out.data(), vertices.m_pVertex.data(), uv.data(), n);

    P_CPUDriver::PointLightData light{};
    for (int c = 0; c < 4; ++c)
        light.color[c] = light.materialColor[c] = 255.0f;
    light.brightness = 0.9f;
    light.exponent = 12.0f;
    light.position[0] = 1.0f;
    light.position[1] = 3.0f;
    light.falloffSquared = 100.0f;
    light.hotspotSquared = 4.0f;
    light.falloffReciprocal = 1.0f / 96.0f;
    mp.lightPoint(&light, 0x1 | 0x2 | 0x4);

    for (int i = 0; i < n; ++i) {
        const P_VertexBuffer::Vertex& v = vertices.getVertexStructure(i);
        const double Dx = 1.0 - v.position.x, Dy = 3.0 - v.position.y, Dz = -double(v.position.z);
        const double d2 = Dx * Dx + Dy * Dy + Dz * Dz;
        double diffuse = 0, specular = 0;
        if (d2 < 100.0) {
            const double a = d2 <= 4.0 ? 1.0 : 1.0 - (d2 - 4.0) / 96.0;
            const double d = std::sqrt(d2);
            const double t = Dx * v.normal.x + Dy * v.normal.y + Dz * v.normal.z;
            if (t > 0)
                diffuse = 255.0 * std::min(t / d * 0.9 * a, 1.0);
            double vx = camera.x - v.position.x, vy = camera.y - v.position.y, vz = camera.z - v.position.z;
            const double vl = std::sqrt(vx * vx + vy * vy + vz * vz);
            if (vl > 0) {
                vx /= vl;
                vy /= vl;
                vz /= vl;
            }
            const double hx = (Dx + vx * d) / 2, hy = (Dy + vy * d) / 2, hz = (Dz + vz * d) / 2;
            const double s = hx * v.normal.x + hy * v.normal.y + hz * v.normal.z;
            if (s > 0) {
                const double c = std::min(s / std::sqrt(hx * hx + hy * hy + hz * hz), 1.0);
                specular = 255.0 * std::min(a * c / (12.0 - 12.0 * c + c) * 0.9, 1.0);
            }
        }
        Vec3 gotDiffuse, gotSpecular;
        mp.getVertexDiffuse(gotDiffuse, out[size_t(i)]);
        mp.getVertexSpecular(gotSpecular, out[size_t(i)]);
        EXPECT_NEAR(gotDiffuse.x, diffuse, 0.25) << "vertex " << i;
        EXPECT_NEAR(gotSpecular.x, specular, 2.0 + 255.0 * 0.9 * 12.0 * 1.5e-3) << "vertex " << i;
        EXPECT_TRUE(std::isfinite(gotSpecular.x)) << "vertex " << i;
    }
}

// A polygon in the plane of the one before takes the distance computed last, also across a
// skipped polygon; the first such polygon of a walk computes its own.
TEST_F(SSEMultiPass, SamePlanePolygonsTakeTheLastDistanceAcrossSkippedOnes)
{
    P_Material material;
    P_PolygonBuffer::Polygon polygons[4];
    const float d[4] = {1, -1, -1, -1};  // faces, not, not, not: as computed
    const uint32_t flags[4] = {P_PolygonBuffer::FLAG_SAME_PLANE, P_PolygonBuffer::FLAG_SKIP, P_PolygonBuffer::FLAG_SAME_PLANE, 0};
    for (int k = 0; k < 4; ++k) {
        polygons[k].material = &material;
        polygons[k].normal = Vec3(0, 0, 1);
        polygons[k].d = d[k];
        polygons[k].flags = 3 | flags[k];
        polygons[k].next = k + 1 < 4 ? &polygons[k + 1] : nullptr;
    }
    harness.driver().setCameraInObjectSpace(Matrix::identity());
    int visible = 0, walked = 0;
    EXPECT_EQ(mp.backfaceCull(visible, walked, polygons, &material), nullptr);
    EXPECT_EQ(walked, 4);
    ASSERT_EQ(visible, 2);
    EXPECT_EQ(mp.getVisiblePolygons()[0], &polygons[0]);
    EXPECT_EQ(mp.getVisiblePolygons()[1], &polygons[2]);
}

// A flat fan of `corners` corners about (0, 0, z) facing the camera at the origin.
std::unique_ptr<P_Mesh> makeFan(int corners, float radius, float z, P_Material* material)
{
    auto mesh = std::make_unique<P_Mesh>();
    P_VertexBuffer& vb = mesh->getSourceData()->getVertexBuffer();
    P_PolygonBuffer::Polygon* p = mesh->allocatePolygon(corners, material, 1);
    for (int k = 0; k < corners; ++k) {
        const float a = -6.2831853f * float(k) / float(corners);
        const int i = mesh->allocateVertex(1);
        vb.getVertexStructure(i).position = Vec3(radius * std::cos(a), radius * std::sin(a), z);
        vb.setUV(i, 0, P_VertexBuffer::UV(float(k), 0));
        p->vertices[k] = i;
    }
    mesh->getSourceData()->calculateNormals();
    mesh->calculateBoundingVolumes();
    return mesh;
}

class SIMDSinglePass : public ::testing::Test {
protected:
    GeometryHarness harness{GeometryPlugin::SSE};
    std::unique_ptr<P_Material> material = makeLitMaterial(G_FColor(100, 150, 200, 255));

    void SetUp() override
    {
        View view;
        view.cameraToWorld = Matrix::identity();  // at the origin, looking along +z
        harness.setView(view);
    }
    // Device vertices the run wrote and the triangles drawn.
    std::pair<int, size_t> draw(P_Mesh& mesh, unsigned cullMode = 0)
    {
        RecordingExecuteBuffer& buffer = harness.buffer();
        buffer.triangles.clear();
        const int before = buffer.getSlot(0).written;
        harness.drawSinglePass(mesh, *material, cullMode);
        EXPECT_EQ(buffer.getRefusedPolygonCount(), 0);
        return {buffer.getSlot(0).written - before, buffer.triangles.size()};
    }
};

TEST_F(SIMDSinglePass, ABatchIsWrittenInWholeBlocks)
{
    auto fan = makeFan(5, 1.0f, 10.0f, material.get());
    const auto [written, triangles] = draw(*fan);
    EXPECT_EQ(written, 8);  // the sixth to eighth repeat the fifth
    EXPECT_EQ(triangles, 3u);
    // The spare lanes repeat the last vertex.
    P_SourceData& source = *fan->getSourceData();
    EXPECT_EQ(source.getVertexCount(), 5);
}

// A fan across the left edge: its clipped triangles make vertices of their own, padded to a
// whole block, and every drawn corner names a written vertex.
TEST_F(SIMDSinglePass, WhatClippingMakesIsPaddedToAWholeBlock)
{
    auto fan = makeFan(4, 12.0f, 10.0f, material.get());
    fan->setPosition(-7.0f, 0.0f, 0.0f);
    const auto [written, triangles] = draw(*fan);
    EXPECT_GT(triangles, 2u);
    EXPECT_EQ(written % 4, 0);
    EXPECT_GT(written, 4);
    for (const DeviceTriangle& t : harness.buffer().triangles)
        for (const DeviceVertex& v : t.corner) {
            EXPECT_GE(v.x, 0.0f);
            EXPECT_LE(v.x, 640.0f);
            EXPECT_GT(v.rhw, 0.0f);
        }
}

// The texture set a pass reads, wherever the material's stages put it, reaches the corners and
// what clipping makes: a fan with its coordinates in set s (the other sets holding others) draws
// exactly as the fan with them in set 0.
TEST_F(SIMDSinglePass, ClippedFansCarryTheTextureSetThePassReads)
{
    auto drawFan = [&](int set) {
        auto fan = makeFan(6, 12.0f, 10.0f, material.get());
        P_VertexBuffer& vb = fan->getSourceData()->getVertexBuffer();
        for (int k = 0; k < 6; ++k)
            for (int s = 0; s < P_VertexBuffer::MAX_UV_SETS; ++s)
                vb.setUV(k, s, s == set ? P_VertexBuffer::UV(float(k), 1.0f - 0.1f * float(k))
                                        : P_VertexBuffer::UV(100.0f + float(s), -float(k)));
        fan->setPosition(-7.0f, 0.0f, 0.0f);
        material->getMaterialInfo().passes[0].uvIndex[0] = set;
        EXPECT_GT(draw(*fan).first, 8) << "set " << set;  // vertices made by clipping
        return harness.buffer().triangles;
    };
    const std::vector<DeviceTriangle> inSetZero = drawFan(0);
    ASSERT_FALSE(inSetZero.empty());
    for (int set = 1; set < P_VertexBuffer::MAX_UV_SETS; ++set) {
        const std::vector<DeviceTriangle> triangles = drawFan(set);
        ASSERT_EQ(triangles.size(), inSetZero.size()) << "set " << set;
        for (size_t t = 0; t < triangles.size(); ++t)
            for (int k = 0; k < 3; ++k) {
                const DeviceVertex &a = triangles[t].corner[k], &b = inSetZero[t].corner[k];
                EXPECT_EQ(a.u, b.u) << "set " << set << ", triangle " << t;
                EXPECT_EQ(a.v, b.v) << "set " << set << ", triangle " << t;
                EXPECT_EQ(a.x, b.x) << "set " << set << ", triangle " << t;
                EXPECT_EQ(a.diffuse, b.diffuse) << "set " << set << ", triangle " << t;
            }
    }
}

// Cull mode 0 keeps a polygon whose plane passes through the camera (the scalar pipeline drops
// it); backfaceCull does not.
TEST_F(SIMDSinglePass, CameraInThePlaneKeepsForCullModeZeroOnly)
{
    auto fan = makeFan(3, 1.0f, 10.0f, material.get());
    P_PolygonBuffer::Polygon* p = fan->getSourceData()->getPolygonBuffer().getFirst();
    p->normal = Vec3(1, 0, 0);
    p->d = 0.0f;
    EXPECT_EQ(draw(*fan, 0).second, 1u);
    int visible = 0, walked = 0;
    harness.setUpObject(*fan);
    harness.single().backfaceCull(visible, walked, p, material.get());
    EXPECT_EQ(visible, 0);
    EXPECT_EQ(walked, 1);
}

// The 16-bit object stamp wraps onto a cleared cache, never onto stamp 0.
TEST_F(SIMDSinglePass, TheVertexCacheStartsOverWhenTheStampWraps)
{
    auto sphere = makeSphere(1.0f, 6, 8, material.get());
    sphere->setPosition(0, 0, 8);
    auto& sp = static_cast<P_SIMDSinglePassPipeline&>(harness.single());
    const auto first = draw(*sphere);
    sp.setObjectStamp(0xFFFE);
    for (int frame = 0; frame < 4; ++frame)
        EXPECT_EQ(draw(*sphere), first) << "frame " << frame;
    EXPECT_LT(sp.getObjectStamp(), 8);
}

// The planned colour words are the interpreter's, bit for bit, for any term
// list (every source and operation, none to three terms) and any rows, out-of-range, infinite
// and not-a-number lanes included.
TEST(SIMDSinglePassColourWords, EveryPlanGivesTheInterpretersWords)
{
    std::mt19937 random(7);
    auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const float specials[] = {0.0f, -0.0f, 255.0f, 254.5f, 0.5f, -3.0f, 300.0f, INFINITY, -INFINITY, NAN};
    auto value = [&]() {
        if (pick(4) == 0)
            return specials[pick(10)];
        return std::uniform_real_distribution<float>(-20.0f, 280.0f)(random);
    };
    auto variable = [&]() {
        P_MaterialInfo::Variable v;
        for (int terms = pick(4); terms > 0; --terms)
            v.append(static_cast<uint32_t>(4 * pick(22) + pick(4)));  // sources 0x00 to 0x54
        return v;
    };
    geometry_common::MaterialColours colours;
    for (G_Color& c : colours.constants)
        c = G_Color(uint8_t(pick(256)), uint8_t(pick(256)), uint8_t(pick(256)));
    // A row source set alone in each variable: the blocks' usual shape, one round in eight.
    const uint32_t colourRowSources[] = {0x04, 0x08, 0x0C, 0x10, 0x3C, 0x40};
    const uint32_t alphaRowSources[] = {0x34, 0x38, 0x3C, 0x40, 0x44, 0x48};
    const __m128 inverse255 = sse_geometry::splat(0.003921569f);
    for (int round = 0; round < 20000; ++round) {
        colours.fog = G_FColor(value(), value(), value(), 0.0f);
        const sse_geometry::BlockColourConstants constants(colours);
        const bool rowsAlone = round % 8 == 0;
        const P_MaterialInfo::Variable colour =
            rowsAlone ? P_MaterialInfo::Variable(colourRowSources[pick(6)]) : variable();
        const P_MaterialInfo::Variable alpha =
            rowsAlone ? P_MaterialInfo::Variable(alphaRowSources[pick(6)]) : variable();
        __m128 rows[8];
        for (__m128& row : rows)
            row = _mm_setr_ps(value(), value(), value(), value());
        sse_geometry::BlockColourEvaluator evaluator(constants, inverse255);
        const sse_geometry::BlockColours v{{rows[0], rows[1], rows[2]}, rows[3], {rows[4], rows[5], rows[6]}, rows[7]};
        evaluator.applyColour(int(colour.count), colour.terms, v);
        evaluator.applyAlpha(int(alpha.count), alpha.terms, v);
        // Truncated as the single-pass blocks pack, rounded as the multi-pass stage packs.
        for (const bool truncate : {true, false}) {
            uint32_t expected[4], planned[4];
            evaluator.words(expected, truncate);
            const sse_geometry::BlockWordPlan plan(colour, alpha, constants, inverse255, truncate);
            const auto check = [&](const char* form) {
                for (int lane = 0; lane < 4; ++lane)
                    ASSERT_EQ(planned[lane], expected[lane]) << "round " << round << ", lane " << lane
                                                             << (truncate ? ", truncated" : ", rounded") << form;
            };
            plan.words(planned, rows, constants);
            check("");
            if (rowsAlone && truncate) {
                ASSERT_TRUE(plan.fromRowsUnscaled()) << "round " << round;
            }
            if (plan.fromRowsUnscaled()) {
                plan.words<true>(planned, rows, constants);
                check(", unscaled rows form");
            }
        }
    }
}

}
