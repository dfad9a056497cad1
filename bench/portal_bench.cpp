// A frame of the level drawn room by room through its portals against drawing every room in one
// pass, from the same camera positions: the positions of the level's camera path from which a
// third of the rooms or fewer are seen. Both on the null rendering driver through the scalar
// geometry plug-in (the geometry work is what the portals save). Compare the two times per frame
// (goal: the portal frame at least twice as fast).
#include "EngineRig.h"
#include "LevelContent.h"
#include "SceneCamera.h"

#include <qe_core/P_Mesh.h>
#include <qe_core/P_SpotLight.h>
#include <scene/portal/PortalWorld.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace {


struct Level {
    EngineRig rig{P_Driver::NullDriver};
    PortalWorld world;
    P_Scene itemScene;
    P_Camera camera;
    std::vector<float> positions;  // times of the walk

    Level()
    {
        if (!rig.driver())
            throw std::runtime_error("no null rendering driver");
        const std::vector<uint8_t> bytes = writeWorld(levelWorld());
        if (!world.load(bytes.data(), bytes.size(), "level.wld"))
            throw std::runtime_error(world.getLoadError());
        camera.setViewport(0, 0, 640, 480);
        camera.setFOV(1.5707964f);
        camera.setFrontPlane(0.1f);
        camera.setBackPlane(200.0f);
        camera.addTo(&itemScene);
        for (float t = 0.0f; t <= levelCameraPath().back().time; t += 0.25f) {
            placeOnLevelPath(camera, t);
            world.updateVisibility(camera, 3);
            size_t seen = 0;
            for (const auto& room : world.getRooms())
                seen += PortalWorld::isMarked(*room) ? 1 : 0;
            if (world.getCameraRoom() && 3 * seen <= world.getRooms().size())
                positions.push_back(t);
        }
    }
};

Level& level()
{
    static Level instance;
    return instance;
}

void BM_PortalFrame(benchmark::State& state)
{
    Level& l = level();
    size_t i = 0;
    for (auto _ : state) {
        placeOnLevelPath(l.camera, l.positions[i++ % l.positions.size()]);
        l.world.updateVisibility(l.camera, 3);
        l.world.render(l.itemScene, l.camera);
    }
    state.counters["positions"] = static_cast<double>(l.positions.size());
}
BENCHMARK(BM_PortalFrame);

void BM_AllRoomsInOnePass(benchmark::State& state)
{
    // Every room with every lamp on, in the world's scene: the world's own one-pass form.
    Level& l = level();
    P_Scene& all = l.world.getScene();
    for (const auto& room : l.world.getRooms()) {
        room->ownMesh()->setDrawn(true);
        room->ownMesh()->addTo(&all);
        for (const auto& light : room->lights)
            light->light->setDrawn(true);
    }
    l.camera.addTo(&all);
    size_t i = 0;
    for (auto _ : state) {
        placeOnLevelPath(l.camera, l.positions[i++ % l.positions.size()]);
        all.render(&l.camera, P_Scene::CLEAR_ALL, 1, 1);
    }
    for (const auto& room : l.world.getRooms())
        room->ownMesh()->remove();
    l.camera.addTo(&l.itemScene);
}
BENCHMARK(BM_AllRoomsInOnePass);

}  // namespace
