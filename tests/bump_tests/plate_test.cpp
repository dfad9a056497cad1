// The bump-mapping test's plate on the Direct3D driver of a headless benchmark: its geometry,
// the coordinate sets it computes from the light, its dU/dV surface; and the light's moves.
#include "BumpFolder.h"
#include "RasterHarness.h"
#include "TestLog.h"

#include "quarzel_tests/BumpMaterials.h"
#include "quarzel_tests/BumpParameters.h"
#include "quarzel_tests/BumpPlate.h"
#include "quarzel_tests/DataFolderScope.h"
#include "quarzel_tests/Element_BumpMap.h"

#include "px_display/G_DisplayDriver.h"
#include "qe_core/P_Driver.h"
#include "qe_core/P_PointLight.h"
#include "yr_core/R_ReplaceFile.h"

#include <dx6/Direct3D.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

namespace {

// The element found under this number is cast to Element_BumpMap without a check, so it must stay
// that element's number.
constexpr unsigned kBumpId = 24;

// Builds plates without running the element, by filling in the global bump state itself: variant
// 1, its material, and the device and DirectDraw of the harness's driver. The state is saved first
// and put back at the end.
class Plate : public testing::Test {
protected:
    Plate()
    {
        // The device and DirectDraw pointers below are taken from the driver, so the display is
        // started before them.
        harness.startDisplay();
        state = bumpState();
        bumpState().variant = 1;
        bumpState().currentBumpMaterial = bumpMaterialOfVariant(1);
        bumpState().bumpDevice = harness.driver()->getD3DDevice();
        bumpState().bumpDirectDraw = harness.driver()->getDisplayDriver()->getDirectDraw();
        bumpParameters() = defaultBumpParameters();
    }
    ~Plate() override
    {
        // The destructor's body runs before the members are destroyed, so the textures are cleared
        // while the harness and its driver still exist.
        bumpMaterialOfVariant(1)->clearTextures();
        bumpState() = state;
    }

    std::unique_ptr<BumpPlate> makePlate()
    {
        // The data folder is in force only until this function returns, which covers the plate's
        // construction and sizing.
        DataFolderScope folder("data\\bumpmap");
        auto plate = std::make_unique<BumpPlate>(*harness.driver(), 2);
        plate->setSize(8.0f, 8.0f);
        return plate;
    }

    SteppingClock clock{0.0};
    RasterHarness harness;
    BumpState state;
};

TEST_F(Plate, CellsMakeTheGrid)
{
    // A grid has (across + 1) x (down + 1) vertices and two triangles a cell: 3 x 2 cells give 4 x
    // 3 = 12 vertices and 3 x 2 x 2 = 12 triangles.
    const struct {
        unsigned across, down, vertices, triangles;
    } cases[] = {{16, 16, 289, 512}, {1, 1, 4, 2}, {3, 2, 12, 12}};
    for (const auto& c : cases) {
        bumpParameters().plateTesselationX = c.across;
        bumpParameters().plateTesselationY = c.down;
        const std::unique_ptr<BumpPlate> plate = makePlate();
        EXPECT_EQ(plate->getSourceData()->getVertexCount(), static_cast<int>(c.vertices)) << c.across << "x" << c.down;
        EXPECT_EQ(plate->getSourceData()->getPolygonCount(), static_cast<int>(c.triangles));
        EXPECT_STREQ(plate->getObjectType(), "BumpPlate");
        // Set 1 is the plain mapping: u across, v up the plate.
        const P_VertexBuffer& v = plate->getSourceData()->getVertexBuffer();
        // vertexAt takes the row, then the column. Row 0 has v = 1 and the last row v = 0.
        EXPECT_EQ(v.getUV(plate->vertexAt(0, 0), 1).v, 1.0f);
        EXPECT_EQ(v.getUV(plate->vertexAt(c.down, c.across), 1).u, 1.0f);
        EXPECT_EQ(v.getUV(plate->vertexAt(c.down, c.across), 1).v, 0.0f);
    }
}

// Emboss offsets of the middle vertex (plate centre, facing the light along x): the strength k
// by the distance d to the light, between the hotspot (3) and the falloff (4) ranges.
TEST_F(Plate, TheEmbossOffsetFallsOffBetweenHotspotAndFalloff)
{
    const std::unique_ptr<BumpPlate> plate = makePlate();
    // With 16 x 16 cells, row 8 and column 8 meet at the plate's centre, the origin, so a light on
    // the x axis is |lightX| away.
    const int middle = plate->vertexAt(8, 8);
    const P_VertexBuffer& v = plate->getSourceData()->getVertexBuffer();
    // Up to the hotspot the whole bump factor counts, beyond the falloff none of it: 2.0 gives
    // 0.009, 3.5 lies half way and gives 0.004 + 0.001 = 0.005, and 100 leaves the ambient 0.001.
    const struct {
        float lightX, k;
    } cases[] = {{2.0f, 0.008f + 0.001f}, {3.5f, 0.008f * 0.5f + 0.001f}, {100.0f, 0.001f}, {-100.0f, 0.001f}};
    for (const auto& c : cases) {
        P_PointLight light;
        light.setFalloffRange(4.0f);
        light.setHotspotRange(3.0f);
        light.setPosition(c.lightX, 0.0f, 0.0f);
        plate->computeEmbossOffsets(light);
        const P_VertexBuffer::UV& plain = v.getUV(middle, 1);
        const P_VertexBuffer::UV& moved = v.getUV(middle, 2);
        // Towards the light along u, not at all along v.
        EXPECT_NEAR(moved.u - plain.u, c.lightX > 0.0f ? c.k : -c.k, 1e-6f) << c.lightX;
        EXPECT_NEAR(moved.v - plain.v, 0.0f, 1e-6f) << c.lightX;
    }
    // Set 0 takes on the coordinates of the selected set.
    plate->selectUVSet(2);
    EXPECT_EQ(v.getUV(middle, 0).u, v.getUV(middle, 2).u);
    plate->selectUVSet(1);
    EXPECT_EQ(v.getUV(middle, 0).v, v.getUV(middle, 1).v);
}

// Without the light's shift the coordinates span 0.25 to 0.75. A light at (1, 1) takes 0.1 from u
// and adds 0.1 to v, so u runs from 0.15 to 0.65 and v from 0.35 to 0.85.
TEST_F(Plate, TheEnvironmentCoordinatesTakeTheMiddleHalfMovedAgainstTheLight)
{
    const std::unique_ptr<BumpPlate> plate = makePlate();
    const P_VertexBuffer& v = plate->getSourceData()->getVertexBuffer();
    P_PointLight light;
    for (const float lx : {0.0f, 1.0f}) {
        light.setPosition(lx, lx, 0.0f);
        plate->computeEnvironmentCoordinates(light);
        float low = 1.0f, high = 0.0f;
        // Both loops include 16, since 16 cells have 17 rows and columns of vertices.
        for (unsigned r = 0; r <= 16; ++r)
            for (unsigned c = 0; c <= 16; ++c) {
                const P_VertexBuffer::UV& uv = v.getUV(plate->vertexAt(r, c), 2);
                // The shift is undone before comparing, so one pair of limits serves both light
                // positions and both coordinates.
                low = std::min({low, uv.u + lx * 0.1f, uv.v - lx * 0.1f});
                high = std::max({high, uv.u + lx * 0.1f, uv.v - lx * 0.1f});
            }
        EXPECT_NEAR(low, 0.25f, 1e-6f) << lx;
        EXPECT_NEAR(high, 0.75f, 1e-6f) << lx;
    }
}

TEST_F(Plate, WavesLayTheVerticesOnTheSine)
{
    // The height is sin(waveSpeedX x p + waveSpeedY x q) x waveAmplitude, with waveSpeedY at its
    // default 1. At row 2, column 3 both p and q are about 0.956, so z is sin(2.868) x 0.5, about
    // 0.135.
    bumpParameters().waveSpeedX = 2.0f;
    bumpParameters().waveAmplitude = 0.5f;
    const std::unique_ptr<BumpPlate> plate = makePlate();
    plate->animateWaves(0.25f);
    P_VertexBuffer& v = plate->getSourceData()->getVertexBuffer();
    const auto& corner = v.getVertexStructure(plate->vertexAt(2, 3)).position;
    // p = 0.25 + 3 x 4 / 17, q = 0.25 + 2 x 6 / 17
    EXPECT_NEAR(corner.z, std::sin(2.0f * (0.25f + 12.0f / 17.0f) + (0.25f + 12.0f / 17.0f)) * 0.5f, 1e-5f);
    // The wave moves z alone. Column 3 stays at 1.5 - 4 = -2.5 and row 2 at 4 - 1 = 3.
    EXPECT_NEAR(corner.x, 3.0f / 16.0f * 8.0f - 4.0f, 1e-6f);
    EXPECT_NEAR(corner.y, 4.0f - 2.0f / 16.0f * 8.0f, 1e-6f);
    // Setting the size lays the plate flat again, even when the size is the same.
    plate->setSize(8.0f, 8.0f);
    EXPECT_EQ(v.getVertexStructure(plate->vertexAt(2, 3)).position.z, 0.0f);
}

TEST_F(Plate, OnlyAnotherWaveLaysTheVerticesAgain)
{
    const std::unique_ptr<BumpPlate> plate = makePlate();
    P_SourceData& source = *plate->getSourceData();
    // A reference into the vertex buffer, so each later check sees the vertex as the last call
    // left it.
    const auto& corner = source.getVertexBuffer().getVertexStructure(plate->vertexAt(2, 3)).position;
    // The flag serves as a witness: getBoundingRadius sets it and laying the vertices clears it.
    // Still set after animateWaves, it shows that the vertices were left alone.
    auto boundsKept = [&] { return (source.getFlags() & P_SourceData::FLAG_BOUNDS_CURRENT) != 0; };
    plate->animateWaves(0.0f);  // a flat plate's first wave, though the clock stands still
    const float laid = corner.z;
    // A vertex's own place gives it a phase even at time zero: sin(12/17 + 12/17) is about 0.99.
    EXPECT_NE(laid, 0.0f);
    plate->getBoundingRadius();  // the bounds current
    plate->animateWaves(0.0f);
    EXPECT_TRUE(boundsKept());
    EXPECT_EQ(corner.z, laid);
    // Another wave parameter, a moved clock and a flattened plate each lay the vertices again.
    bumpParameters().waveAmplitude *= 0.5f;
    plate->animateWaves(0.0f);
    EXPECT_FALSE(boundsKept());
    // Halving a float is exact, so the heights can be compared without a tolerance.
    EXPECT_EQ(corner.z, laid * 0.5f);
    // Sets the flag again; it is still clear from the previous wave, and the next check would
    // otherwise prove nothing.
    plate->getBoundingRadius();
    plate->animateWaves(0.25f);
    EXPECT_FALSE(boundsKept());
    plate->setSize(8.0f, 8.0f);
    EXPECT_EQ(corner.z, 0.0f);
    // The flattened plate must count as having no wave, or its vertices would stay at zero.
    plate->animateWaves(0.0f);
    EXPECT_NE(corner.z, 0.0f);
}

// Writes a picture of the heights (their red bytes) as a bitmap file in the output folder.
std::string writeHeights(const std::string& name, unsigned width, unsigned height, int (*h)(unsigned, unsigned))
{
    G_Image picture(width, height);
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x)
            picture.pixel(x, y) = G_Color(static_cast<uint8_t>(h(x, y)), 0, 0);
    std::filesystem::create_directories(QZ_BUMP_OUT);  // ctest may run this test before any other made it
    const std::string path = std::string(QZ_BUMP_OUT) + "/" + name + ".bmp";
    const std::vector<uint8_t> bytes = picture.encodeBmp24();
    R_ReplaceFile file(path);
    // commit is reached only after a successful write. EXPECT is used because ASSERT cannot stand
    // in a function that returns a value.
    EXPECT_TRUE(file.write(bytes.data(), bytes.size()) && file.commit());
    return path;
}

TEST_F(Plate, TheBumpSurfaceHoldsEachTexelsStepsToItsRightAndLowerNeighbours)
{
    // Steps of 10 to the right, 3 down; one steeper than a byte holds at (1, 1).
    const std::string path = writeHeights("heights", 4, 3, [](unsigned x, unsigned y) {
        // The rows are 0 10 20 30, then 3 250 23 33, then 6 16 26 36.
        return x == 1 && y == 1 ? 250 : static_cast<int>(10 * x + 3 * y);
    });
    IDirectDrawSurface4* surface = nullptr;
    IDirect3DTexture2* texture = nullptr;
    ASSERT_TRUE(BumpPlate::createBumpSurface(path.c_str(), surface, texture));
    ASSERT_NE(texture, nullptr);
    DDSURFACEDESC2 d{};
    // DirectDraw checks the structure's size, so it is set before Lock.
    d.dwSize = sizeof(d);
    ASSERT_EQ(surface->Lock(nullptr, &d, DDLOCK_WAIT | DDLOCK_READONLY, nullptr), DD_OK);
    EXPECT_EQ(d.ddpfPixelFormat.dwFlags, DDPF_BUMPDUDV);
    // A texel is two signed bytes, du and then dv. Rows lie lPitch bytes apart, which may exceed
    // the 8 bytes that four texels fill.
    auto du = [&](unsigned x, unsigned y) { return static_cast<const int8_t*>(d.lpSurface)[y * d.lPitch + 2 * x]; };
    auto dv = [&](unsigned x, unsigned y) { return static_cast<const int8_t*>(d.lpSurface)[y * d.lPitch + 2 * x + 1]; };
    // A step is the texel's height less its neighbour's, so a rise is negative: 0 - 10 to the
    // right and 0 - 3 downwards.
    EXPECT_EQ(du(0, 0), -10);
    EXPECT_EQ(dv(0, 0), -3);
    EXPECT_EQ(du(2, 2), -10);
    // The last column has no right neighbour and the last row no lower one; their steps are zero
    // and do not wrap round.
    for (unsigned y = 0; y < 3; ++y)
        EXPECT_EQ(du(3, y), 0) << "last column, row " << y;
    for (unsigned x = 0; x < 4; ++x)
        EXPECT_EQ(dv(x, 2), 0) << "last row, column " << x;
    EXPECT_EQ(du(0, 1), -128);  // 3 - 250, kept within a byte
    EXPECT_EQ(du(1, 1), 127);   // 250 - 23
    surface->Unlock(nullptr);
    // The caller owns both results and releases each.
    texture->Release();
    surface->Release();

    // Wider than the device's textures: refused, logged, nothing kept.
    TestLog log;
    const std::string wide = writeHeights("wide_heights", 4100, 2, [](unsigned, unsigned) { return 0; });
    // Both variables still hold the pointers released above, so the null checks show that a
    // refused call clears its outputs.
    EXPECT_FALSE(BumpPlate::createBumpSurface(wide.c_str(), surface, texture));
    EXPECT_EQ(surface, nullptr);
    EXPECT_EQ(texture, nullptr);
    EXPECT_NE(log.text().find("=> Error DDERR_INVALIDPARAMS\n"), std::string::npos) << log.text();
}

// A display object whose every surface creation fails for want of memory.
class FullDirectDraw final : public IDirectDraw4 {
public:
    virtual ~FullDirectDraw() = default;
    HRESULT QueryInterface(const IID&, void** object) override
    {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // The count never moves and Release deletes nothing, because the test keeps this object on its
    // stack.
    DWORD AddRef() override { return 1; }
    DWORD Release() override { return 1; }
    HRESULT GetCaps(DDCAPS*, DDCAPS*) override { return DDERR_UNSUPPORTED; }
    HRESULT GetDeviceIdentifier(DDDEVICEIDENTIFIER*, DWORD) override { return DDERR_UNSUPPORTED; }
    HRESULT SetCooperativeLevel(HWND, DWORD) override { return DDERR_UNSUPPORTED; }
    HRESULT EnumDisplayModes(DWORD, DDSURFACEDESC2*, void*, LPDDENUMMODESCALLBACK2) override { return DDERR_UNSUPPORTED; }
    HRESULT GetDisplayMode(DDSURFACEDESC2*) override { return DDERR_UNSUPPORTED; }
    HRESULT SetDisplayMode(DWORD, DWORD, DWORD, DWORD, DWORD) override { return DDERR_UNSUPPORTED; }
    HRESULT RestoreDisplayMode() override { return DDERR_UNSUPPORTED; }
    HRESULT CreateSurface(DDSURFACEDESC2*, IDirectDrawSurface4** surface, void*) override
    {
        *surface = nullptr;
        return DDERR_OUTOFMEMORY;
    }
    HRESULT GetAvailableVidMem(DDSCAPS2*, DWORD*, DWORD*) override { return DDERR_UNSUPPORTED; }
    HRESULT RestoreAllSurfaces() override { return DDERR_UNSUPPORTED; }
};

TEST_F(Plate, ASurfaceDirectDrawRefusesIsLoggedAndKeepsNothing)
{
    FullDirectDraw full;
    // Only DirectDraw is replaced; the device stays the driver's. The fixture's destructor puts
    // the saved pointer back.
    bumpState().bumpDirectDraw = &full;
    IDirectDrawSurface4* surface = nullptr;
    IDirect3DTexture2* texture = nullptr;
    TestLog log;
    {
        // The picture is named without a folder and has to be found, so that the failure comes
        // from creating the surface and not from loading the file.
        DataFolderScope folder("data\\bumpmap");
        EXPECT_FALSE(BumpPlate::createBumpSurface("bump3.jpg", surface, texture));
    }
    EXPECT_EQ(surface, nullptr);
    EXPECT_EQ(texture, nullptr);
    EXPECT_NE(log.text().find("=> Error DDERR_OUTOFMEMORY\n"), std::string::npos) << log.text();
    // The environment-mapped plate then fails to build, and frees what it made.
    bumpState().variant = 4;
    // Variant and material are switched together, as in the fixture, while the refusing DirectDraw
    // is still in place.
    bumpState().currentBumpMaterial = bumpMaterialOfVariant(4);
    try {
        makePlate();
        ADD_FAILURE() << "a plate without its bump surface was built";
    } catch (R_Exception* e) {
        EXPECT_STREQ(e->getErrorMessage(), "Failed to create bump surface.");
    }
}

// The light's orbit at 90 degrees a second, and the keys that move it when it stands.
TEST_F(Plate, TheLightOrbitsOrFollowsTheKeys)
{
    // The folder comes before init, which has to find the rotation speed in it.
    useBumpFolder("orbit", "[bumpmap]\n{\n    LightRotation = 90.0\n}\n");
    auto& element = static_cast<Element_BumpMap&>(harness.element(kBumpId));
    element.init();
    // Positions after each full second, on an ellipse reaching 2.5 along x and 1.5 along y: 90
    // degrees gives (0, 1.5), 180 gives (-2.5, 0).
    const float orbit[4][2] = {{0.0f, 1.5f}, {-2.5f, 0.0f}, {0.0f, -1.5f}, {2.5f, 0.0f}};
    for (const auto& expected : orbit) {
        // Four steps of 0.25 s at 90 degrees a second make a quarter turn. The clock moves before
        // each step, so that the step has time to account for.
        for (int quarter = 0; quarter < 4; ++quarter) {
            clock.advance(0.25);
            element.step();
        }
        const auto& at = element.getLight()->getPosition();
        EXPECT_NEAR(at.x, expected[0], 1e-4f);
        EXPECT_NEAR(at.y, expected[1], 1e-4f);
        EXPECT_EQ(at.z, -1.5f);
    }
    element.release();

    // An empty text writes no parameter file; the light then stands still until a key moves it.
    useBumpFolder("keys", "");
    // Static, so the lambda can read it without a capture.
    static int held = 0;
    CQuarzelApp::setKeyStateSource([](int key) { return key == held; });
    // A held key moves the light one unit a second, so ten steps of 0.1 s make 1.0. The last entry
    // holds none of the four keys and must leave the light where it started.
    const struct {
        int key;
        float dx, dy;
    } keys[] = {{'A', -1.0f, 0.0f}, {'D', 1.0f, 0.0f}, {'W', 0.0f, 1.0f}, {'S', 0.0f, -1.0f}, {0, 0.0f, 0.0f}};
    for (const auto& k : keys) {
        held = k.key;
        // Each init puts the light back at (1.5, 0), so the keys' moves do not add up from case to
        // case.
        element.init();
        for (int tenth = 0; tenth < 10; ++tenth) {
            clock.advance(0.1);
            element.step();
        }
        const auto& at = element.getLight()->getPosition();
        EXPECT_NEAR(at.x, 1.5f + k.dx, 1e-4f) << static_cast<char>(k.key);
        EXPECT_NEAR(at.y, k.dy, 1e-4f) << static_cast<char>(k.key);
        element.release();
    }
    // The key source outlives the element, so it is removed before later tests can read keys
    // through it.
    CQuarzelApp::setKeyStateSource(nullptr);
}

}  // namespace
