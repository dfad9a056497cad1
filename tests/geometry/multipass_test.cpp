// The scalar multi-pass pipeline's store and stages on small fixtures: record addresses,
// appending with stamps, growth, particle corners, culls, outcodes, clipping and colour words.

#include "GeometryHarness.h"
#include "MeshFixtures.h"

#include "yr_core/R_Exception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

// Drives the multi-pass pipeline one stage at a time, without a scene or device. The shared set-up
// opens an object, a material and a batch over twelve vertices, so a test can append records at
// once and read them back through the getters by the record number that appending returned. A test
// needing other fields calls startMaterial again before it appends. The parameterised suites
// further down build their own harness instead, because they run the same checks on the scalar and
// the SSE plug-in.
class MultiPass : public ::testing::Test {
protected:
    GeometryHarness harness;
    // Bound to the pipeline inside harness, so harness has to stay declared above it: members are
    // initialised in declaration order.
    P_MultiPassPipeline& mp = harness.multi();
    P_VertexBuffer vertices;

    // The x coordinate of each vertex is its index, so a position read back from a record tells
    // which source vertex it came from.
    void SetUp() override
    {
        vertices.allocate(12);
        for (int i = 0; i < 12; ++i)
            vertices.getVertexStructure(i).position = Vec3(float(i), 0, 5);
        mp.setVertexBuffer(&vertices);
        mp.startObject(0, 12);
        mp.startMaterial(true, G_FColor(10, 20, 30, 40), 1, 0x2 | 0x8 | 0x10, 0x1 | 0x6 | 0x18);
        mp.startBatch();
    }
};

TEST_F(MultiPass, RecordsGrowDownwardsFromTheStoragePointer)
{
    // A record takes 16 floats and record n starts 16 * (n + 1) floats below the storage pointer,
    // so record 1 lies at top - 32.
    auto* top = reinterpret_cast<float*>(mp.getStorage());
    EXPECT_EQ(mp.getVertexPointer(0), top - 16);
    EXPECT_EQ(mp.getVertexPointer(1), top - 32);
}

TEST_F(MultiPass, AVertexIsAppendedOncePerBatch)
{
    // Vertex 7 appears twice under one stamp: the call makes two records, and the third output
    // repeats record 0. The return value counts new records, not indices.
    int indices[3] = {7, 9, 7};
    int out[3] = {};
    EXPECT_EQ(mp.appendVertices(out, indices, 3, 0x10000), 2);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 1);
    EXPECT_EQ(out[2], 0);
    int again[1] = {9};
    EXPECT_EQ(mp.appendVertices(out, again, 1, 0x10000), 0);
    EXPECT_EQ(out[0], 1);
    // A later batch's stamp appends it anew.
    mp.startBatch();
    // Record numbers run on across startBatch: vertex 9 was record 1 and its new copy is record 2.
    // Its colour is the one SetUp gave to startMaterial.
    EXPECT_EQ(mp.appendVertices(out, again, 1, 0x20000), 1);
    EXPECT_EQ(out[0], 2);
    G_FColor colour;
    mp.getVertexDiffuseAndAlpha(colour, 2);
    EXPECT_EQ(colour, G_FColor(10, 20, 30, 40));
    M_Vector3Template<float> p;
    mp.getVertexPosition(p, 2);
    EXPECT_EQ(p, Vec3(9, 0, 5));
}

TEST_F(MultiPass, TheStoreGrowsBeforeTheLastSlotIsWrittenAndKeepsItsRecords)
{
    // Five vertices more than the current capacity force growth in the middle of a single call.
    const int capacity = mp.getCapacity();
    std::vector<P_VertexBuffer::Vertex> many(size_t(capacity) + 5);
    for (size_t i = 0; i < many.size(); ++i)
        many[i].position = Vec3(float(i), 1, 2);
    std::vector<P_VertexBuffer::UV> uv(many.size());
    std::vector<int> out(many.size());
    // This overload takes the vertices directly and has no stamp, so each one becomes a new
    // record.
    EXPECT_EQ(mp.appendVertices(out.data(), many.data(), uv.data(), int(many.size())), int(many.size()));
    EXPECT_GT(mp.getCapacity(), capacity);
    // Reading back from record 0 also covers those written before the growth, which would show
    // wrong positions if they were not carried over.
    for (int i = 0; i < int(many.size()); ++i) {
        M_Vector3Template<float> p;
        mp.getVertexPosition(p, i);
        ASSERT_EQ(p.x, float(i));
    }
}

TEST_F(MultiPass, AnObjectPastSixteenBitIndicesIsRefused)
{
    // 65536 vertices use up the record numbers 0 to 65535. The next would need a seventeenth bit,
    // while the stamps used here begin at 0x10000, just above the low sixteen.
    std::vector<P_VertexBuffer::Vertex> many(65536);
    std::vector<G_FColor> colours(many.size());
    std::vector<int> out(many.size());
    mp.appendVertices(out.data(), many.data(), colours.data(), int(many.size()));
    int index[1] = {3};
    // The exception is thrown as a pointer, so the expected type must be R_Exception* and not
    // R_Exception.
    EXPECT_THROW(mp.appendVertices(out.data(), index, 1, 0x10000), R_Exception*);
}

TEST_F(MultiPass, CameraNormalsComeFromTheTableAndAreZeroAtTheCamera)
{
    Matrix camera = Matrix::identity();
    // Vertex 3 lies at (3, 0, 5), exactly at the camera, and has no direction to normalise. Vertex
    // 0 is at (0, 0, 5), so its vector to the camera is (3, 0, 0), which normalises to about (1,
    // 0, 0).
    camera.translation = Vec3(3, 0, 5);
    harness.driver().setCameraInObjectSpace(camera);
    mp.startMaterial(false, G_FColor(), 0, 0x20, 0);
    int indices[2] = {3, 0};
    int out[2];
    mp.appendVertices(out, indices, 2, 0x10000);
    M_Vector3Template<float> n;
    mp.getVertexNormal(n, out[0]);
    EXPECT_EQ(n, Vec3(0, 0, 0));
    mp.getVertexNormal(n, out[1]);
    EXPECT_NEAR(n.x, 1.0f, 0.005f);
}

TEST_F(MultiPass, ParticleCornersFaceTheCamera)
{
    Matrix camera = Matrix::identity();  // right x, up y
    harness.driver().setCameraInObjectSpace(camera);
    mp.startMaterial(false, G_FColor(), 1, 0x1, 0x1);
    P_VertexBuffer::Vertex corners[4];
    // Size {2, 4} puts the corners 1 to each side and 2 above and below the centre: x is 9 or 11,
    // y is 22 or 18. They run from top left through top right and bottom right to bottom left.
    mp.calculateParticleVertices(corners, Vec3(10, 20, 30), {2, 4}, 0.0f);
    EXPECT_EQ(corners[0].position, Vec3(9, 22, 30));
    EXPECT_EQ(corners[1].position, Vec3(11, 22, 30));
    EXPECT_EQ(corners[2].position, Vec3(11, 18, 30));
    EXPECT_EQ(corners[3].position, Vec3(9, 18, 30));
}

TEST_F(MultiPass, OutcodesCountPlusZeroAsOutsideAndAreComputedOncePerStamp)
{
    M_Vector3Array& normals = harness.driver().getObjectPlaneNormal();
    M_ScalarArray& d = harness.driver().getObjectPlaneD();
    normals.setSize(1);
    d.setSize(1);
    normals.set(0, Vec3(1, 0, 0));  // outside where x >= +0
    // The sign of zero decides the result. A sum is -0 only if all its terms are -0, so both d and
    // the three coordinates of the second vertex must be negative zero; a single +0 would make the
    // distance +0.
    d.set(0, -0.0f);
    P_VertexBuffer::Vertex v[2];
    v[0].position = Vec3(0.0f, 0, 0);        // distance +0
    v[1].position = Vec3(-0.0f, -0.0f, -0.0f);  // distance -0
    unsigned andCode, orCode;
    EXPECT_EQ(mp.calculateOutcode(andCode, orCode, normals, d, v, 2), 2);
    EXPECT_EQ(v[0].outcode, 1u);
    EXPECT_EQ(v[1].outcode, 0u);
    EXPECT_EQ(andCode, 0u);
    EXPECT_EQ(orCode, 1u);

    int indices[3] = {0, 2, 0};
    // Vertices 0 and 2 of the fixture's buffer lie at distances +0 and 2, both outside. The
    // repeated 0 already carries the stamp, so two codes are computed, and none when the same
    // stamp comes again.
    EXPECT_EQ(mp.calculateOutcode(andCode, orCode, normals, d, indices, 3, 0x30000), 2);
    EXPECT_EQ(mp.calculateOutcode(andCode, orCode, normals, d, indices, 3, 0x30000), 0);
    EXPECT_EQ(andCode, 1u);  // both at x >= +0
    EXPECT_EQ(orCode, 1u);
}

TEST_F(MultiPass, CullsStopAtAMaterialChangeOrAFullList)
{
    P_Material mine, other;
    auto cube = makeCube(1.0f, &mine);
    P_PolygonBuffer& polygons = cube->getSourceData()->getPolygonBuffer();
    Matrix camera = Matrix::identity();
    camera.translation = Vec3(0, 0, -10);  // sees face z = -1 only
    harness.driver().setCameraInObjectSpace(camera);
    mp.setVertexBuffer(&cube->getSourceData()->getVertexBuffer());
    mp.startMaterial(true, G_FColor(), 0, 0, 0);

    // Started at -1 so that the zeros expected below prove that the cull wrote both counts.
    int visible = -1, walked = -1;
    P_PolygonBuffer::Polygon* first = polygons.getFirst();
    // The first polygon already has another material than the one asked for, so the cull returns
    // that polygon as the place to go on from, with nothing walked. A null return means that the
    // list ended.
    EXPECT_EQ(mp.backfaceCull(visible, walked, first, &other), first);
    EXPECT_EQ(visible, 0);
    EXPECT_EQ(walked, 0);

    EXPECT_EQ(mp.backfaceCull(visible, walked, first, &mine), nullptr);
    EXPECT_EQ(visible, 1);
    EXPECT_EQ(walked, 6);
    EXPECT_EQ(mp.getVisiblePolygons()[0]->normal, Vec3(0, 0, -1));
    // The corner normal keeps the same side as the stored plane.
    EXPECT_EQ(mp.backfaceCullWithNormalCalculation(visible, walked, first, &mine), nullptr);
    EXPECT_EQ(visible, 1);
    EXPECT_EQ(mp.getVisiblePolygons()[0]->normal, Vec3(0, 0, -1));
    // A skipped polygon counts as walked, never as visible.
    first->flags |= P_PolygonBuffer::FLAG_SKIP;
    // This comes last because the skip flag stays on the polygon. Without back-face rejection the
    // six faces less the skipped one leave five visible.
    mp.backfaceCullDualSided(visible, walked, first, &mine);
    EXPECT_EQ(visible, 5);
    EXPECT_EQ(walked, 6);
}

TEST_F(MultiPass, ClipMakesTheVertexOnThePlaneAndTakesUnaskedFieldsFromTheInsideVertex)
{
    harness.setView(View{});  // plane 0: the near plane z = 1
    P_VertexBuffer::UV uvA[1] = {{0.0f, 0.0f}}, uvB[1] = {{1.0f, 2.0f}};
    P_VertexBuffer::Vertex v[2];
    // The ends lie 2 inside and 2 outside the plane z = 1, so t = 2 / (3 - (-1)) = 0.5. That gives
    // x = 2, z = 1 and a v coordinate of 1. An interpolated colour would be 150, which tells it
    // from the inside vertex's 100.
    v[0].position = Vec3(0, 0, 3);
    v[1].position = Vec3(4, 0, -1);
    P_VertexBuffer::UV both[2] = {uvA[0], uvB[0]};
    int out[2];
    mp.startMaterial(true, G_FColor(), 1, 0x1 | 0x8, 0x1);
    mp.appendVertices(out, v, both, 2);
    mp.setVertexDiffuseAndAlpha(out[0], G_FColor(100, 100, 100, 100));
    mp.setVertexDiffuseAndAlpha(out[1], G_FColor(200, 200, 200, 200));
    const int made = mp.clip(out[0], out[1], 0);
    M_Vector3Template<float> p;
    mp.getVertexPosition(p, made);
    EXPECT_NEAR(p.z, 1.0f, 1e-6f);
    EXPECT_NEAR(p.x, 2.0f, 1e-6f);
    EXPECT_NEAR(mp.getVertexUVPointer(made)->v, 1.0f, 1e-6f);
    G_FColor colour;
    mp.getVertexDiffuseAndAlpha(colour, made);
    EXPECT_EQ(colour, G_FColor(100, 100, 100, 100));  // clip flags without 0x6
    // A vertex made by clipping therefore still codes as outside the plane that made it, so its
    // outcode for that plane cannot serve as a test for being inside.
    EXPECT_EQ(mp.calculateOutcodeClipper(made, 1), 1u);  // on the plane: +0 counts as outside

    // A vertex on the plane gives t = 0; beyond the far end t stops at 1.
    const int same = mp.clip(made, out[1], 0);
    mp.getVertexPosition(p, same);
    EXPECT_NEAR(p.z, 1.0f, 1e-6f);
}

class ColourWords : public ::testing::TestWithParam<GeometryPlugin> {};

// The SSE pipeline scales a multiply by the processor's estimate of 1/255 (one step either way)
// and writes a colour word for every lane of the vertex's block.
TEST_P(ColourWords, VariablesCombineClampAndRound)
{
    GeometryHarness harness(GetParam());
    const int multiplySteps = GetParam() == GeometryPlugin::SSE ? 1 : 0;
    P_MultiPassPipeline& mp = harness.multi();
    auto material = makeLitMaterial(G_FColor());
    material->init(0, 0, 1);
    material->addSolidLayer(0, 0);
    material->setSolid(0, G_Color(9, 8, 7, 6));
    P_VertexBuffer::Vertex v[1];
    G_FColor colours[1];
    int out[1];
    mp.startObject(0, 1);
    // The expected word holds alpha, red, green and blue from the top byte down. In the first case
    // 300 clamps to FF, -5 to 00, and 128 and 64 become 80 and 40. In the fourth, 7 + 1.5 = 8.5
    // rounds to the even 8.
    struct Case {
        const char* what;
        std::vector<uint32_t> colour, alpha;
        G_FColor diffuse;
        float fog;
        uint32_t word;
    } cases[] = {
        {"diffuse clamped", {0x04}, {0x44}, {300, -5, 128, 64}, 0, 0x40FF0080},
        {"white times diffuse", {0x4C, 0x06}, {}, {128, 64, 0, 0}, 0, 0x00804000},
        {"inverted fog alpha", {}, {0x40}, {0, 0, 0, 0}, 55, 0xC8000000},
        {"constant colour 0 plus diffuse", {0x14, 0x05}, {0x4C}, {1, 1, 1.5f, 0}, 0, 0xFF0A0908},
        {"half rounds to even", {0x04}, {}, {0.5f, 1.5f, 2.5f, 0}, 0, 0x00000202},
    };
    for (const Case& c : cases) {
        mp.startMaterial(false, G_FColor(), 0, 0, 0);
        // A new batch for each case makes words[0] belong to this case's vertex.
        mp.startBatch();
        colours[0] = c.diffuse;
        mp.appendVertices(out, v, colours, 1);
        mp.startMaterial(false, G_FColor(), 0, 0x8, 0);
        mp.setVertexDiffuseAndAlpha(out[0], c.diffuse);
        mp.setVertexFog(out[0], c.fog);
        P_MaterialInfo::Variable colour, alpha;
        for (uint32_t t : c.colour)
            colour.append(t);
        for (uint32_t t : c.alpha)
            alpha.append(t);
        // Room for four words although there is one vertex, since the SSE pipeline fills a whole
        // block. The pattern makes a word that was never written fail the comparison.
        uint32_t words[4] = {0xDEADBEEF, 0xDEADBEEF, 0xDEADBEEF, 0xDEADBEEF};
        // An empty list is passed as null, and the cases expect zero in the channels it would have
        // filled.
        mp.evaluateColor(reinterpret_cast<unsigned char*>(words), 4, material.get(), c.colour.empty() ? nullptr : &colour,
                         c.alpha.empty() ? nullptr : &alpha);
        // Bytes are compared singly so that one step in a channel is not mistaken for a large
        // difference of the whole word. Only cases with more than one colour entry get the SSE
        // tolerance.
        for (int shift : {0, 8, 16, 24}) {
            const int steps = std::abs(int((words[0] >> shift) & 0xFF) - int((c.word >> shift) & 0xFF));
            EXPECT_LE(steps, c.colour.size() > 1 ? multiplySteps : 0) << c.what;
        }
    }
}

// The generated names become part of the test names, so nameOf must give a distinct, purely
// alphanumeric name for each plug-in.
INSTANTIATE_TEST_SUITE_P(, ColourWords, ::testing::Values(GeometryPlugin::Scalar, GeometryPlugin::SSE),
                         [](const auto& info) { return std::string(nameOf(info.param)); });

class DeviceVertices : public ::testing::TestWithParam<GeometryPlugin> {};

// The SSE pipeline steps every stream over the spare vertex of the last block too.
TEST_P(DeviceVertices, ProjectionIsClampedToTheScreen)
{
    GeometryHarness harness(GetParam());
    // Ten floats per vertex: three vertices make 30, and SSE's whole block of four makes 40, which
    // is also the least size the stream array may have.
    const long written = GetParam() == GeometryPlugin::SSE ? 40 : 30;
    harness.setView(View{});  // centre (320, 240)
    P_MultiPassPipeline& mp = harness.multi();
    auto material = makeLitMaterial(G_FColor(1, 2, 3, 4));
    P_VertexBuffer::Vertex v[3];
    v[0].position = Vec3(-646, 0, 2);   // x / z + 320 = -3
    // Projects to x = 100 / 2 + 320 = 370 and y = 240 - 50 / 2 = 215, with 1 / z = 0.5; y is
    // flipped because screen rows count downwards.
    v[1].position = Vec3(100, 50, 2);
    v[2].position = Vec3(0, -2000, 1);  // below the bottom edge
    P_VertexBuffer::UV uv[3] = {{0.25f, 0.5f}, {1, 1}, {2, 2}};
    int out[3];
    mp.startObject(0, 3);
    mp.startMaterial(true, G_FColor(1, 2, 3, 4), 1, 0x1 | 0x8 | 0x10, 0);
    mp.startBatch();
    mp.appendVertices(out, v, uv, 3);
    float stream[40] = {};
    float* streams[1] = {stream};
    mp.convertToVertexBuffer(streams, material.get(), 4);
    // The conversion moves the caller's stream pointer past what it wrote, so the vertices are
    // read from the array's start instead.
    EXPECT_EQ(streams[0], stream + written);
    const float* device[3] = {stream, stream + 10, stream + 20};
    EXPECT_EQ(device[0][0], 0.0f);
    EXPECT_FLOAT_EQ(device[1][0], 370.0f);
    EXPECT_FLOAT_EQ(device[1][1], 215.0f);
    EXPECT_FLOAT_EQ(device[1][3], 0.5f);
    EXPECT_FLOAT_EQ(device[1][2], harness.driver().getZG() - 0.5f * harness.driver().getZH());
    EXPECT_FLOAT_EQ(device[2][1], 2240.0f);  // no display mode, no bound
    uint32_t diffuse;
    // The colour is a packed integer in a float slot, so its bits are copied out rather than
    // converted.
    std::memcpy(&diffuse, &device[0][4], 4);
    EXPECT_EQ(diffuse, 0x04010203u);
    EXPECT_EQ(device[0][6], 0.25f);
    EXPECT_EQ(device[0][7], 0.5f);
}

INSTANTIATE_TEST_SUITE_P(, DeviceVertices, ::testing::Values(GeometryPlugin::Scalar, GeometryPlugin::SSE),
                         [](const auto& info) { return std::string(nameOf(info.param)); });

}
