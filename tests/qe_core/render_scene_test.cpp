// A scene's render path on a recording driver: the per-frame walk, the clearing and the
// execute buffer the driver keeps for renders.

#include "MemoryExecuteBuffer.h"
#include "RecordingDriver.h"

#include "qe_core/P_Camera.h"
#include "qe_core/P_Material.h"
#include "qe_core/P_Scene.h"
#include "qe_core/P_Sprite.h"
#include "qe_core/P_VirtualObject.h"

#include "yr_core/R_Exception.h"

#include <gtest/gtest.h>

#include <memory>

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

// A recording driver with execute buffers in memory; counts those it made and those alive.
class BufferedDriver : public RecordingDriver {
public:
    BufferedDriver() : RecordingDriver("Recorder", "test adapter", P_Driver::Direct3DOnboard) {}

    class Buffer : public MemoryExecuteBuffer {
    public:
        explicit Buffer(int& alive) : m_alive(alive) { ++m_alive; }
        ~Buffer() override { --m_alive; }

    private:
        int& m_alive;
    };
    P_ExecuteBuffer* DRV_createExecuteBuffer() override
    {
        ++made;
        return new Buffer(alive);
    }
    int made = 0, alive = 0;
};

}  // namespace

TEST(SceneRenderBuffer, TheModesRendersShareOneBufferThatGoesWithTheMode)
{
    BufferedDriver driver;
    driver.init();
    const auto setMode = [&driver] { driver.setFullscreenMode(nullptr, 800, 600, 32, 2, 0, nullptr, 0); };
    setMode();
    P_Material material;
    material.getMaterialInfo().passCount = 1;
    // A render's run, then the next render's: the same buffer, its vertex buffers kept, written
    // from the start again.
    std::unique_ptr<P_ExecuteBuffer> buffer = driver.takeRenderBuffer();
    ASSERT_TRUE(buffer);
    P_ExecuteBuffer* const first = buffer.get();
    float** pointers = nullptr;
    int sets = 0;
    buffer->begin(&material, 3, pointers, sets);
    buffer->appendVertices(3);
    buffer->end();
    EXPECT_EQ(buffer->getSlot(0).written, 3);
    driver.keepRenderBuffer(std::move(buffer));
    buffer = driver.takeRenderBuffer();
    EXPECT_EQ(buffer.get(), first);
    EXPECT_EQ(driver.made, 1);
    EXPECT_EQ(buffer->getSlot(0).written, 0);
    EXPECT_GT(static_cast<MemoryExecuteBuffer&>(*buffer).live, 0);

    // While it is out (a render inside a render) there is none to take.
    EXPECT_FALSE(driver.takeRenderBuffer());
    driver.keepRenderBuffer(std::move(buffer));

    // A new mode frees it; so does giving it back after the mode changed.
    setMode();
    EXPECT_EQ(driver.alive, 0);
    buffer = driver.takeRenderBuffer();
    EXPECT_EQ(driver.made, 2);
    driver.restoreDisplayMode();
    driver.keepRenderBuffer(std::move(buffer));
    EXPECT_EQ(driver.alive, 0);
    setMode();
    driver.keepRenderBuffer(driver.takeRenderBuffer());
    driver.deinit();
    EXPECT_EQ(driver.made, 3);
    EXPECT_EQ(driver.alive, 0);
}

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

// A render draws what is drawn when it runs, whatever the renders before found: the drawn
// flags, the containers' own flags and the objects moved in and out between renders.
TEST_F(SceneRenderTest, DrawsWhatIsDrawnAtEachRender)
{
    P_Material material;
    material.init(0, 0, 1);
    material.addSolidLayer(0, P_Material::BLEND_COPY);
    P_Sprite sprite(&material, 0, 0, P_Sprite::REFERENCE_TOP_LEFT);
    // The recording driver has no execute buffer: a render that draws the sprite throws.
    const auto render = [this] { scene.render(&camera, P_Scene::CLEAR_NONE, 0, 1); };
    sprite.addTo(&inner);
    sprite.setDrawn(false);
    EXPECT_NO_THROW(render());
    sprite.setDrawn(true);
    EXPECT_THROW(render(), R_Exception*);
    sprite.setFlags(sprite.getFlags() & ~P_BaseObject::FLAG_DRAWN);
    EXPECT_NO_THROW(render());
    sprite.setFlags(sprite.getFlags() | P_BaseObject::FLAG_DRAWN);
    EXPECT_THROW(render(), R_Exception*);
    inner.setDrawn(false);
    EXPECT_NO_THROW(render());
    sprite.addTo(&outer);
    EXPECT_THROW(render(), R_Exception*);
    sprite.remove();
    EXPECT_NO_THROW(render());
    sprite.addTo(&scene);
    sprite.addTo(&scene);  // already the last: stays where it is
    EXPECT_THROW(render(), R_Exception*);
    sprite.remove();
}
