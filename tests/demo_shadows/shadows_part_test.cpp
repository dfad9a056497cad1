// The shadows part as the demo runs it: the generated scene on the Direct3D driver (EGL,
// 640x480) under a clock that moves only when told. Frames at 2, 12 and 25 seconds are saved as
// PNG artefacts; on each, floor points that a ray cast from the light finds shadowed must show
// darker than points it finds lit, and the shadows must move with the lamp "Spycam".
#include "RasterHarness.h"
#include "SceneContent.h"
#include "ShadowReferences.h"
#include "TestLog.h"

#include "quarzel_demo/DemoElement_Shadows.h"
#include "quarzel_demo/NewDemoShadows.h"
#include "quarzel_demo/ShadowRenderObjects.h"

#include "Ngon.h"
#include "ShadowBSP.h"
#include "dx6/Direct3D.h"
#include "qe_core/P_Camera.h"
#include "qe_core/P_Device.h"
#include "qe_core/P_ExecuteBuffer.h"
#include "qe_core/P_Material.h"
#include "qe_core/P_Mesh.h"
#include "scene/keyframe/KF_VirtualObject.h"
#include "yr_core/R_Exception.h"
#include "yr_core/R_File.h"
#include "yr_core/R_Timer.h"

#include <gtest/gtest.h>

#include <strings.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace ref = ShadowReferences;

constexpr double FRAME = 0.05;

// The floor's points the test looks at, and what the light and the screen make of them.
struct FloorPoint {
    ref::Vec world;
    bool lit = false;
    float brightness = 0;  // mean of r, g and b over 3x3 pixels
};

class ShadowsPart : public testing::Test {
protected:
    ShadowsPart()
    {
        harness.startDisplay();
        part.reset(newDemoShadows());
    }
    ~ShadowsPart() override { part.reset(); }

    // Steps the part until its clock has run `seconds` from its restart.
    void runTo(double seconds)
    {
        while (elapsed + FRAME / 2 < seconds) {
            clock.advance(FRAME);
            elapsed += FRAME;
            part->step();
        }
    }

    // The casters in the world, as the ray cast takes them.
    std::vector<ref::Polygon> casters()
    {
        std::vector<ref::Polygon> polygons;
        for (const auto& object : part->getCurrentItem()->objects) {
            if (strcasecmp(object->object->getName(), "Shadows") != 0)
                continue;
            KF::KF_VirtualObject& caster = *object->object;
            for (P_VirtualObject* mesh = caster.getFirstMesh(); mesh; mesh = caster.getNextMesh())
                for (P_PolygonIterator p = mesh->getFirstPolygon(); p.isValid(); ++p) {
                    Ngon ngon;
                    if (!ngon.setFromPolygon(*mesh->getSourceData(), *p.get(), mesh->getObjectToWorldMatrix()))
                        continue;
                    ref::Polygon polygon;
                    for (int k = 0; k < ngon.vertexCount; ++k)
                        polygon.corners.emplace_back(ngon.vertices[k]);
                    polygon.normal = ref::Vec(ngon.plane.normal);
                    polygons.push_back(polygon);
                }
        }
        return polygons;
    }

    // Floor points seen by the item's camera, each with what the ray cast from the light of the
    // frame says of it and of the points 0.5 units round it (those at a shadow's edge are left
    // out), and its brightness on the frame.
    std::vector<FloorPoint> floorPoints(const G_Image& frame)
    {
        const std::vector<ref::Polygon> polygons = casters();
        const ref::Light light(part->getLightMatrix());
        P_Camera& camera = *part->getCurrentItem()->camera;
        const ref::Light eye(camera.getObjectToWorldMatrix());
        std::vector<FloorPoint> points;
        for (size_t i = 0; i < polygons.size(); ++i) {
            const ref::Polygon& floor = polygons[i];
            if (floor.normal.y < 0.99 || std::fabs(floor.corners[0].y) > 1e-3)
                continue;
            for (double x = -23; x <= 23; x += 1.0)
                for (double z = -23; z <= 23; z += 1.0) {
                    const ref::Vec p(x, 0, z);
                    if (!ref::isInside(p, floor.corners, floor.normal) || ref::distanceToOutline(p, floor.corners) < 1)
                        continue;
                    if (!light.isInVolume(light.toLight(p), 1.0) || !isSeen(p, i, polygons, eye))
                        continue;
                    const bool lit = ref::isLitByRayCast(p, i, polygons, light);
                    // The light's picture is a round spot fading to black at its rim: a lit
                    // point counts where the spot is at least half bright.
                    if (lit && spotRadius(light.toLight(p)) > 0.5)
                        continue;
                    bool settled = true;
                    for (const ref::Vec d : {ref::Vec(0.5, 0, 0), ref::Vec(-0.5, 0, 0), ref::Vec(0, 0, 0.5), ref::Vec(0, 0, -0.5)})
                        settled = settled && ref::isLitByRayCast(p + d, i, polygons, light) == lit;
                    if (!settled)
                        continue;
                    const M_Vector3Template<float> at = camera.getViewportCoordinate(
                        M_Vector3Template<float>(static_cast<float>(x), 0.0f, static_cast<float>(z)));
                    const int px = static_cast<int>(at.x), py = static_cast<int>(at.y);
                    if (px < 2 || py < 2 || px > static_cast<int>(frame.getWidth()) - 3 || py > static_cast<int>(frame.getHeight()) - 3)
                        continue;
                    float sum = 0;
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx) {
                            const G_Color& c = frame.pixel(static_cast<unsigned>(px + dx), static_cast<unsigned>(py + dy));
                            sum += static_cast<float>(c.r + c.g + c.b) / 3.0f;
                        }
                    points.push_back({p, lit, sum / 9.0f});
                }
        }
        return points;
    }

    // Seen from the eye: no caster between (the ray cast from the eye, which faces everything
    // towards it as the light faces what it lights).
    static bool isSeen(const ref::Vec& p, size_t onPolygon, const std::vector<ref::Polygon>& polygons, const ref::Light& eye)
    {
        return eye.isInVolume(eye.toLight(p), 0.0) && ref::isLitByRayCast(p, onPolygon, polygons, eye);
    }

    // Distance from the middle of the light's picture where a light-space point lands, 1 at the
    // picture's edge (the lit fragments' texture coordinates).
    static double spotRadius(const ref::Vec& lightSpace)
    {
        const double u = 0.73 * lightSpace.x / lightSpace.z, v = 0.98 * lightSpace.y / lightSpace.z;
        return 2.0 * std::sqrt(u * u + v * v);
    }

    static float mean(const std::vector<FloorPoint>& points, bool lit)
    {
        float sum = 0;
        int count = 0;
        for (const FloorPoint& p : points)
            if (p.lit == lit) {
                sum += p.brightness;
                ++count;
            }
        return count ? sum / static_cast<float>(count) : -1.0f;
    }

    static int count(const std::vector<FloorPoint>& points, bool lit)
    {
        int n = 0;
        for (const FloorPoint& p : points)
            n += p.lit == lit;
        return n;
    }

    R_ManualClock clock;
    RasterHarness harness;
    std::unique_ptr<DemoElement_Shadows> part;
    double elapsed = 0;
};

TEST_F(ShadowsPart, ShadowedFloorIsDarkerThanLitFloorAndMovesWithTheLamp)
{
    part->init();
    struct Shot {
        double seconds;
        std::vector<FloorPoint> points;
    };
    std::vector<Shot> shots{{2, {}}, {12, {}}, {25, {}}};
    for (Shot& shot : shots) {
        runTo(shot.seconds);
        const G_Image frame = harness.screenshot();
        saveArtefact(frame, "shadows_" + std::to_string(static_cast<int>(shot.seconds)) + "s");
        shot.points = floorPoints(frame);

        SCOPED_TRACE(shot.seconds);
        ASSERT_GE(count(shot.points, true), 5);
        ASSERT_GE(count(shot.points, false), 5);
        EXPECT_GT(mean(shot.points, true), mean(shot.points, false) + 40.0f)
            << count(shot.points, true) << " lit, " << count(shot.points, false) << " shadowed";
    }
    // A floor point shadowed in one frame and lit in another is darker where it is shadowed.
    int moved = 0;
    for (const FloorPoint& a : shots[0].points)
        for (const FloorPoint& b : shots[1].points)
            if (a.world.x == b.world.x && a.world.z == b.world.z && a.lit != b.lit) {
                const FloorPoint& dark = a.lit ? b : a;
                const FloorPoint& bright = a.lit ? a : b;
                EXPECT_LT(dark.brightness + 20.0f, bright.brightness) << a.world.x << ", " << a.world.z;
                ++moved;
            }
    EXPECT_GE(moved, 3);
}

}  // namespace

namespace {

TEST_F(ShadowsPart, LightFollowsSpycamOneFrameLateAndPrimingAdvancesNothing)
{
    part->init();
    runTo(1.0);
    ScriptLoader::stObject* spy = ScriptLoader::findObject(part->getCurrentItem(), "Spycam");
    ASSERT_NE(spy, nullptr);
    P_VirtualObject& lamp = *spy->object->getFirstMesh();
    const M_Matrix4x3Template<float> before = lamp.getObjectToWorldMatrix();
    runTo(1.0 + FRAME);
    // The light of this frame stands where the lamp stood before the frame moved it.
    EXPECT_EQ(part->getLightMatrix().translation, before.translation);
    EXPECT_NE(lamp.getObjectToWorldMatrix().translation, before.translation);

    // Priming: frames of no elapsed time, whatever the clock did meanwhile.
    const M_Vector3Template<float> lampAt = lamp.getObjectToWorldMatrix().translation;
    P_Camera& camera = *part->getCurrentItem()->camera;
    const M_Vector3Template<float> eyeAt = camera.getObjectToWorldMatrix().translation;
    clock.advance(0.5);
    EXPECT_FALSE(part->prime());
    clock.advance(0.5);
    EXPECT_FALSE(part->prime());
    EXPECT_EQ(lamp.getObjectToWorldMatrix().translation, lampAt);
    EXPECT_EQ(camera.getObjectToWorldMatrix().translation, eyeAt);
    // The primed frame is in the back buffer, shadows and all.
    const std::vector<FloorPoint> points = floorPoints(harness.screenshot());
    EXPECT_GT(mean(points, true), mean(points, false) + 40.0f);
}

TEST_F(ShadowsPart, DarknessStaysFor24SecondsThenFadesToBlackInWholeSteps)
{
    part->init();
    runTo(23.9);
    EXPECT_EQ(part->getAmbientLevel(), 75.0f);
    EXPECT_EQ(shadowColorCaster().colour[0], 75.0f);
    runTo(24.5);
    EXPECT_NEAR(part->getAmbientLevel(), 75.0f - 75.0f * 0.45f, 4.0f);
    EXPECT_EQ(shadowColorCaster().colour[1], std::trunc(part->getAmbientLevel()));
    runTo(25.5);
    EXPECT_EQ(part->getAmbientLevel(), 0.0f);
    EXPECT_EQ(shadowColorCaster().colour[2], 0.0f);
    part->restart();
    EXPECT_EQ(part->getAmbientLevel(), 75.0f);
}

TEST_F(ShadowsPart, AFrameLeavesTheSortMethodAndTheDepthTestAsItFoundThem)
{
    part->init();
    P_ExecuteBuffer::setSortMethod(1);
    runTo(2.0);
    EXPECT_EQ(P_ExecuteBuffer::getSortMethod(), 1);
    P_ExecuteBuffer::setSortMethod(P_ExecuteBuffer::SORT_SUBMISSION);
    DWORD depthTest = 0;
    BaseElement::getD3DDevice()->GetRenderState(D3DRENDERSTATE_ZFUNC, &depthTest);
    EXPECT_EQ(depthTest, static_cast<DWORD>(D3DCMP_LESSEQUAL));
}

TEST_F(ShadowsPart, DepthHooksSetTheirStatesOnTheDirect3DDevice)
{
    IDirect3DDevice3& device = *BaseElement::getD3DDevice();
    const auto state = [&device](D3DRENDERSTATETYPE which) {
        DWORD value = 99;
        device.GetRenderState(which, &value);
        return value;
    };
    zWriteOff().apply(nullptr);
    EXPECT_EQ(state(D3DRENDERSTATE_ZWRITEENABLE), 0u);
    zWriteOn().apply(nullptr);
    EXPECT_EQ(state(D3DRENDERSTATE_ZWRITEENABLE), 1u);
    zTestNever().apply(nullptr);
    EXPECT_EQ(state(D3DRENDERSTATE_ZFUNC), static_cast<DWORD>(D3DCMP_NEVER));
    zTestLessEqual().apply(nullptr);
    EXPECT_EQ(state(D3DRENDERSTATE_ZFUNC), static_cast<DWORD>(D3DCMP_LESSEQUAL));
}

TEST_F(ShadowsPart, ReleaseLogsThePeaksOnceAndFreesEverything)
{
    TestLog log;
    part->init();
    runTo(0.5);
    part->release();
    part->release();
    EXPECT_FALSE(part->isLoaded());
    EXPECT_EQ(part->getCurrentItem(), nullptr);
    const std::string text = log.text();
    const std::string line = "Max nodes: " + std::to_string(ShadowBSP::getMaxNodeCount())
        + ", max ngons: " + std::to_string(ShadowBSP::getMaxNgonsInUse()) + "\n";
    const size_t at = text.find(line);
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_EQ(text.find("Max nodes:", at + 1), std::string::npos);
    EXPECT_GT(ShadowBSP::getMaxNodeCount(), 0);
    // Loaded again, it plays from the start.
    part->init();
    EXPECT_TRUE(part->isLoaded());
    EXPECT_FALSE(part->step());
}

// The shadows folder of the data set written into a plain folder with the archive hidden, so
// that a test can change what the part finds; the folder and archive handling come back after.
class ShadowsFolder {
public:
    // A folder of the test's own: the tests run side by side.
    ShadowsFolder()
        : m_root(std::filesystem::path(testing::TempDir())
                 / ("shadows_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name())))
    {
        std::filesystem::remove_all(m_root);
        for (const SceneFile& file : sceneContent()) {
            if (file.name.rfind("data/demo/shadows/", 0) != 0)
                continue;
            const std::filesystem::path path = m_root / file.name;
            std::filesystem::create_directories(path.parent_path());
            std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.bytes.data()),
                                                        static_cast<std::streamsize>(file.bytes.size()));
        }
        File->setArchiveHandling(0);
        File->changeDirectory(m_root.c_str());
        start = File->getCurrentDirectory();
    }
    ~ShadowsFolder()
    {
        File->changeDirectory(m_before.c_str());
        File->setArchiveHandling(m_archive);
        std::filesystem::remove_all(m_root);
    }
    ShadowsFolder(const ShadowsFolder&) = delete;
    ShadowsFolder& operator=(const ShadowsFolder&) = delete;

    std::filesystem::path shadows() const { return m_root / "data" / "demo" / "shadows"; }

    std::string start;  // the current folder the part starts from

private:
    std::string m_before = File->getCurrentDirectory();
    int m_archive = File->getArchiveHandling();
    std::filesystem::path m_root;
};

TEST_F(ShadowsPart, FailedInitGivesBackTheFolderAndLoadsNothing)
{
    ShadowsFolder folder;
    std::ofstream(folder.shadows() / "shadows.txt")
        << "[animation_broken]\n{\n    [properties]\n    {\n        ObjectDirectory = objects\n        StartCamera = none\n    }\n}\n";
    try {
        part->init();
        ADD_FAILURE() << "init took a scene without its camera";
    } catch (R_Exception* e) {
        EXPECT_NE(std::string(e->getErrorMessage()).find("none"), std::string::npos) << e->getErrorMessage();
    }
    EXPECT_EQ(File->getCurrentDirectory(), folder.start);
    EXPECT_FALSE(part->isLoaded());
}

// Without "Spycam" the light stays where it was made (the identity); without "Shadows" nothing
// casts, no lit fragment is made and the scene plays as it is.
TEST_F(ShadowsPart, PlaysWithoutSpycamAndWithoutCasters)
{
    ShadowsFolder folder;
    std::filesystem::remove(folder.shadows() / "objects" / "spycam.kf");
    std::filesystem::remove(folder.shadows() / "objects" / "shadows.kf");
    part->init();
    EXPECT_EQ(ScriptLoader::findObject(part->getCurrentItem(), "Shadows"), nullptr);
    runTo(2.0);
    EXPECT_EQ(part->getLightMatrix().translation, M_Vector3Template<float>());
    EXPECT_EQ(part->getLightMatrix().row[2], M_Vector3Template<float>(0, 0, 1));
    EXPECT_EQ(File->getCurrentDirectory(), folder.start);
    part->release();
}

// On the null driver nothing is drawn, but every frame runs: the trees, the callbacks, the
// loader and the depth hooks, which find no device.
TEST(ShadowsPartOnNullDriver, RunsToTheEndOfItsScene)
{
    R_ManualClock clock;
    RasterHarness harness;
    P_Device& device = *harness.app().device;
    P_Driver* null = device.getFirstDriver();
    while (null && null->getID() != P_Driver::NullDriver)
        null = device.getNextDriver(null);
    ASSERT_NE(null, nullptr);
    harness.app().matchCPUDriver(null);
    null->setFullscreenMode(nullptr, 640, 480, 16, 2, 0, null->DRV_getZBufferFormat(), 0);
    BaseElement::setDevice(&device);
    BaseElement::setDriver(null);
    ASSERT_EQ(BaseElement::getD3DDevice(), nullptr);
    {
        std::unique_ptr<DemoElement_Shadows> part(newDemoShadows());
        part->init();
        zWriteOff().apply(nullptr);
        zTestNever().apply(nullptr);
        bool done = false;
        int frames = 0;
        for (; !done && frames < 1000; ++frames) {
            clock.advance(0.05);
            done = part->step();
        }
        EXPECT_TRUE(done);
        EXPECT_GT(frames, 500);  // about 28 s of scene
        EXPECT_EQ(P_ExecuteBuffer::getSortMethod(), P_ExecuteBuffer::SORT_SUBMISSION);
        part->release();
    }
    P_Material::releaseDeviceMaterialInfos();
}

}  // namespace
