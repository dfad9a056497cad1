// Opening results databases through Tallyview's main window offscreen: 1,000 against 10,000
// projects (the time per project must stay about the same: unique names, id lookups and the
// tree's order must not grow with the count), and the 1,000 open against reading the file's
// bytes raw and against that read plus the format's own CRC and unscramble passes.
#include "TFMainForm.h"

#include "tv_data/CDatabase.h"
#include "tv_data/File_Database.h"

#include "projectfile/FileCoding.h"
#include "vcl/Application.h"
#include "yr_core/ByteCursor.h"
#include "yr_core/MemoryArchive.h"

#include <QSettings>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {
std::string g_folder;

std::string databaseFile(int projects)
{
    static std::map<int, std::string> made;
    if (auto found = made.find(projects); found != made.end())
        return found->second;
    std::vector<std::unique_ptr<File_Project>> files;
    std::vector<File_Project*> images;
    for (int i = 0; i < projects; ++i) {
        auto file = std::make_unique<File_Project>();
        file->project.name = "Run " + std::to_string(i);
        file->project.buildNumber = 200;
        file->project.databaseId = static_cast<uint32_t>(projects - 1 - i);  // reversed: the tree is reordered
        file->templateFile.settings.selectedCount = 3;
        file->templateFile.settings.selectedTests = {1, 2, 3};
        file->results.game1Result.value = 40.0f + static_cast<float>(i % 97);
        file->results.game2Result.value = 30.0f + static_cast<float>(i % 89);
        file->results.cpuScore.value = 2000.0f + static_cast<float>(i);
        file->results.overallScore.value = 3000.0f + static_cast<float>(i % 1000);
        file->systemInfo.externalAcceleratorInfo.acceleratorName = "Vela External";
        images.push_back(file.get());
        files.push_back(std::move(file));
    }
    File_Database database;
    database.record.name = "Bench";
    MemoryArchive archive;
    database.save(archive, images);
    const std::string path = g_folder + "/bench" + std::to_string(projects) + ".qzb";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(archive.bytes().data()), static_cast<std::streamsize>(archive.bytes().size()));
    return made[projects] = path;
}

std::vector<uint8_t> readAll(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void BM_OpenThroughMainWindow(benchmark::State& state)
{
    const std::string path = databaseFile(static_cast<int>(state.range(0)));
    TFMainForm form;
    for (auto _ : state) {
        form.OpenFile(QString::fromStdString(path));
        state.PauseTiming();
        if (AllDatabases().size() != 1 || AllDatabases()[0]->ProjectCount() != state.range(0))
            state.SkipWithError("the database did not open whole");
        FreeAllDatabases();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_OpenThroughMainWindow)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ReferenceRawRead(benchmark::State& state)
{
    const std::string path = databaseFile(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(readAll(path));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReferenceRawRead)->Arg(1000)->Unit(benchmark::kMillisecond);

// The raw read, then per image the body CRC and the unscrambling the format needs anyway.
void BM_ReferenceReadCrcUnscramble(benchmark::State& state)
{
    const std::string path = databaseFile(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::vector<uint8_t> bytes = readAll(path);
        ReadCursor cursor(bytes.data(), bytes.size());
        Struct_FileHeader header;
        Struct_Database record;
        header.check(cursor);
        record.read(cursor);
        size_t offset = cursor.position();
        uint32_t sum = 0;
        for (uint32_t i = 0; i < record.projectCount; ++i) {
            ReadCursor image(bytes.data() + offset, bytes.size() - offset);
            Struct_FileHeader imageHeader;
            if (!imageHeader.check(image) || imageHeader.totalLength > bytes.size() - offset)
                break;
            const size_t seed = imageHeader.size();
            sum += calcCrc32(bytes.data() + offset + seed, imageHeader.totalLength - seed);
            const size_t body = imageHeader.headerLength();
            unscrambleBuffer(bytes.data() + offset + body, imageHeader.totalLength - body, imageHeader.seed);
            offset += imageHeader.totalLength;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReferenceReadCrcUnscramble)->Arg(1000)->Unit(benchmark::kMillisecond);
}

int main(int argc, char** argv)
{
    char pattern[] = "/tmp/tallyview-bench-XXXXXX";
    g_folder = mkdtemp(pattern);
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"}) {
        std::filesystem::create_directories(g_folder + "/" + variable);
        setenv(variable, (g_folder + "/" + variable).c_str(), 1);
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    TApplication application(argc, argv);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(g_folder));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(g_folder);
    return 0;
}
