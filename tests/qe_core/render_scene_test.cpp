// A scene's render path on a recording driver: the per-frame walk and the clearing.

#include "RecordingDriver.h"

#include "qe_core/P_Camera.h"
#include "qe_core/P_Material.h"
#include "qe_core/P_Scene.h"
#include "qe_core/P_Sprite.h"
#include "qe_core/P_VirtualObject.h"

#include "yr_core/R_Exception.h"

#include <gtest/gtest.h>

namespace {

class CountingObject : public P_VirtualObject {
public:
    int executeAlways() override
    {
        ++executed;
        return P_VirtualObject::executeAlways();
    }
    int executed = 0;
};

class SceneRenderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        driver.init();
        driver.setFullscreenMode(nullptr, 800, 600, 32, 2, 0, nullptr, 0);
        scene.setClearingColor(G_FColor(90, 0, 0, 255));
        outer.addTo(&scene);
        inner.addTo(&outer);
        driver.calls.clear();
    }
    void TearDown() override { driver.deinit(); }

    RecordingDriver driver{"Recorder", "test adapter", P_Driver::Direct3DOnboard};
    P_Scene scene;
    P_Camera camera;
    CountingObject outer, inner;
};

}  // namespace

TEST_F(SceneRenderTest, EveryObjectRunsOncePerMainRender)
{
    scene.render(&camera, P_Scene::CLEAR_ALL, 1, 1);
    scene.render(&camera, P_Scene::CLEAR_ALL, 1, 1);
    EXPECT_EQ(outer.executed, 2);
    EXPECT_EQ(inner.executed, 2);
    // A further render of the same frame (portal passes) leaves the hooks alone.
    scene.render(&camera, P_Scene::CLEAR_NONE, 0, 0);
    EXPECT_EQ(outer.executed, 2);
    EXPECT_EQ(inner.executed, 2);
}

TEST_F(SceneRenderTest, ClearsTheCamerasViewportAsTheModeSays)
{
    scene.render(&camera, P_Scene::CLEAR_ALL, 1, 1);
    camera.setViewport(320, 240, 320, 240);  // the lower right quarter, scaled to 800 x 600
    scene.render(&camera, P_Scene::CLEAR_DEPTH, 1, 1);
    scene.render(&camera, P_Scene::CLEAR_NONE, 1, 1);
    EXPECT_EQ(driver.calls, (std::vector<std::string>{"clear 0,0,800,600 mode 2 red 90", "clear 400,300,800,600 mode 1 red 90"}));
}

TEST_F(SceneRenderTest, RefusesWithoutAModeOrAnExecuteBuffer)
{
    P_Material material;
    material.init(0, 0, 1);
    material.addSolidLayer(0, P_Material::BLEND_COPY);
    P_Sprite sprite(&material, 0, 0, P_Sprite::REFERENCE_TOP_LEFT);
    sprite.addTo(&scene);
    // The recording driver draws nothing: it has no execute buffer to draw into.
    EXPECT_THROW(scene.render(&camera, P_Scene::CLEAR_NONE, 1, 1), R_Exception*);
    sprite.remove();

    // Without a display mode nothing runs, not even the hooks.
    driver.restoreDisplayMode();
    const int executed = outer.executed;
    EXPECT_THROW(scene.render(&camera, P_Scene::CLEAR_ALL, 1, 1), R_Exception*);
    EXPECT_EQ(outer.executed, executed);
}
