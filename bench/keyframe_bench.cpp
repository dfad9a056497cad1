// Loading the car's lap slot from its VFT cache against parsing its VUE text, in the same run:
// the cache exists to make that load at least 20 times faster.
#include "SceneContent.h"

#include <scene/keyframe/Scene3DS.h>
#include <scene/keyframe/VUEData.h>

#include <yr_core/R_File.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

namespace {

// The car's files in a private folder, made current; the cache written once from the text.
struct CarFiles {
    std::string folder;
    std::unique_ptr<KF::st3DSScene> scene;

    CarFiles()
    {
        char pattern[] = "/tmp/qz-keyframe-bench-XXXXXX";
        folder = mkdtemp(pattern);
        for (const SceneFile& file : sceneContent()) {
            if (file.name.rfind(GAME1_OBJECTS, 0) != 0)
                continue;
            const std::filesystem::path path = folder + "/" + file.name.substr(std::string(GAME1_OBJECTS).size());
            std::filesystem::create_directories(path.parent_path());
            std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.bytes.data()),
                                                        static_cast<std::streamsize>(file.bytes.size()));
        }
        File->changeDirectory(folder.c_str());
        scene = KF::read3DS("car.3ds");
        KF::convert3DSAxes(*scene);
        KF::readVUE(*scene, "car_lap.vue", 1, 1, 1);  // writes car_lap.vft
    }
    ~CarFiles() { std::filesystem::remove_all(folder); }
};

CarFiles& car()
{
    static CarFiles files;
    return files;
}

void BM_LapFromVFT(benchmark::State& state)
{
    const KF::st3DSScene& scene = *car().scene;
    for (auto _ : state)
        benchmark::DoNotOptimize(KF::readVFT(scene, "car_lap.vft", 1, 1));
}
BENCHMARK(BM_LapFromVFT);

void BM_ReferenceLapFromVUE(benchmark::State& state)
{
    const KF::st3DSScene& scene = *car().scene;
    for (auto _ : state)
        benchmark::DoNotOptimize(KF::readVUE(scene, "car_lap.vue", 0, 1, 1));
}
BENCHMARK(BM_ReferenceLapFromVUE);

} // namespace
