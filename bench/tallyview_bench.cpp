// Opening results databases through Tallyview's main window offscreen: 1,000 against 10,000
// projects, and 10,000 of one name against 10,000 names (the time per project must stay about
// the same: unique names, id lookups and the tree's order must not grow with the count or with
// clashes), the 1,000 open against reading the file's bytes raw,
// and each open against that read plus the format's own CRC and unscramble passes.
// The database window with 1,000 projects: building and painting its results chart, repainting
// one scrolled screen of it, and repainting the visible Details grid, each against a plain
// QPainter loop drawing the same bars or cells.
#include "ResultCharts.h"
#include "TFDatabase.h"
#include "TFMainForm.h"

#include "tv_data/CDatabase.h"
#include "tv_data/File_Database.h"

#include "projectfile/FileCoding.h"
#include "vcl/Application.h"
#include "vcl/Chart.h"
#include "vcl/Prompts.h"
#include "vcl/StringGrid.h"
#include "yr_core/ByteCursor.h"
#include "yr_core/MemoryArchive.h"

#include <QImage>
#include <QPainter>
#include <QScrollBar>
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

std::string databaseFile(int projects, bool oneName = false)
{
    static std::map<std::pair<int, bool>, std::string> made;
    if (auto found = made.find({projects, oneName}); found != made.end())
        return found->second;
    std::vector<std::unique_ptr<File_Project>> files;
    std::vector<File_Project*> images;
    for (int i = 0; i < projects; ++i) {
        auto file = std::make_unique<File_Project>();
        file->project.name = oneName ? "Run" : "Run " + std::to_string(i);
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
    const std::string path = g_folder + "/bench" + std::to_string(projects) + (oneName ? "same" : "") + ".qzb";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(archive.bytes().data()), static_cast<std::streamsize>(archive.bytes().size()));
    return made[{projects, oneName}] = path;
}

// One read into a buffer of the file's size: the least any open of the file must do.
std::vector<uint8_t> readAll(const std::string& path)
{
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    std::vector<uint8_t> bytes(static_cast<size_t>(file.tellg()));
    file.seekg(0);
    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

void openThroughMainWindow(benchmark::State& state, bool oneName)
{
    const std::string path = databaseFile(static_cast<int>(state.range(0)), oneName);
    TFMainForm form;
    // An untimed open first: the first open of a size faults in its fresh heap (about 10 KB a
    // project), which a size timed over many opens spreads thin and a size timed in one open
    // (10,000 takes longer than the minimum time) would carry whole.
    form.OpenFile(QString::fromStdString(path));
    FreeAllDatabases();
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

void BM_OpenThroughMainWindow(benchmark::State& state)
{
    openThroughMainWindow(state, false);
}
BENCHMARK(BM_OpenThroughMainWindow)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Every project named "Run": each takes the next free "Run(n)".
void BM_OpenOneNameThroughMainWindow(benchmark::State& state)
{
    openThroughMainWindow(state, true);
}
BENCHMARK(BM_OpenOneNameThroughMainWindow)->Arg(10000)->Unit(benchmark::kMillisecond);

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
BENCHMARK(BM_ReferenceReadCrcUnscramble)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

constexpr int kChartWidth = 600;
constexpr int kScreenHeight = 700;
const QColor kBar(16, 66, 140);

// One open database of 1,000 projects for the window benchmarks.
CDatabase& windowDatabase(TFMainForm& form)
{
    if (AllDatabases().empty())
        form.OpenFile(QString::fromStdString(databaseFile(1000)));
    return *AllDatabases()[0];
}

// The plain loop: the bars, their labels and marks of the points from `first` to `last`, as a
// chart of this height lays them out.
void plainBars(QPainter& painter, const TChartSeries& series, int first, int last, int height)
{
    const QFontMetrics metrics = painter.fontMetrics();
    const double maximum = 6000;
    const int left = 160, width = kChartWidth - left - 30;
    const double perBar = (height - 40.0) / static_cast<double>(series.points.size());
    for (int i = first; i < last; ++i) {
        const auto& point = series.points[static_cast<size_t>(i)];
        const int top = 20 + static_cast<int>(perBar * i);
        const int length = static_cast<int>(point.x / maximum * width);
        painter.setPen(Qt::black);
        painter.setBrush(kBar);
        painter.drawRect(left, top, length, static_cast<int>(perBar * 0.7));
        painter.drawText(QRect(0, top, left - 6, metrics.height()), Qt::AlignRight, point.label);
        const QString mark = QString::number(point.x, 'f', 0) + " CPU Quarzels";
        const QRect box(left + length + 8, top, metrics.horizontalAdvance(mark) + 6, metrics.height() + 2);
        painter.fillRect(box, QColor(255, 255, 225));
        painter.drawRect(box);
        painter.drawText(box, Qt::AlignCenter, mark);
    }
}

// The CPU scores of every project, at the size the database window gives the chart.
void cpuChart(TChart& chart, CDatabase& database)
{
    chart.resize(kChartWidth, 35 * database.ShownProjectCount() + 60);
    SetUpResultChart(chart, &database, nullptr, 8, 1.0f, false, 250);
}

void BM_ResultChartBuildAndPaint(benchmark::State& state)
{
    TFMainForm form;
    CDatabase& database = windowDatabase(form);
    TChart chart;
    chart.resize(kChartWidth, 35 * database.ShownProjectCount() + 60);
    QImage image(chart.size(), QImage::Format_RGB32);
    for (auto _ : state) {
        SetUpResultChart(chart, &database, nullptr, 8, 1.0f, false, 250);
        QPainter painter(&image);
        chart.Draw(painter, image.rect());
    }
    state.SetItemsProcessed(state.iterations() * database.ProjectCount());
}
BENCHMARK(BM_ResultChartBuildAndPaint)->Unit(benchmark::kMillisecond);

void BM_ReferenceChartPlainLoop(benchmark::State& state)
{
    TFMainForm form;
    CDatabase& database = windowDatabase(form);
    TChart chart;
    cpuChart(chart, database);
    QImage image(chart.size(), QImage::Format_RGB32);
    const TChartSeries& series = chart.Series(0);
    for (auto _ : state) {
        QPainter painter(&image);
        painter.fillRect(image.rect(), Qt::white);
        plainBars(painter, series, 0, static_cast<int>(series.points.size()), image.height());
    }
    state.SetItemsProcessed(state.iterations() * database.ProjectCount());
}
BENCHMARK(BM_ReferenceChartPlainLoop)->Unit(benchmark::kMillisecond);

// One screen of the chart in the middle of its scroll range, as the window repaints it.
void BM_ResultChartScrolledScreen(benchmark::State& state)
{
    TFMainForm form;
    CDatabase& database = windowDatabase(form);
    TChart chart;
    cpuChart(chart, database);
    QImage screen(kChartWidth, kScreenHeight, QImage::Format_RGB32);
    const QRect exposed(0, chart.height() / 2, kChartWidth, kScreenHeight);
    for (auto _ : state) {
        QPainter painter(&screen);
        painter.translate(0, -exposed.top());
        chart.Draw(painter, chart.rect(), exposed);
    }
}
BENCHMARK(BM_ResultChartScrolledScreen)->Unit(benchmark::kMicrosecond);

void BM_ReferenceScrolledScreenPlainLoop(benchmark::State& state)
{
    TFMainForm form;
    CDatabase& database = windowDatabase(form);
    TChart chart;
    cpuChart(chart, database);
    const TChartSeries& series = chart.Series(0);
    QImage screen(kChartWidth, kScreenHeight, QImage::Format_RGB32);
    const int first = database.ShownProjectCount() / 2;
    const int visible = kScreenHeight / 35 + 1;
    for (auto _ : state) {
        QPainter painter(&screen);
        painter.fillRect(screen.rect(), Qt::white);
        painter.translate(0, -35 * first);
        plainBars(painter, series, first, first + visible, chart.height());
    }
}
BENCHMARK(BM_ReferenceScrolledScreenPlainLoop)->Unit(benchmark::kMicrosecond);

// The database window's Details page in a frame of 1200 by 900.
TStringGrid& detailsGrid(TFMainForm& form)
{
    form.resize(1200, 900);
    form.show();
    CDatabase& database = windowDatabase(form);
    auto& window = *dynamic_cast<TFDatabase*>(database.window);
    window.PageControl1->setCurrentIndex(TFDatabase::TabDetails);
    QCoreApplication::processEvents();
    return *window.DbGrid;
}

// The Details grid of the database window, scrolled to the middle of its 1,000 columns.
void BM_DetailsGridRepaint(benchmark::State& state)
{
    TFMainForm form;
    TStringGrid& grid = detailsGrid(form);
    grid.horizontalScrollBar()->setValue(grid.horizontalScrollBar()->maximum() / 2);
    QImage image(grid.viewport()->size(), QImage::Format_RGB32);
    for (auto _ : state)
        grid.viewport()->render(&image);
    state.counters["cells"] = static_cast<double>(grid.viewport()->width() / grid.DefaultColWidth * grid.RowCount());
}
BENCHMARK(BM_DetailsGridRepaint)->Unit(benchmark::kMicrosecond);

void BM_ReferenceDetailsPlainLoop(benchmark::State& state)
{
    TFMainForm form;
    const TStringGrid& grid = detailsGrid(form);
    QImage image(grid.viewport()->size(), QImage::Format_RGB32);
    const int cols = image.width() / grid.DefaultColWidth + 1;
    for (auto _ : state) {
        QPainter painter(&image);
        painter.fillRect(image.rect(), Qt::white);
        int y = 0;
        for (int row = 0; row < grid.RowCount() && y < image.height(); ++row) {
            const int height = grid.RowHeight(row);
            for (int c = 0; c < cols; ++c) {
                const QRect cell(c * grid.DefaultColWidth, y, grid.DefaultColWidth, height);
                painter.fillRect(cell, row % 2 ? QColor(213, 228, 255) : QColor(190, 213, 255));
                painter.setPen(Qt::black);
                painter.drawText(cell.adjusted(3, 5, -2, 0), Qt::AlignLeft | Qt::AlignTop, "2,500 CPU Quarzels");
                painter.setBrush(QColor(239, 132, 0));
                painter.drawPolygon(QPolygon({QPoint(cell.right() - 3, y + 1), QPoint(cell.right() - 8, y + 1),
                                              QPoint(cell.right() - 3, y + 6)}));
                painter.setPen(Qt::white);
                painter.drawLine(cell.topLeft(), cell.topRight());
                painter.drawLine(cell.topLeft(), cell.bottomLeft());
                painter.setPen(Qt::gray);
                painter.drawLine(cell.bottomLeft(), cell.bottomRight());
                painter.drawLine(cell.topRight(), cell.bottomRight());
            }
            y += height;
        }
    }
}
BENCHMARK(BM_ReferenceDetailsPlainLoop)->Unit(benchmark::kMicrosecond);
}

namespace {
// Boxes answer at once: the bench folder has no reference pictures, which the shown main
// window reports.
class SilentPrompts : public PromptService {
public:
    DialogResult message(QWidget*, const QString&, const QString&, DialogButtons, DialogIcon) override
    {
        return DialogResult::Ok;
    }
    FileDialogAnswer openFiles(QWidget*, const FileDialogRequest&) override { return {}; }
    FileDialogAnswer saveFile(QWidget*, const FileDialogRequest&) override { return {}; }
    bool exception(QWidget*, const QString&, bool) override { return false; }
    bool printDialog(QWidget*, QPrinter&) override { return false; }
    bool pageSetupDialog(QWidget*, QPrinter&) override { return false; }
};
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
    SilentPrompts prompts;
    SetPromptService(&prompts);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(g_folder));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(g_folder);
    return 0;
}
