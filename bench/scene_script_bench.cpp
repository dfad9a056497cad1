// Loading the first game scene's item (every object, light, LOD set and block, on the null
// driver, keyframe caches present) against reading the bytes of the files it opens raw from the
// data archive, in the same run; decoding the item's pictures is measured on its own as the
// share of the load that is picture decoding. Goal: the load within 5 times the raw read, in
// elapsed time (the load spreads its meshes over a few threads).
#include "RenderDevice.h"

#include <scene/ScriptLoader.h>

#include <px_core/G_Image.h>
#include <qe_core/P_Device.h>
#include <qe_core/P_Material.h>
#include <yr_core/R_Exception.h>
#include <yr_core/R_File.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr const char* SCENE_FOLDER = QZ_DIST_DIR "/data/gamescene1";

// The device on the null driver, the archive of the program folder, and the item's files.
struct SceneFiles {
    P_Device* device = nullptr;
    P_Driver* driver = nullptr;
    std::vector<std::string> files, pictures;

    SceneFiles()
    {
        if (!openRenderDevice(QZ_DIST_DIR, device))
            std::abort();
        for (P_Driver* d = device->getFirstDriver(); d; d = device->getNextDriver(d))
            if (d->getID() == P_Driver::NullDriver)
                driver = d;
        driver->init();
        driver->setFullscreenMode(nullptr, 640, 480, 32, 2, 0, driver->DRV_getZBufferFormat(), 0);
        device->initMatchingCPUDriver();
        File->openArchive(QZ_DIST_DIR "/quarzel.qza");
        File->changeDirectory(SCENE_FOLDER);
        for (const char* folder : {"race", "race/textures", "gfx", "particles"})
            for (const char* name = File->findFirst((std::string(folder) + "/*").c_str()); name; name = File->findNext()) {
                const std::string path = std::string(folder) + "/" + name;
                if (File->isDirectory(path.c_str()))
                    continue;
                files.push_back(path);
                const std::string ext = path.substr(path.size() - 4);
                if (ext == ".tga" || ext == ".pcx" || ext == ".jpg")
                    pictures.push_back(path);
            }
        files.emplace_back("gamescene1.txt");
        // The first load writes the keyframe caches.
        load();
    }

    void load()
    {
        try {
            ScriptLoader loader("gamescene1.txt");
            ScriptLoader::demoItem* item = loader.getItems().front().get();
            loader.loadScene(item);
            loader.unloadScene(item);
        } catch (R_Exception* e) {
            std::fprintf(stderr, "scene_script_bench: %s\n", e->getErrorMessage());
            std::abort();
        }
    }
};

SceneFiles& scene()
{
    static SceneFiles files;
    return files;
}

void BM_LoadGameScene1(benchmark::State& state)
{
    SceneFiles& s = scene();
    for (auto _ : state)
        s.load();
}
BENCHMARK(BM_LoadGameScene1)->Unit(benchmark::kMillisecond);

void BM_ReferenceRawRead(benchmark::State& state)
{
    SceneFiles& s = scene();
    for (auto _ : state)
        for (const std::string& name : s.files) {
            size_t size = 0;
            void* bytes = File->load(name.c_str(), &size);
            benchmark::DoNotOptimize(bytes);
            R_File::free(bytes);
        }
}
BENCHMARK(BM_ReferenceRawRead)->Unit(benchmark::kMillisecond);

// The share of the load spent decoding its pictures.
void BM_PictureDecoding(benchmark::State& state)
{
    SceneFiles& s = scene();
    for (auto _ : state)
        for (const std::string& name : s.pictures) {
            G_Image image(name.c_str());
            benchmark::DoNotOptimize(image.getPixels());
        }
}
BENCHMARK(BM_PictureDecoding)->Unit(benchmark::kMillisecond);

}  // namespace
