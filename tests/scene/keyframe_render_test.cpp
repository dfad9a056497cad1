// The data set's keyframe objects drawn by P_Scene::render on the Direct3D driver: the car on
// the track piece, and the character at its bind pose and mid-walk, through both pipelines
// (their pictures agree). The frames are saved (PPM) beside the test for looking at.
#include "RenderDevice.h"
#include "SceneContent.h"
#include "SceneFixtures.h"

#include <scene/SceneCallbacks.h>
#include <scene/keyframe/KF_ObjectAnimation.h>
#include <scene/keyframe/KF_VertexAnimation.h>

#include <px_core/G_Image.h>
#include <qe_core/P_CPUDriver.h>
#include <qe_core/P_Camera.h>
#include <qe_core/P_Device.h>
#include <qe_core/P_DirectionalLight.h>
#include <qe_core/P_Map.h>
#include <qe_core/P_Material.h>
#include <qe_core/P_Mesh.h>
#include <qe_core/P_Scene.h>
#include <dx6/Types.h>
#include <yr_core/R_File.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>

using namespace KF;

namespace {

constexpr unsigned WIDTH = 640, HEIGHT = 480;

// Pixels whose colour is far from the clearing colour.
unsigned drawnPixels(const G_Image& image, const G_Color& clear)
{
    unsigned n = 0;
    for (unsigned i = 0; i < WIDTH * HEIGHT; ++i) {
        const G_Color& c = image.getPixels()[i];
        n += std::abs(c.r - clear.r) + std::abs(c.g - clear.g) + std::abs(c.b - clear.b) > 30 ? 1 : 0;
    }
    return n;
}

class KeyframeRender : public testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(openRenderDevice(QZ_DIST_DIR, device)); }
    static void TearDownTestSuite() { closeRenderDevice(device); }

    void SetUp() override
    {
        for (const SceneFile& file : sceneContent()) {
            std::filesystem::create_directories(std::filesystem::path(m_folder.path() + "/" + file.name).parent_path());
            m_folder.write(file.name, file.bytes);
        }
        for (P_Driver* d = device->getFirstDriver(); d; d = device->getNextDriver(d))
            if (d->getID() == P_Driver::Direct3DSoftware)
                m_driver = d;
        ASSERT_NE(m_driver, nullptr);
        m_driver->init();
        m_driver->setFullscreenMode(nullptr, WIDTH, HEIGHT, 32, 2, 0, m_driver->getCaps()->getZBufferFormats().first()[0], 1);
        ASSERT_EQ(device->initMatchingCPUDriver(), 1);
        m_scene.setClearingColor(G_FColor(CLEAR.r, CLEAR.g, CLEAR.b, 255));
        m_scene.setAmbientLight(G_FColor(90, 90, 90, 255));
        m_sun.setDirection({-0.4f, -1.0f, 0.6f});
        m_sun.addTo(&m_scene);
        m_camera.setFrontPlane(0.5f);
        m_camera.setBackPlane(200.0f);
        m_camera.addTo(&m_scene);
        sceneMapCallback().mode = P_Map::BITS_32;
    }

    void TearDown() override
    {
        m_sun.remove();
        m_camera.remove();
        P_Material::releaseDeviceMaterialInfos();
        m_driver->restoreDisplayMode();
        m_driver->deinit();
    }

    // An object of the scene loader's kind: its callbacks, then loaded.
    std::unique_ptr<KF_ObjectAnimation> load(const char* file, const char* block)
    {
        auto object = std::make_unique<KF_ObjectAnimation>();
        object->setMapCallback(&sceneMapCallback());
        object->setMaterialCallback(&sceneMaterialCallback());
        object->load(file, block);
        object->uploadTextures();
        return object;
    }

    void look(const M_Vector3Template<float>& eye, const M_Vector3Template<float>& target)
    {
        M_Matrix3Template<float> basis = lookAtBasis(eye, target);
        m_camera.setOrientation(basis);
        m_camera.setPosition(eye);
    }

    // The scene through the pipeline the engine picks (saved as name) and through the
    // multi-pass pipeline (saved as name_multipass), which draw alike; returns the latter.
    G_Image frame(const std::string& name)
    {
        G_Image shots[2] = {G_Image(WIDTH, HEIGHT), G_Image(WIDTH, HEIGHT)};
        for (bool multiPass : {false, true}) {
            P_CPUDriver::forceMultiPass = multiPass;
            m_scene.render(&m_camera, P_Scene::CLEAR_ALL, 1, 1);
            m_driver->swapScreen();
            RECT all{0, 0, static_cast<int32_t>(WIDTH), static_cast<int32_t>(HEIGHT)};
            m_driver->getScreenShot(&shots[multiPass], all);
            EXPECT_TRUE(savePicture(shots[multiPass], QZ_SCENE_OUT, multiPass ? name + "_multipass" : name));
        }
        P_CPUDriver::forceMultiPass = false;
        unsigned differing = 0;
        for (unsigned i = 0; i < WIDTH * HEIGHT; ++i) {
            const G_Color& a = shots[0].getPixels()[i];
            const G_Color& b = shots[1].getPixels()[i];
            differing += std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)}) > 24 ? 1 : 0;
        }
        EXPECT_LT(differing, WIDTH * HEIGHT / 100) << name;
        return shots[1];
    }

    static inline const G_Color CLEAR{110, 150, 210, 255};
    static P_Device* device;
    TempFolder m_folder;
    P_Driver* m_driver = nullptr;
    P_Scene m_scene;
    P_Camera m_camera;
    P_DirectionalLight m_sun{255, 250, 235, 0.8f};
};
P_Device* KeyframeRender::device = nullptr;

} // namespace

TEST_F(KeyframeRender, CarOnTheTrack)
{
    File->changeDirectory((m_folder.path() + "/" + GAME1_OBJECTS).c_str());
    auto car = load("car.kf", "car");
    auto track = load("track.kf", "track");
    track->addTo(&m_scene);
    car->addTo(&m_scene);
    track->setTextureFrame(0, 1);
    // Half-way through the lap the car is at the middle of the road; seen from the front left.
    car->setFrame(0, CarLap::FRAMES / 2.0f + 3);
    look({4.5f, 2.2f, -5.5f}, {0.6f, 0.4f, 0.0f});
    const G_Image near = frame("car_on_track");
    EXPECT_GT(drawnPixels(near, CLEAR), WIDTH * HEIGHT / 3);
    // The painted body (a slim single-seater with a white centre stripe) shows a good deal of red.
    unsigned red = 0;
    for (unsigned i = 0; i < WIDTH * HEIGHT; ++i) {
        const G_Color& c = near.getPixels()[i];
        red += c.r > 150 && c.g < 110 && c.b < 110 ? 1 : 0;
    }
    EXPECT_GT(red, 6000u);
    look({-12.0f, 6.0f, -14.0f}, {2.0f, 0.0f, 4.0f});
    const G_Image wide = frame("track_wide");
    EXPECT_GT(drawnPixels(wide, CLEAR), WIDTH * HEIGHT / 3);
    car->remove();
    track->remove();
}

TEST_F(KeyframeRender, CharacterAtBindPoseAndMidWalk)
{
    File->changeDirectory((m_folder.path() + "/" + GAME2_OBJECTS).c_str());
    KF_VertexAnimation man("man.kf", "skeleton_man", "skin_man");
    man.uploadTextures();
    man.addTo(&m_scene);
    look({0.9f, 1.1f, -2.9f}, {0.0f, 0.85f, 0.0f});
    man.setFrame(0, 0);
    const G_Image bind = frame("man_bind");
    const unsigned bindPixels = drawnPixels(bind, CLEAR);
    EXPECT_GT(bindPixels, 2000u);
    man.setFrame(0, ManWalk::FRAMES / 4.0f);
    const G_Image walk = frame("man_walk");
    EXPECT_GT(drawnPixels(walk, CLEAR), 2000u);
    EXPECT_TRUE(meshSetItem(*man.getSkin()->getMeshSet(), 0)->isDrawn());

    // Looking away, no bone is in view: the skin is not drawn.
    look({2.2f, 1.2f, -1.6f}, {6.0f, 1.2f, -8.0f});
    frame("man_away");
    EXPECT_FALSE(meshSetItem(*man.getSkin()->getMeshSet(), 0)->isDrawn());
    man.remove();
}
