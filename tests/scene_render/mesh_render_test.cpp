// Meshes drawn by P_Scene::render through the scalar geometry plug-in into a rendering plug-in,
// with each pipeline forced in turn: a lit, textured, rotating cube of two materials over a
// ground plane that runs from behind the eye to far ahead, and a plane above the eye that faces
// away from it.
#include "LitScene.h"
#include "MeshFixtures.h"
#include "RenderDevice.h"
#include "TestLog.h"

#include <px_core/G_Image.h>
#include <qe_core/P_Camera.h>
#include <qe_core/P_Device.h>
#include <qe_core/P_DirectionalLight.h>
#include <qe_core/P_Map.h>
#include <qe_core/P_Material.h>
#include <qe_core/P_PointLight.h>
#include <qe_core/P_ActionObject.h>
#include <qe_core/P_Scene.h>
#include <qe_core/P_Sprite.h>
#include <dx6/Direct3D.h>
#include <yr_core/R_CPUDriverLoader.h>

#include <cstdlib>
#include <yr_core/R_Exception.h>
#include <yr_core/R_System.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

namespace {

using Vec3 = M_Vector3Template<float>;

constexpr unsigned WIDTH = 640, HEIGHT = 480;
constexpr float CUBE_HALF = LitScene::CUBE_HALF;
const G_Color CLEAR(0, 0, 96, 255);

struct TestScene : LitScene {
    TestScene() : LitScene(CLEAR) {}

    // The cube's outline on the screen: the convex hull of its projected corners.
    std::vector<Vec3> cubeOutline()
    {
        std::vector<Vec3> points;
        const P_BaseObject::Matrix& m = cube->getObjectToWorldMatrix();
        for (int k = 0; k < 8; ++k) {
            const Vec3 q((k & 1) ? CUBE_HALF : -CUBE_HALF, (k & 2) ? CUBE_HALF : -CUBE_HALF,
                         (k & 4) ? CUBE_HALF : -CUBE_HALF);
            const Vec3 world = m.row[0] * q.x + m.row[1] * q.y + m.row[2] * q.z + m.translation;
            const Vec3 s = camera.getViewportCoordinate(world);
            points.emplace_back(s.x, s.y, 0.0f);
        }
        std::sort(points.begin(), points.end(),
                  [](const Vec3& a, const Vec3& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
        auto cross = [](const Vec3& o, const Vec3& a, const Vec3& b) {
            return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
        };
        std::vector<Vec3> hull(16);
        size_t k = 0;
        for (size_t i = 0; i < points.size(); ++i) {
            while (k >= 2 && cross(hull[k - 2], hull[k - 1], points[i]) <= 0)
                --k;
            hull[k++] = points[i];
        }
        for (size_t i = points.size() - 1, t = k + 1; i-- > 0;) {
            while (k >= t && cross(hull[k - 2], hull[k - 1], points[i]) <= 0)
                --k;
            hull[k++] = points[i];
        }
        hull.resize(k - 1);
        return hull;
    }
};

// Distance of the pixel centre inside the convex outline (negative outside).
float insideBy(const std::vector<Vec3>& hull, float x, float y)
{
    float least = 1e9f;
    for (size_t i = 0; i < hull.size(); ++i) {
        const Vec3& a = hull[i];
        const Vec3& b = hull[(i + 1) % hull.size()];
        const float ex = b.x - a.x, ey = b.y - a.y;
        const float length = std::sqrt(ex * ex + ey * ey);
        least = std::min(least, (ex * (y - a.y) - ey * (x - a.x)) / length);
    }
    return least;
}

bool isCube(const G_Color& c) { return c.r > c.g + 40 && c.r > c.b + 40; }
bool isGround(const G_Color& c) { return c.g > c.r + 40 && c.g > c.b + 40; }

void savePPM(const G_Image& image, const std::string& name)
{
    ASSERT_TRUE(savePicture(image, QZ_SCENE_OUT, name)) << name;
}

class MeshRender : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // An Intel processor with SSE and 3DNow! whatever the machine, so that the SSE and 3DNow!
        // plug-ins load too.
        setenv("YR_CPU_VENDOR", "1", 1);
        setenv("YR_CPU_CAPS", "0x47", 1);
        ASSERT_TRUE(R_CPUDriverLoader::load(QZ_DIST_DIR "/yrdriver/yr_math_sse.so"));
        ASSERT_TRUE(R_CPUDriverLoader::load(QZ_DIST_DIR "/yrdriver/yr_math_3dnow.so"));
        ASSERT_TRUE(openRenderDevice(QZ_DIST_DIR, device));
    }
    static void TearDownTestSuite() { closeRenderDevice(device); }
    static void activateMathDriver(R_CPUDriver::CPUID id)
    {
        for (R_CPUDriver* d = Sys->getFirstCPUDriver(); d; d = Sys->getNextCPUDriver(d))
            if (d->getID() == id)
                Sys->setActiveCPUDriver(d);
    }
    void TearDown() override
    {
        P_CPUDriver::forceMultiPass = false;
        activateMathDriver(R_CPUDriver::IntelCeleron);
        P_Material::releaseDeviceMaterialInfos();
        if (P_Driver::m_initializedDriver) {
            P_Driver::m_initializedDriver->restoreDisplayMode();
            P_Driver::m_initializedDriver->deinit();
        }
    }

    static P_Driver* driver(P_Driver::DriverID id)
    {
        for (P_Driver* d = device->getFirstDriver(); d; d = device->getNextDriver(d))
            if (d->getID() == id)
                return d;
        return nullptr;
    }

    // The null driver in a 16-bit mode, none when the device has no null driver.
    static P_Driver* startNullDriver()
    {
        P_Driver* d = driver(P_Driver::NullDriver);
        if (d) {
            d->init();
            d->setFullscreenMode(nullptr, WIDTH, HEIGHT, 16, 2, 0, d->DRV_getZBufferFormat(), 0);
        }
        return d;
    }

    static P_Device* device;
};
P_Device* MeshRender::device = nullptr;

G_Image renderFrame(P_Driver& d, TestScene& s, bool multiPass)
{
    P_CPUDriver::forceMultiPass = multiPass;
    s.scene.render(&s.camera, P_Scene::CLEAR_ALL, 1, 1);
    d.swapScreen();
    G_Image shot(WIDTH, HEIGHT);
    RECT all{0, 0, static_cast<int32_t>(WIDTH), static_cast<int32_t>(HEIGHT)};
    d.getScreenShot(&shot, all);
    return shot;
}

unsigned countDiffering(const G_Image& a, const G_Image& b, int tolerance)
{
    unsigned differing = 0;
    for (unsigned i = 0; i < WIDTH * HEIGHT; ++i) {
        const G_Color& p = a.getPixels()[i];
        const G_Color& q = b.getPixels()[i];
        const int most = std::max({std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)});
        differing += most > tolerance ? 1 : 0;
    }
    return differing;
}

P_Driver* startDirect3D(P_Driver* d)
{
    if (!d)
        return nullptr;
    d->init();
    d->setFullscreenMode(nullptr, WIDTH, HEIGHT, 32, 2, 0, d->getCaps()->getZBufferFormats().first()[0], 1);
    return d->isModeSet() ? d : nullptr;
}

TEST_F(MeshRender, LitCubeAndClippedGroundLookAlikeThroughBothPipelines)
{
    ASSERT_EQ(device->initMatchingCPUDriver(), 1);
    P_Driver* d = startDirect3D(driver(P_Driver::Direct3DOnboard));
    ASSERT_NE(d, nullptr);

    TestScene s;
    const float angles[] = {0.3f, 1.1f, 2.0f};
    for (float angle : angles) {
        SCOPED_TRACE(testing::Message() << "cube turned " << angle);
        s.turnCube(angle);
        const std::vector<Vec3> outline = s.cubeOutline();
        const G_Image multi = renderFrame(*d, s, true);
        const G_Image single = renderFrame(*d, s, false);
        char name[32];
        std::snprintf(name, sizeof(name), "cube_%.1f", double(angle));
        savePPM(multi, std::string(name) + "_multipass");
        savePPM(single, std::string(name) + "_singlepass");

        for (const G_Image* image : {&multi, &single}) {
            unsigned gaps = 0, strayCube = 0, groundMissing = 0, backFaces = 0;
            for (unsigned y = 0; y < HEIGHT; ++y)
                for (unsigned x = 0; x < WIDTH; ++x) {
                    const G_Color& c = image->pixel(x, y);
                    const float inside = insideBy(outline, float(x) + 0.5f, float(y) + 0.5f);
                    if (inside > 1.5f) {
                        // The cube's faces share their edges: nothing shows through.
                        gaps += isCube(c) ? 0 : 1;
                    } else if (inside < -1.5f) {
                        strayCube += isCube(c) ? 1 : 0;
                        // The ground fills everything below its far edge, down to the
                        // screen's bottom row where it passes through the near plane.
                        if (y >= 270)
                            groundMissing += isGround(c) ? 0 : 1;
                        // The plane above the eye faces away: the clear colour shows.
                        if (y < 200)
                            backFaces += c == CLEAR ? 0 : 1;
                    }
                }
            EXPECT_EQ(gaps, 0u);
            EXPECT_EQ(strayCube, 0u);
            EXPECT_EQ(groundMissing, 0u);
            EXPECT_EQ(backFaces, 0u);
        }

        // The pipelines round alike to within a few steps; edges may differ by a pixel.
        EXPECT_LT(countDiffering(multi, single, 8), WIDTH * HEIGHT / 500);
    }
    EXPECT_TRUE(s.checker->isInTextureMemory());
    EXPECT_GT(s.checker->getUseCount(), 0u);
}

// The SSE plug-in, bound to the SSE math driver, renders the frames the scalar plug-in renders,
// and so does the 3DNow! plug-in bound to the 3DNow! math driver (it has only the multi-pass
// pipeline, which draws both frames): fewer than 0.2 % of the pixels differ by more than 4
// steps, on either pipeline.
TEST_F(MeshRender, TheSIMDPlugInsRenderTheScalarFrames)
{
    P_Driver* d = startDirect3D(driver(P_Driver::Direct3DOnboard));
    ASSERT_NE(d, nullptr);
    TestScene s;
    s.turnCube(1.1f);
    const G_Image blank(WIDTH, HEIGHT);
    G_Image frames[3][2] = {{blank, blank}, {blank, blank}, {blank, blank}};
    const R_CPUDriver::CPUID ids[3] = {R_CPUDriver::IntelCeleron, R_CPUDriver::IntelPentiumIII, R_CPUDriver::AMDK63D};
    const char* names[3] = {"scalar_", "sse_", "k63d_"};
    for (int plugin = 0; plugin < 3; ++plugin) {
        activateMathDriver(ids[plugin]);
        ASSERT_EQ(device->initMatchingCPUDriver(), 1);
        ASSERT_EQ(P_CPUDriver::m_activeDriver->getID(), ids[plugin]);
        for (int multi = 0; multi < 2; ++multi) {
            frames[plugin][multi] = renderFrame(*d, s, multi == 1);
            savePPM(frames[plugin][multi], std::string(names[plugin]) + (multi ? "multipass" : "singlepass"));
        }
    }
    for (int plugin = 1; plugin < 3; ++plugin)
        for (int multi = 0; multi < 2; ++multi)
            EXPECT_LT(countDiffering(frames[0][multi], frames[plugin][multi], 4), WIDTH * HEIGHT / 500)
                << names[plugin] << (multi ? "multi-pass" : "single-pass");
}

// A cube whose faces use two, then three materials of 1, 2 and 3 render passes, a material of
// more passes drawn after one of fewer: each material's faces are drawn with its own passes, so
// both pipelines give one picture.
TEST_F(MeshRender, ObjectsOfSeveralMaterialsLookAlikeThroughBothPipelines)
{
    ASSERT_EQ(device->initMatchingCPUDriver(), 1);
    P_Driver* d = startDirect3D(driver(P_Driver::Direct3DOnboard));
    ASSERT_NE(d, nullptr);
    auto one = makeSolidLayers(2, G_Color(90, 30, 10, 255));
    auto two = makeSolidLayers(5, G_Color(10, 40, 20, 255));
    auto three = makeSolidLayers(8, G_Color(20, 10, 30, 255));
    auto cube = makeCube(CUBE_HALF, one.get());
    // Turned to show its faces -x, -y and -z alike.
    M_Matrix3Template<float> orientation;
    orientation.setAxisRotation(Vec3(1.0f, -1.0f, 0.0f), 0.9553f);
    cube->setOrientation(orientation);
    cube->setPosition(0.0f, 0.0f, 4.0f);
    P_Scene scene;
    scene.setClearingColor(G_FColor(CLEAR.r, CLEAR.g, CLEAR.b, 255));
    P_Camera camera;
    cube->addTo(&scene);
    camera.addTo(&scene);
    // Materials of the faces -x, +x, -y, +y, -z, +z.
    const std::vector<P_Material*> cases[] = {
        {one.get(), two.get(), two.get(), one.get(), one.get(), two.get()},
        {one.get(), two.get(), two.get(), three.get(), three.get(), one.get()},
    };
    int materials = 2;
    for (const std::vector<P_Material*>& faces : cases) {
        SCOPED_TRACE(testing::Message() << materials << " materials");
        paintPolygons(*cube, faces);
        P_CPUDriver::forceMultiPass = true;
        scene.render(&camera, P_Scene::CLEAR_ALL, 1, 1);
        d->swapScreen();
        G_Image multi(WIDTH, HEIGHT), single(WIDTH, HEIGHT);
        RECT all{0, 0, static_cast<int32_t>(WIDTH), static_cast<int32_t>(HEIGHT)};
        d->getScreenShot(&multi, all);
        P_CPUDriver::forceMultiPass = false;
        scene.render(&camera, P_Scene::CLEAR_ALL, 1, 1);
        d->swapScreen();
        d->getScreenShot(&single, all);
        const std::string name = "materials_" + std::to_string(materials);
        savePPM(multi, name + "_multipass");
        savePPM(single, name + "_singlepass");

        EXPECT_EQ(one->getMaterialInfo().passCount, 1);
        EXPECT_EQ(two->getMaterialInfo().passCount, 2);
        EXPECT_EQ(three->getMaterialInfo().passCount, materials == 3 ? 3 : 0);  // validated once drawn
        // Three faces in view, each its material's colour summed over its layers.
        unsigned cubePixels = 0;
        for (unsigned i = 0; i < WIDTH * HEIGHT; ++i)
            cubePixels += multi.getPixels()[i] == CLEAR ? 0 : 1;
        EXPECT_GT(cubePixels, WIDTH * HEIGHT / 20);
        EXPECT_EQ(countDiffering(multi, single, 2), 0u);
        ++materials;
    }
    cube->remove();
    camera.remove();
}

// A copied object's vertex buffer carries the stamps the original's draws left, above what a
// buffer never drawn would be given: drawn in the original's place it must look the same.
TEST_F(MeshRender, ACopiedObjectDrawsLikeItsOriginal)
{
    ASSERT_EQ(device->initMatchingCPUDriver(), 1);
    P_Driver* d = startDirect3D(driver(P_Driver::Direct3DOnboard));
    ASSERT_NE(d, nullptr);
    TestScene s;
    s.turnCube(0.8f);
    G_Image original;
    for (int frame = 0; frame < 20; ++frame)
        original = renderFrame(*d, s, true);
    std::unique_ptr<P_VirtualObject> copy(s.cube->duplicate());
    s.cube->remove();
    copy->addTo(&s.scene);
    const G_Image copied = renderFrame(*d, s, true);
    copy->remove();
    s.cube->addTo(&s.scene);
    EXPECT_EQ(countDiffering(original, copied, 0), 0u);
}

// An extra clipping plane of the camera through the eye, keeping the world's x < 0: the left
// half of the picture is drawn as before, the right half is the clear colour.
TEST_F(MeshRender, TheCamerasExtraPlanesClipMeshes)
{
    ASSERT_EQ(device->initMatchingCPUDriver(), 1);
    P_Driver* d = startDirect3D(driver(P_Driver::Direct3DOnboard));
    ASSERT_NE(d, nullptr);
    TestScene s;
    s.turnCube(0.5f);
    const P_Camera::Plane plane(Vec3(1.0f, 0.0f, 0.0f), Vec3(0.0f, 0.0f, 0.0f));
    s.camera.setClippingPlanes(&plane, 1);
    for (bool multiPass : {true, false}) {
        SCOPED_TRACE(multiPass ? "multi-pass" : "single-pass");
        const G_Image shot = renderFrame(*d, s, multiPass);
        unsigned drawnRight = 0, missingLeft = 0;
        for (unsigned y = 270; y < HEIGHT; ++y)
            for (unsigned x = 0; x < WIDTH; ++x) {
                const G_Color& c = shot.pixel(x, y);
                if (x >= WIDTH / 2 + 2)
                    drawnRight += c == CLEAR ? 0 : 1;
                else if (x + 2 < WIDTH / 2)
                    missingLeft += c == CLEAR ? 1 : 0;
            }
        EXPECT_EQ(drawnRight, 0u);
        EXPECT_EQ(missingLeft, 0u);
    }
}

// A white solid colour shaded with the vertex diffuse shows the lit material colour: the ground
// redrawn with it stays as green as with the plain vertex colour.
TEST_F(MeshRender, ALitSolidColourShowsTheVertexDiffuse)
{
    ASSERT_EQ(device->initMatchingCPUDriver(), 1);
    P_Driver* d = startDirect3D(driver(P_Driver::Direct3DOnboard));
    ASSERT_NE(d, nullptr);
    P_Material lit;  // outlives the scene that draws it
    lit.init(0, 0, 1);
    lit.addSolidLayer(0, P_Material::BLEND_COPY);
    lit.setSolid(0, G_Color(255, 255, 255, 255));
    lit.addShadingLayer(P_Material::SHADING_DIFFUSE_MULTIPLY, 1);
    lit.setColor(G_FColor(30, 120, 30, 255));
    TestScene s;
    for (P_PolygonBuffer::Polygon* p = s.ground->getSourceData()->getPolygonBuffer().getFirst(); p; p = p->next)
        p->material = &lit;
    for (bool multiPass : {true, false}) {
        SCOPED_TRACE(multiPass ? "multi-pass" : "single-pass");
        const G_Image shot = renderFrame(*d, s, multiPass);
        unsigned notGround = 0;
        for (unsigned x = 0; x < WIDTH; ++x)
            notGround += isGround(shot.pixel(x, HEIGHT - 1)) ? 0 : 1;
        EXPECT_EQ(notGround, 0u);
    }
}

// The scene's ambient light scales where a lit material starts: the ground under half the
// ambient is darker in both pipelines.
TEST_F(MeshRender, TheSceneAmbientReachesLitMaterials)
{
    ASSERT_EQ(device->initMatchingCPUDriver(), 1);
    P_Driver* d = startDirect3D(driver(P_Driver::Direct3DOnboard));
    ASSERT_NE(d, nullptr);
    TestScene s;
    for (bool multiPass : {true, false}) {
        SCOPED_TRACE(multiPass ? "multi-pass" : "single-pass");
        s.scene.setAmbientLight(G_FColor(255, 255, 255, 255));
        const G_Color bright = renderFrame(*d, s, multiPass).pixel(WIDTH / 2, HEIGHT - 1);
        s.scene.setAmbientLight(G_FColor(128, 128, 128, 255));
        const G_Color dim = renderFrame(*d, s, multiPass).pixel(WIDTH / 2, HEIGHT - 1);
        EXPECT_LT(dim.g + 20, bright.g);
    }
}

TEST_F(MeshRender, NullDriverRunsEveryStep)
{
    ASSERT_EQ(device->initMatchingCPUDriver(), 1);
    P_Driver* d = startNullDriver();
    ASSERT_NE(d, nullptr);
    TestScene s;
    for (bool multiPass : {true, false}) {
        P_CPUDriver::forceMultiPass = multiPass;
        s.turnCube(0.7f);
        s.scene.render(&s.camera, P_Scene::CLEAR_ALL, 1, 1);
    }
    EXPECT_EQ(s.red->getValidatedDriver(), d);
    EXPECT_EQ(s.pink->getValidatedDriver(), d);
    EXPECT_EQ(s.green->getValidatedDriver(), d);

    // Without a geometry driver a scene with meshes is refused.
    R_CPUDriver* math = Sys->getActiveCPUDriver();
    Sys->setActiveCPUDriver(nullptr);
    ASSERT_EQ(device->initMatchingCPUDriver(), 0);
    EXPECT_THROW(s.scene.render(&s.camera, P_Scene::CLEAR_ALL, 1, 1), R_Exception*);
    Sys->setActiveCPUDriver(math);
}

// Counts its runs and fails each time when given a fault.
class SwitchObject : public P_MaterialSwitchObject {
public:
    explicit SwitchObject(void (*fault)() = nullptr) : m_fault(fault) {}
    void apply(P_Material*) override
    {
        ++runs;
        if (m_fault)
            m_fault();
    }
    int runs = 0;

private:
    void (*m_fault)();
};

TEST_F(MeshRender, AFailingSwitchAfterAMaterialIsLoggedAndGoesNoFurther)
{
    ASSERT_EQ(device->initMatchingCPUDriver(), 1);
    P_Driver* d = startNullDriver();
    ASSERT_NE(d, nullptr);
    const struct {
        void (*fault)();
        const char* logged;
    } faults[] = {
        {[] { R_raise("device state lost"); }, "The switch after a material failed: device state lost\n"},
        {[] { throw std::bad_alloc(); }, "The switch after a material failed: Out of system memory resources\n"},
    };
    for (const auto& fault : faults) {
        TestScene s;
        SwitchObject before, after(fault.fault);
        s.red->setMaterialSwitchObjectBefore(&before);
        s.red->setMaterialSwitchObjectAfter(&after);
        // The cube's material runs (mesh renderer) and a sprite of the same material (screen quads).
        P_Sprite sprite(s.red.get(), 10.0f, 10.0f, P_Sprite::REFERENCE_TOP_LEFT);
        sprite.addTo(&s.scene);
        TestLog log;
        for (bool multiPass : {true, false}) {
            P_CPUDriver::forceMultiPass = multiPass;
            EXPECT_NO_THROW(s.scene.render(&s.camera, P_Scene::CLEAR_ALL, 1, 1));
        }
        sprite.remove();
        // A run per red draw: the cube's one red face in view on each pipeline, the sprite in both frames.
        EXPECT_EQ(before.runs, 4);
        EXPECT_EQ(after.runs, before.runs);
        EXPECT_NE(log.text().find(fault.logged), std::string::npos) << log.text();
    }
}

// Sets stage 0 of the Direct3D device to show the texture factor (before a material's polygons),
// or back to its texture (after them).
class FactorSwitch : public P_MaterialSwitchObject {
public:
    FactorSwitch(IDirect3DDevice3* device, bool before) : m_device(device), m_before(before) {}
    void apply(P_Material*) override
    {
        if (m_before) {
            m_device->SetRenderState(D3DRENDERSTATE_TEXTUREFACTOR, 0xFF00FF00);
            m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
            m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
        } else {
            m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        }
    }

private:
    IDirect3DDevice3* m_device;
    bool m_before;
};

// The states a switch object sets stand for the draw of its material's polygons, on each
// pipeline, and go with it.
TEST_F(MeshRender, ASwitchObjectsStageStatesShowInThePictureThroughBothPipelines)
{
    ASSERT_EQ(device->initMatchingCPUDriver(), 1);
    P_Driver* d = startDirect3D(driver(P_Driver::Direct3DOnboard));
    ASSERT_NE(d, nullptr);
    TestScene s;
    FactorSwitch before(d->getD3DDevice(), true), after(d->getD3DDevice(), false);
    s.red->setMaterialSwitchObjectBefore(&before);
    s.red->setMaterialSwitchObjectAfter(&after);
    s.turnCube(0.3f);
    for (bool multiPass : {true, false}) {
        SCOPED_TRACE(multiPass ? "multi-pass" : "single-pass");
        const G_Image shot = renderFrame(*d, s, multiPass);
        savePPM(shot, multiPass ? "switch_multipass" : "switch_singlepass");
        unsigned factor = 0, otherCube = 0;
        for (unsigned i = 0; i < WIDTH * HEIGHT; ++i) {
            const G_Color& c = shot.getPixels()[i];
            factor += c.r == 0 && c.g == 255 && c.b == 0 ? 1 : 0;
            otherCube += isCube(c) ? 1 : 0;
        }
        // The red faces in view show the factor; the pink ones keep their texture and light.
        EXPECT_GT(factor, 3000u);
        EXPECT_GT(otherCube, 3000u);
    }
}

// Many frames of both pipelines with an object whose pipeline indices pass 65536 (the object
// starts over, every run stays within one execute-buffer slot) and a cube whose vertex stamps
// keep growing from frame to frame.
TEST_F(MeshRender, LongRunsAndLargeObjectsOnTheNullDriver)
{
    ASSERT_EQ(device->initMatchingCPUDriver(), 1);
    P_Driver* d = startNullDriver();
    ASSERT_NE(d, nullptr);
    TestScene s;
    std::unique_ptr<P_Mesh> field = makeGrid(20.0f, 150, s.green.get());  // 22500 quads
    field->setPosition(0.0f, -1.0f, 10.0f);
    field->addTo(&s.scene);
    for (int frame = 0; frame < 1500; ++frame) {
        P_CPUDriver::forceMultiPass = frame % 2 == 0;
        field->setDrawn(frame % 50 < 2);
        s.turnCube(0.01f * float(frame));
        s.scene.render(&s.camera, P_Scene::CLEAR_ALL, 1, 1);
    }
    field->remove();
}

}  // namespace
