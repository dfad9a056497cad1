/*
 * Plays the CPU test's scene on the null driver and adds up what it reports as drawn. The
 * constructor writes the scene's files to a temporary folder, starts the driver and loads the
 * scene; the loader then writes its counts straight into Engine, where run collects them after
 * each update. bind changes the math and geometry drivers between runs, and Engine's destructor
 * takes everything down and restores the working folder.
 */
#include "CpuTestScene.h"

#include "GameScenes.h"
#include "ParticleContent.h"
#include "SceneContent.h"

#include <scene/LensEffects.h>
#include <scene/ScriptLoader.h>

#include <qe_core/P_CPUDriver.h>
#include <qe_core/P_Device.h>
#include <qe_core/P_Driver.h>
#include <qe_core/P_Material.h>
#include <qe_core/P_Statistics.h>
#include <yr_core/R_CPUDriverLoader.h>
#include <yr_core/R_Exception.h>
#include <yr_core/R_File.h>
#include <yr_core/R_System.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
// The first game scene's folder of the data set, written below `work`.
void writeSceneFolder(const fs::path& work)
{
    std::vector<SceneFile> files = sceneContent();
    const std::vector<SceneFile> particles = particleContent();
    files.insert(files.end(), particles.begin(), particles.end());
    // The slash belongs to the prefix, so a folder whose name merely begins with GAME1_FOLDER is
    // left out.
    const std::string folder = std::string(GAME1_FOLDER) + "/";
    for (const SceneFile& file : files) {
        if (file.name.compare(0, folder.size(), folder) != 0)
            continue;
        const fs::path path = work / file.name;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(file.bytes.data()), static_cast<std::streamsize>(file.bytes.size()));
    }
}
}

struct CpuTestScene::Engine {
    std::string previousFolder = File->getCurrentDirectory();
    // The process id keeps test processes that run side by side out of each other's folder.
    fs::path work = fs::temp_directory_path() / ("cpu_test_scene_" + std::to_string(getpid()));
    std::unique_ptr<P_Device> device;
    P_Driver* driver = nullptr;
    std::unique_ptr<ScriptLoader> loader;
    // Points into the loader's own list, so it has to be unloaded while the loader still exists.
    ScriptLoader::demoItem* item = nullptr;
    std::unique_ptr<Glare> overlay;  // made on the started driver
    int32_t objects = 0, polygons = 0;

    ~Engine()
    {
        if (item)
            loader->unloadScene(item);
        // The loader goes before the overlay it points to, and the device materials are released
        // while the driver is still up.
        loader.reset();
        overlay.reset();
        P_Material::releaseDeviceMaterialInfos();
        if (driver) {
            driver->restoreDisplayMode();
            driver->deinit();
        }
        device.reset();
        // The current folder lies inside the work folder, so it is left before the removal; a
        // failed removal is ignored.
        File->changeDirectory(previousFolder.c_str());
        std::error_code ignored;
        fs::remove_all(work, ignored);
    }
};

CpuTestScene::CpuTestScene() : m_engine(std::make_unique<Engine>())
{
    setenv("YR_CPU_VENDOR", "1", 1);
    setenv("YR_CPU_CAPS", "0x47", 1);
    for (const char* math : {"yr_math_scalar.so", "yr_math_sse.so", "yr_math_3dnow.so"}) {
        const std::string file = std::string(QZ_DIST_DIR "/yrdriver/") + math;
        if (!R_CPUDriverLoader::load(file.c_str()))
            R_raise("CpuTestScene: %s does not load", file.c_str());
    }
    Engine& e = *m_engine;
    e.device = std::make_unique<P_Device>(std::string(QZ_DIST_DIR) + "/qedriver");
    for (P_Driver* d = e.device->getFirstDriver(); d; d = e.device->getNextDriver(d))
        if (d->getID() == P_Driver::NullDriver)
            e.driver = d;
    if (!e.driver)
        R_raise("CpuTestScene: no null rendering driver");
    e.driver->init();
    e.driver->setFullscreenMode(nullptr, 640, 480, 16, 2, 0, e.driver->DRV_getZBufferFormat(), 0);
    if (!bind(R_CPUDriver::IntelCeleron))
        R_raise("CpuTestScene: no scalar geometry driver");

    writeSceneFolder(e.work);
    // The script is named without a folder, so the scene's own has to be current first.
    File->changeDirectory((e.work / GAME1_FOLDER).string().c_str());
    e.loader = std::make_unique<ScriptLoader>("gamescene_cpu.txt");
    ScriptLoader& loader = *e.loader;
    e.overlay = std::make_unique<Glare>();
    // The loader gets pointers into Engine, which lives on the heap and so stays put.
    loader.transitionOverlay = e.overlay.get();
    loader.statisticsDevice = e.device.get();
    loader.objectsInViewVolumeOut = &e.objects;
    loader.polygonsRenderedOut = &e.polygons;
    e.item = loader.getItems().front().get();
    loader.loadScene(e.item);
    loader.uploadTextures(e.item);
}

// Defined here because unique_ptr needs the complete Engine to delete it.
CpuTestScene::~CpuTestScene() = default;

P_CPUDriver* CpuTestScene::bind(R_CPUDriver::CPUID id)
{
    for (R_CPUDriver* d = Sys->getFirstCPUDriver(); d; d = Sys->getNextCPUDriver(d))
        if (d->getID() == id)
            Sys->setActiveCPUDriver(d);
    // When no driver has this id, the loop leaves the earlier one active, so the id is compared
    // again.
    if (!Sys->getActiveCPUDriver() || Sys->getActiveCPUDriver()->getID() != id)
        return nullptr;
    // A null from here leaves the math driver already switched.
    return m_engine->device->initMatchingCPUDriver() == 1 ? P_CPUDriver::m_activeDriver : nullptr;
}

CpuTestScene::Totals CpuTestScene::run(int frames)
{
    Engine& e = *m_engine;
    e.loader->activate(e.item);
    Totals totals;
    for (int frame = 0; frame < frames; ++frame) {
        // Cleared for each frame, so that the totals add up single frames; the default 400 frames
        // of 0.05 cover 20 units of scene time.
        P_Statistics::reset();
        e.loader->update(e.item, FRAME_TIME, 0);
        totals.objectsInView += e.objects;
        totals.polygonsRendered += e.polygons;
    }
    return totals;
}
