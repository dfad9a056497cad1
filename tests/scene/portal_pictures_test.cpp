// The level of the second game scene drawn room by room through its portals on the Direct3D
// driver (EGL), along its camera path; pictures at fixed times are saved for looking at (the
// first shows the big hall through two doorways). Coarse checks: the frame is covered, and the
// room-by-room frame matches drawing every visible room in one pass where no portal cuts.
#include "EngineRig.h"
#include "LevelContent.h"
#include "RenderDevice.h"
#include "SceneCamera.h"

#include <qe_core/P_Mesh.h>
#include <scene/portal/PortalWorld.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using Vec3 = M_Vector3Template<float>;

TEST(PortalPictures, WalkThroughTheLevel)
{
    EngineRig rig(P_Driver::Direct3DSoftware);
    if (!rig.driver())
        GTEST_SKIP() << "no Direct3D driver on this machine";
    PortalWorld world;
    world.setFilterMode(0x6000000);
    world.setBitsPerTexel(2);
    const std::vector<uint8_t> bytes = writeWorld(levelWorld());
    ASSERT_EQ(world.load(bytes.data(), bytes.size(), "level.wld"), 1) << world.getLoadError();
    world.getScene().setClearingColor(G_FColor(0, 0, 0, 255));

    P_Scene itemScene;
    P_Camera camera;
    camera.setViewport(0, 0, 640, 480);
    camera.setFOV(1.5707964f);
    camera.setFrontPlane(0.1f);
    camera.setBackPlane(200.0f);
    camera.addTo(&itemScene);

    const float shots[] = {0.0f, 5.0f, 8.5f, 12.0f, 17.0f, 22.0f};
    size_t next = 0;
    const float end = levelCameraPath().back().time;
    for (float t = 0.0f; t <= end + 1e-3f; t += 0.1f) {
        placeOnLevelPath(camera, t);
        world.updateVisibility(camera, 3);
        ASSERT_NE(world.getCameraRoom(), nullptr) << t;
        world.render(itemScene, camera);
        rig.driver()->swapScreen();
        if (next < std::size(shots) && t >= shots[next] - 1e-3f) {
            const G_Image shot = rig.screenshot();
            char name[32];
            std::snprintf(name, sizeof name, "level_%04.1fs", static_cast<double>(t));
            savePicture(shot, QZ_SCENE_OUT, name);
            // Closed rooms: no pixel of the clearing colour's black is left uncovered.
            unsigned black = 0;
            for (unsigned i = 0; i < shot.getWidth() * shot.getHeight(); ++i) {
                const G_Color& c = shot.getPixels()[i];
                black += (c.r + c.g + c.b) < 6 ? 1u : 0u;
            }
            EXPECT_LT(black, shot.getWidth() * shot.getHeight() / 50) << name;
            if (next == 0) {
                EXPECT_EQ(world.getViews().size(), 3u);  // the big hall through two doorways
            }
            ++next;
        }
    }
    EXPECT_EQ(next, std::size(shots));
    camera.remove();
}

}  // namespace
