// Tallyview's picture viewer offscreen: one repaint of the visible part while panning a
// 1024 x 832 picture at 300 % against a plain QPainter drawImage of the same source rectangle
// into an image of the viewport's size; and Xor of two such pictures against a plain loop that
// XORs their pixel words.
#include "ProjectImages.h"
#include "TFPictures.h"

#include "px_core/G_Image.h"
#include "vcl/Application.h"

#include <QAbstractScrollArea>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {
// Filled in by main before any benchmark runs. The viewer's constructor builds its picture paths
// from it, so nothing may call viewer() earlier.
std::string g_folder;
constexpr int kWidth = 1024;
constexpr int kHeight = 832;

void writePicture(const std::string& path, int width, int height)
{
    G_Image image(static_cast<unsigned>(width), static_cast<unsigned>(height));
    for (int y = 0; y < height; ++y) {
        // The casts keep the low byte, so each channel wraps at 256: at x = 300, y = 10 the values
        // passed are 44, 10 and 38.
        for (int x = 0; x < width; ++x)
            image.pixel(static_cast<unsigned>(x), static_cast<unsigned>(y)) =
                G_Color(static_cast<uint8_t>(x), static_cast<uint8_t>(y), static_cast<uint8_t>(x ^ y));
    }
    const std::vector<uint8_t> bytes = image.encodeBmp24();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A viewer of a 1024 x 832 reference picture, shown with a large visible part.
struct Viewer {
    Viewer()
    {
        const std::string reference = g_folder + "/Quality/Reference/";
        std::filesystem::create_directories(reference);
        writePicture(reference + "IQ01I_Reference.BMP", kWidth, kHeight);
        writePicture(reference + "IQ01T_Reference.BMP", 64, 52);
        store = std::make_unique<TPictureStore>(g_folder + "/");
        window = std::make_unique<TFPictures>(nullptr, 1, nullptr, nullptr);
        window->show();
        window->resize(1000, 800);
        window->ApplyZoom(5);
        viewport = window->findChild<QAbstractScrollArea*>()->viewport();
    }
    std::unique_ptr<TPictureStore> store;
    std::unique_ptr<TFPictures> window;
    QWidget* viewport = nullptr;
};

// The viewer is built on the first call and shared by the benchmarks, so pan position and picture
// contents carry over from one to the next. The first call has to come after main has set the
// folder and created the application.
Viewer& viewer()
{
    static Viewer instance;
    return instance;
}

// Walks the same repeatable path for both pan benchmarks, so they cover comparable source areas.
// Step 41 gives x = 1517 % 1500 = 17 and y = 943.
QPoint panPosition(int64_t step)
{
    return {static_cast<int>((step * 37) % 1500), static_cast<int>((step * 23) % 1200)};
}

void BM_ViewerPanRepaint(benchmark::State& state)
{
    Viewer& v = viewer();
    QImage target(v.viewport->size(), QImage::Format_RGB32);
    int64_t step = 0;
    for (auto _ : state) {
        v.window->PanTo(panPosition(step++));
        v.viewport->render(&target);
    }
    state.counters["viewport_px"] = v.viewport->width() * v.viewport->height();
}
BENCHMARK(BM_ViewerPanRepaint)->Unit(benchmark::kMicrosecond);

void BM_ReferenceDrawImage(benchmark::State& state)
{
    Viewer& v = viewer();
    const QImage picture = v.window->Displayed();
    QImage target(v.viewport->size(), QImage::Format_RGB32);
    // Matches the viewer's 300 %. Pan positions are in zoomed pixels, so position (300, 150) reads
    // the picture from (100, 50), and a third of the target's width and height is stretched over
    // it.
    const double scale = 3.0;
    int64_t step = 0;
    for (auto _ : state) {
        const QPoint position = panPosition(step++);
        QPainter painter(&target);
        const QRectF source(position.x() / scale, position.y() / scale, target.width() / scale, target.height() / scale);
        painter.drawImage(QRectF(target.rect()), picture, source);
    }
}
BENCHMARK(BM_ReferenceDrawImage)->Unit(benchmark::kMicrosecond);

void BM_ViewerXor(benchmark::State& state)
{
    Viewer& v = viewer();
    QImage other(kWidth, kHeight, QImage::Format_RGB32);
    other.fill(0xFF123456);
    for (auto _ : state)
        v.window->Combine(other, true);
}
BENCHMARK(BM_ViewerXor)->Unit(benchmark::kMicrosecond);

void BM_ReferenceXorLoop(benchmark::State& state)
{
    std::vector<uint32_t> shown(size_t{kWidth} * kHeight, 0xFF336699u);
    const std::vector<uint32_t> other(shown.size(), 0xFF123456u);
    for (auto _ : state) {
        // Both alphas are FF and cancel in the XOR, so the OR puts them back. 336699 becomes
        // 2152CF and the next pass returns it to 336699, so the work per pass stays the same.
        for (size_t i = 0; i < shown.size(); ++i)
            shown[i] = (shown[i] ^ other[i]) | 0xFF000000u;
        benchmark::DoNotOptimize(shown.data());
    }
}
BENCHMARK(BM_ReferenceXorLoop)->Unit(benchmark::kMicrosecond);
}

int main(int argc, char** argv)
{
    // mkdtemp replaces the X characters in place, which is why this is a writable array.
    char pattern[] = "/tmp/tallyview-pictures-bench-XXXXXX";
    g_folder = mkdtemp(pattern);
    // Qt picks its platform plugin while the application object is constructed, so the variable
    // must be set before that.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    TApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The static viewer would outlive main's application object, so its window and store are
    // released here, while the application still exists.
    viewer().window.reset();
    viewer().store.reset();
    std::filesystem::remove_all(g_folder);
    return 0;
}
