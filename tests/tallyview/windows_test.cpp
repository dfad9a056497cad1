// The project and database windows, their charts and the reports, offscreen: chart geometry
// measured in rendered pictures, reports printed to PDF through the scripted print dialog and
// read back with pdftotext and pdftoppm, the preview's page moves, and the windows' commands.
#include "MainFormFixture.h"

#include "CommonServices.h"
#include "ProjectImages.h"
#include "ResultCharts.h"
#include "TFDatabase.h"
#include "TFMDIChildForm.h"
#include "TFPictures.h"
#include "TFPreview.h"
#include "TFProject.h"
#include "TRDatabaseReport.h"
#include "TRProjectReport.h"

#include "tv_data/CDatabase.h"
#include "tv_data/CProject.h"
#include "tv_data/FormatFloat.h"
#include "tv_data/TestLists.h"

#include "vcl/Chart.h"
#include "vcl/Clipboard.h"
#include "vcl/Printers.h"
#include "vcl/StringGrid.h"

#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QScrollArea>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <regex>

namespace {
// The bars are found in the pictures by exact comparison with this colour, so it has to follow any
// change to the chart's own.
const QColor kDatabaseBar(16, 66, 140);

// A project with a figure in every category, scaled by `factor`.
std::unique_ptr<File_Project> fullProject(const WantedProject& wanted, float factor)
{
    // The factor multiplies the scores and rates, so the order of projects on a test follows from
    // their factors. With factor 1 the CPU score is 2500 and the first polygon rate 2,000,000,
    // falling by 200,000 an entry.
    std::unique_ptr<File_Project> file = makeProject(wanted);
    Struct_Results& r = file->results;
    for (size_t i = 0; i < r.polygonRates.size(); ++i)
        r.polygonRates[i].value = factor * 200000.0f * static_cast<float>(10 - i);
    r.fillRateHigh.value = factor * 90000000.0f;
    r.cpuScore.value = factor * 2500.0f;
    // Percentages are left unscaled and run 100, 90, 80 and so on, the same for each project.
    for (size_t i = 0; i < r.filterPercents.size(); ++i)
        r.filterPercents[i].value = 100.0f - 10.0f * static_cast<float>(i);
    for (size_t i = 0; i < r.textureRates.size(); ++i)
        r.textureRates[i].value = factor * (60.0f - 8.0f * static_cast<float>(i));
    for (size_t i = 0; i < r.bumpRates.size(); ++i)
        r.bumpRates[i].value = factor * (30.0f + static_cast<float>(i));
    r.rasterScore.value = factor * 900.0f;
    return file;
}

// Waits at most a minute and does not look at the exit code. A tool that cannot be started gives
// an empty string, so callers have to check that the text holds what they expect.
std::string runTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(60000);
    return process.readAllStandardOutput().toStdString();
}

std::string pdfText(const std::string& pdf)
{
    // "-raw" keeps the text in the order in which the page draws it, and the final "-" sends it to
    // standard output, where runTool reads it.
    return runTool("pdftotext", {"-raw", QString::fromStdString(pdf), "-"});
}

// Matches do not overlap, since the search goes on behind each one. The text looked for must not
// be empty: the position would never advance and the loop would not end.
int countOf(const std::string& text, const std::string& what)
{
    int count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++count;
    return count;
}

// Blanks squeezed to one, as pdftotext gives them.
std::string squeezed(const std::string& text)
{
    return std::regex_replace(text, std::regex(" +"), " ");
}

// The heights of the chart frames on a report page rendered at 96 to the inch: the dark runs
// down their left edge, at the report's left margin.
std::vector<int> chartFrameHeights(const QImage& page)
{
    // The margin is taken from the report's own page layout, so a change to it moves the columns
    // scanned below as well.
    const int left = TRDatabaseReport().QuickRep.pageLayout.paintRectPixels(kReportDpi).left();
    std::vector<int> runs;
    int run = 0;
    for (int y = 0; y < page.height(); ++y) {
        int darkest = 255;
        // Four columns are examined, because rounding while the page is rendered can put the frame
        // line a pixel to either side.
        for (int x = left - 1; x <= left + 2; ++x)
            darkest = std::min(darkest, qGray(page.pixel(x, y)));
        if (darkest < 100) {
            ++run;
        } else {
            // Text and short marks at the margin also make dark runs; only those of more than 50
            // rows count as a frame. A run is recorded by the first lighter row after it.
            if (run > 50)
                runs.push_back(run);
            run = 0;
        }
    }
    return runs;
}

// The rightmost pixel of the colour on the row, -1 when there is none.
int rightmostOf(const QImage& image, int y, const QColor& colour)
{
    // The comparison is exact, so pixels blended at a bar's edge do not count; callers allow a
    // small tolerance.
    for (int x = image.width() - 1; x >= 0; --x) {
        if (image.pixelColor(x, y) == colour)
            return x;
    }
    return -1;
}

// Adds databases, page switching and printing to the main form's fixture. Tests fill a database,
// drive its window or print a tree node, and then read the widgets, a rendered picture or the PDF.
class Windows : public MainForm {
protected:
    // A widget counts as visible only when its parents are shown, so the isVisible() checks in the
    // tests depend on this.
    Windows() { form->show(); }

    // Database "Results" in a window of its own: the shown projects first, the hidden ones after.
    CDatabase& makeDatabase(const std::vector<std::pair<WantedProject, float>>& projects)
    {
        CDatabase* db = form->NewDatabase();
        // Projects() keeps the order given here and counts hidden projects too, while charts leave
        // them out. A bar's index equals a project's index only as far as no hidden project stands
        // before it.
        for (const auto& [wanted, factor] : projects) {
            auto* project = new CProject(fullProject(wanted, factor), db);
            db->AddProject(project);
            if (wanted.hidden)
                project->SetHidden(true);
        }
        // Filling the database shall not count as a user's change. The closing test sets the mark
        // itself when it wants the question asked.
        db->modified = 0;
        QCoreApplication::processEvents();
        return *db;
    }
    // The cast is not checked: the database must still have its window, and that must be a
    // TFDatabase.
    TFDatabase& windowOf(CDatabase& db) { return *dynamic_cast<TFDatabase*>(db.window); }
    // The database's window on one of its pages, in a frame large enough to show it.
    TFDatabase& pageOf(CDatabase& db, int page)
    {
        form->resize(1100, 760);
        windowOf(db).PageControl1->setCurrentIndex(page);
        QCoreApplication::processEvents();
        return windowOf(db);
    }
    // Four projects: one hidden, one without an overall score, one whose accelerator lacks
    // features.
    CDatabase& fixtureDatabase()
    {
        // The last value, 0.0f, is the missing overall score. Scores of the other tests are still
        // there, so this project has gaps only where the overall score is needed.
        const WantedProject noOverall{"No Overall Score", 200, 0, false, false, 0.0f};
        // Tests address these by index: 0 is the reference, 1 the hidden run, 2 the one without an
        // overall score, 3 the one with missing features. Their CPU scores are 2500, 2250, 2000
        // and 3000.
        CDatabase& db = makeDatabase({{{"Vela Reference"}, 1.0f},
                                      {{"Hidden Run", 200, 0, true}, 0.9f},
                                      {noOverall, 0.8f},
                                      {{"Missing Features"}, 1.2f}});
        // Written straight into the file record when the window is already open, so the window
        // learns of it only through the Refresh that follows.
        db.Projects()[3]->File().systemInfo.externalAcceleratorInfo.missingCapabilities = 0x30000;
        db.Refresh();
        QCoreApplication::processEvents();
        return db;
    }

    void save(QWidget& widget, const std::string& name)
    {
        // Pending layout and paint events are handled first, so the picture shows the final state.
        // The saved pictures are for looking at; the tests do not compare them.
        QCoreApplication::processEvents();
        widget.grab().save(QString::fromStdString(std::string(QZ_TEST_OUTPUT_DIR) + "/" + name + ".png"));
    }
    std::string pngOf(const std::string& pdf, int page)
    {
        // Takes off the four characters of ".pdf" and adds the page, so page 2 of "x.pdf" becomes
        // "x-2.png". "-singlefile" keeps pdftoppm from adding a page number of its own, and 96 to
        // the inch is what the frame measurements rely on.
        const std::string stem = pdf.substr(0, pdf.size() - 4) + "-" + std::to_string(page);
        runTool("pdftoppm", {"-r", "96", "-png", "-singlefile", "-f", QString::number(page), "-l",
                             QString::number(page), QString::fromStdString(pdf), QString::fromStdString(stem)});
        return stem + ".png";
    }
    std::string printSelection(QTreeWidgetItem* node, const std::string& name)
    {
        select({node});
        const std::string pdf = std::string(QZ_TEST_OUTPUT_DIR) + "/" + name + ".pdf";
        // A PDF left by an earlier run would hide a print that failed, so it is removed first. The
        // path is returned whether or not anything was written.
        std::filesystem::remove(pdf);
        prompts.printTo = QString::fromStdString(pdf);
        // The tree gets the focus before the command is given, so that the selection to be printed
        // is the node chosen above.
        form->MainTree()->setFocus();
        form->PrintSelection(0);
        return pdf;
    }
};

TEST(ResultCharts, IncrementsFollowTheMaximum)
{
    // The expected steps are 1, 2 or 5 times a power of ten, and the number of steps varies with
    // the maximum: 1500 by 500 makes 3, 300 by 50 makes 6, 15 by 1 makes 15.
    const std::pair<double, double> cases[] = {{55, 5}, {25, 2}, {15, 1}, {300, 50}, {8, 1}, {10, 1}, {1500, 500}};
    for (const auto& [maximum, increment] : cases)
        EXPECT_DOUBLE_EQ(DesiredIncrement(maximum), increment) << maximum;
}

// Checks the same chart twice, as data and as pixels: points, labels and axis first, then where
// the painted bars and arrows end. The hidden project comes last here, so the index of a point is
// also the index of its project.
TEST_F(Windows, DatabaseChartBarsLabelsAndArrows)
{
    CDatabase& db = makeDatabase({{{"Alpha"}, 1.0f},
                                  {{"A project name far too long for the label column"}, 2.0f},
                                  {{"Gamma"}, 0.5f},
                                  {{"Hidden", 200, 0, true}, 3.0f}});
    TChart chart;
    chart.resize(600, 260);
    ASSERT_TRUE(SetUpResultChart(chart, &db, nullptr, 8, 1.0f, false, 200));
    const TChartSeries& series = chart.Series(0);
    ASSERT_EQ(series.points.size(), 3u);  // the hidden project has no bar
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(series.points[static_cast<size_t>(i)].y, -(i + 1));
    EXPECT_EQ(series.points[0].label, "Alpha");
    EXPECT_TRUE(series.points[1].label.endsWith("..")) << series.points[1].label.toStdString();
    EXPECT_GT(WidestChartLabel, 0);
    // 200 is the room for the label column; the chart's left margin and 20 pixels of spacing come
    // off it before a name is shortened.
    EXPECT_LE(WidestChartLabel, 200 - chart.marginLeft - 20);
    EXPECT_EQ(chart.title.toStdString(), TestTitle(*FindCatalogueRecord(*TestCatalogue, 8), 259));
    const double maximum = AxisMaximumOf(*FindTestStatistic(db.Statistics(), 8));
    EXPECT_EQ(chart.bottomAxis.maximum, maximum);

    // Each bar ends at its value over the axis maximum of the plot's width.
    const QImage image = chart.ToImage();
    image.save(QString(QZ_TEST_OUTPUT_DIR) + "/tallyview_chart_database.png");
    const TChart::Layout layout = chart.ComputeLayout(chart.rect());
    for (const auto& point : series.points) {
        // The same share of the plot's width as the value has of the axis maximum: the bar for
        // 5000 has to come out twice as long as the one for 2500.
        const int expected = layout.plot.left() + static_cast<int>(std::lround(point.x / maximum * layout.plot.width()));
        // The rightmost coloured pixel still belongs to the bar, so its edge lies one further on.
        EXPECT_NEAR(rightmostOf(image, layout.LeftPixel(point.y), kDatabaseBar) + 1, expected, 1) << point.x;
        QString mark;
        // The index is worked out from the point's address, which is why the loop takes the points
        // by reference; a copy would not lie inside the vector.
        ValueMarkText(series, static_cast<int>(&point - series.points.data()), mark);
        EXPECT_EQ(mark.toStdString(), TestValueText(*FindCatalogueRecord(*TestCatalogue, 8), point.x));
    }

    // Too little room for any label.
    ASSERT_TRUE(SetUpResultChart(chart, &db, nullptr, 8, 1.0f, false, chart.marginLeft + 25));
    for (const auto& point : chart.Series(0).points)
        EXPECT_EQ(point.label, "..");

    // The CPU arrows run from 0 to each shown project's score.
    chart.resize(600, 300);
    ASSERT_TRUE(SetUpResultChart(chart, &db, nullptr, kChartCpuArrows, 1.0f, false, 200));
    const TChartSeries& arrows = chart.Series(0);
    ASSERT_EQ(arrows.points.size(), 3u);
    // The arrow's width follows the height of the chart, (300 - 60) / 15 = 16 with these sizes.
    EXPECT_EQ(arrows.arrowWidth, (300 - 60) / 15);
    const QImage arrowImage = chart.ToImage();
    arrowImage.save(QString(QZ_TEST_OUTPUT_DIR) + "/tallyview_chart_arrows.png");
    const TChart::Layout arrowLayout = chart.ComputeLayout(chart.rect());
    for (const auto& point : arrows.points) {
        EXPECT_EQ(point.x0, 0);
        EXPECT_EQ(point.x, db.Projects()[static_cast<size_t>(&point - arrows.points.data())]->File().results.cpuScore.value);
        // The tip of an arrow narrows to a point, so the last pixel of pure colour may lie a
        // little before the value; hence 3 pixels instead of 1.
        EXPECT_NEAR(rightmostOf(arrowImage, arrowLayout.LeftPixel(point.y), QColor(239, 132, 0)),
                    arrowLayout.BottomPixel(point.x), 3);
        QString mark;
        ValueMarkText(arrows, static_cast<int>(&point - arrows.points.data()), mark);
        EXPECT_EQ(mark.toStdString(), TestValueText(*FindCatalogueRecord(*TestCatalogue, 8), point.x));
    }
}

TEST_F(Windows, ProjectChartsMarksAndPercentages)
{
    CDatabase& db = makeDatabase({{{"Solo"}, 1.0f}});
    CProject& project = *db.Projects()[0];
    TChart chart;
    chart.resize(500, 200);
    ASSERT_TRUE(SetUpResultChart(chart, nullptr, &project, kChartGroupBars, 1.0f, false, 0));
    const TChartSeries& overall = chart.Series(0);
    ASSERT_EQ(overall.points.size(), 3u);
    // The catalogue ids behind the three bars of the first group, in the order of the bars. Each
    // mark has to read just as the value's text does elsewhere.
    const int ids[] = {1, 8, 30};
    for (int i = 0; i < 3; ++i) {
        QString mark;
        ValueMarkText(overall, i, mark);
        const TTestValue* value = FindTestValue(project.Values(), ids[i]);
        EXPECT_EQ(mark.toStdString(), TestValueText(*value->item, MeasuredValue(*value))) << ids[i];
    }
    // Each bar of a project's category takes the next palette colour.
    const QImage image = chart.ToImage();
    image.save(QString(QZ_TEST_OUTPUT_DIR) + "/tallyview_chart_overall.png");
    const TChart::Layout layout = chart.ComputeLayout(chart.rect());
    const QColor palette[] = {{255, 0, 0}, {0, 128, 0}, {255, 255, 0}};
    for (int i = 0; i < 3; ++i) {
        const auto& point = overall.points[static_cast<size_t>(i)];
        EXPECT_EQ(point.colour, palette[i]);
        // Sampled in the middle of the bar, at half its value, away from the edges and from the
        // mark at its end.
        EXPECT_EQ(image.pixelColor(layout.BottomPixel(point.x / 2), layout.LeftPixel(point.y)), palette[i]);
    }

    TChartSeries percent(TChartSeries::Kind::HorizontalBar);
    // The fields are value, row, start, label and colour. 123.45 rounds up to 123.5, and a value
    // of 0 stands for a test that was not run.
    percent.points = {{123.45, -1, 0, "", Qt::blue}, {0, -2, 0, "", Qt::blue}};
    QString text;
    PercentMarkText(percent, 0, text);
    EXPECT_EQ(text, "123.5 %");
    PercentMarkText(percent, 1, text);
    EXPECT_EQ(text, "N/A");

    // A logarithmic line chart skips what is not above 0.
    project.Values()[CataloguePositionOf(*TestCatalogue, 18) - 1 - 6].value = 0;
    TChart lines;
    lines.resize(500, 260);
    SetUpReportChart(lines, nullptr, &project, kChartGroupLine + 6, 1.0f, false);
    // The last argument adds this series to the chart that the line above has set up, which gives
    // the two series checked next.
    SetUpReportChart(lines, nullptr, &project, kChartGroupLine + 7, 1.0f, true);
    EXPECT_EQ(lines.SeriesCount(), 2);
    EXPECT_TRUE(lines.bottomAxis.logarithmic);
    lines.ToImage().save(QString(QZ_TEST_OUTPUT_DIR) + "/tallyview_chart_polygons.png");
}
}

namespace {
// Prints a project twice: first with nothing to say in the optional bands, which then must not
// appear, and again with a comment and missing features, which bring both of them in.
TEST_F(Windows, ProjectReportPrintsItsBandsToPdf)
{
    CDatabase& db = makeDatabase({{{"Reported"}, 1.0f}});
    CProject& project = *db.Projects()[0];
    project.SetComments("");
    // Two items that were not run print "N/A".
    FindTestValue(project.Values(), 31)->value = 0;
    FindTestValue(project.Values(), 32)->value = 0;
    const std::string pdf = printSelection(form->RootNode()->child(0)->child(0), "tallyview_project_report");
    const std::string text = pdfText(pdf);
    ASSERT_FALSE(text.empty()) << "no PDF written" << (prompts.messages.empty() ? "" : prompts.messages.back());
    // The title is printed with a blank between letters. The wider gap between its words comes
    // back from pdftotext as one blank, so it does not show in the expected text.
    EXPECT_NE(text.find("P r o j e c t R e s u l t s"), std::string::npos) << text.substr(0, 400);
    int rows = 0;
    for (const TResultItem& item : ResultCatalogue) {
        if (item.id > 0 && item.listed) {
            ++rows;
            EXPECT_NE(text.find(TestTitle(item, 0)), std::string::npos) << TestTitle(item, 0);
        }
    }
    // The number makes sure that the loop above has really compared titles; with an empty
    // catalogue it would pass without a check.
    EXPECT_EQ(rows, 29);
    EXPECT_GE(countOf(text, "N/A"), 2);
    EXPECT_EQ(text.find("Missing Features"), std::string::npos);
    EXPECT_EQ(text.find("Seeded"), std::string::npos);
    EXPECT_EQ(text.find("Sound Card"), std::string::npos);
    for (const char* heading : {"Template", "Test Results", "N Pixel Polygons", "Texture Rendering Speed", "Hardware",
                                "Desktop", "3D Accelerator", "Capabilities"})
        EXPECT_NE(text.find(heading), std::string::npos) << heading;
    pngOf(pdf, 1);
    pngOf(pdf, 2);

    // With a comment and missing features both bands print.
    project.SetComments("Overclocked to 500 MHz");
    project.File().systemInfo.externalAcceleratorInfo.missingCapabilities = 0x3;
    // The second print goes to a file of its own, so the first one stays for comparison by eye.
    const std::string text2 = pdfText(printSelection(form->RootNode()->child(0)->child(0), "tallyview_project_report2"));
    EXPECT_NE(text2.find("Overclocked to 500 MHz"), std::string::npos);
    EXPECT_NE(text2.find("Missing Features"), std::string::npos);
    EXPECT_NE(text2.find("24-bit Rendering"), std::string::npos);
}

TEST_F(Windows, DatabaseReportSummaryAndChartHeights)
{
    CDatabase& db = makeDatabase({{{"First"}, 1.0f}, {{"Second"}, 1.5f}, {{"Quiet", 200, 0, true}, 0.7f}});
    const std::string pdf = printSelection(form->RootNode()->child(0), "tallyview_database_report");
    const std::string text = pdfText(pdf);
    ASSERT_FALSE(text.empty());
    EXPECT_NE(text.find("D a t a b a s e R e p o r t"), std::string::npos);
    EXPECT_NE(text.find(db.GetName()), std::string::npos);
    for (const char* name : {"First", "Second", "Quiet"})  // hidden projects too
        EXPECT_NE(text.find(name), std::string::npos) << name;
    EXPECT_NE(text.find("Breakdown of Results"), std::string::npos);
    int charts = 0;
    for (const TResultItem& item : ResultCatalogue) {
        if (item.id > 0 && item.listed) {
            ++charts;
            // Titles are squeezed before the search because pdftotext has already reduced runs of
            // blanks in the page's text.
            EXPECT_GE(countOf(text, squeezed(TestTitle(item, 259))), 1) << TestTitle(item, 259);
        }
    }
    // Two shown projects need 180 pixels; the hidden one does not count towards the height,
    // although the summary lists it. From 11 to 30 projects the height stays at 700, so that a
    // chart still fits on a page.
    EXPECT_EQ(TRDatabaseReport::ChartHeight(db.ShownProjectCount()), 180);
    EXPECT_EQ(TRDatabaseReport::ChartHeight(11), 700);
    EXPECT_EQ(TRDatabaseReport::ChartHeight(30), 700);

    // The chart frames on the second page are 180 pixels high at 96 to the inch.
    const std::vector<int> runs = chartFrameHeights(QImage(QString::fromStdString(pngOf(pdf, 2))));
    // Checked before the loop, which would pass without a single comparison if no frame had been
    // found.
    ASSERT_FALSE(runs.empty());
    for (int height : runs)
        EXPECT_NEAR(height, 180, 2);
    pngOf(pdf, 1);
}

TEST_F(Windows, TallDatabaseChartsAndAnEmptyDatabase)
{
    std::vector<std::pair<WantedProject, float>> many;
    for (int i = 0; i < 12; ++i)
        many.push_back({{"Run " + std::to_string(i)}, 0.5f + 0.1f * static_cast<float>(i)});
    makeDatabase(many);
    const std::string pdf = printSelection(form->RootNode()->child(0), "tallyview_database_report_tall");
    const std::vector<int> runs = chartFrameHeights(QImage(QString::fromStdString(pngOf(pdf, 3))));
    // A chart for 12 projects is 700 pixels high, so a page has room for just one.
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_NEAR(runs[0], 700, 2);

    // An empty database prints its name, the titles and empty charts.
    form->NewDatabase();
    // The empty database is the second one, hence child(1). Having no projects must not stop the
    // print or leave out the headings and charts.
    const std::string empty = pdfText(printSelection(form->RootNode()->child(1), "tallyview_database_report_empty"));
    EXPECT_NE(empty.find("Summary"), std::string::npos);
    EXPECT_NE(empty.find("Project name"), std::string::npos);
    EXPECT_NE(empty.find(squeezed(TestTitle(*FindCatalogueRecord(*TestCatalogue, 1), 259))), std::string::npos);
}

TEST_F(Windows, PreviewMovesPagesAndPrintsAfterTheReportIsGone)
{
    CDatabase& db = makeDatabase({{{"Previewed"}, 1.0f}});
    TFPreview* preview = nullptr;
    {
        TRProjectReport report;
        report.project = db.Projects()[0];
        TFMDIChildForm::OutputReport(form.get(), report, {}, 1);
        // OutputReport hands nothing back, so the preview is looked up among the application's
        // top-level windows.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* candidate = dynamic_cast<TFPreview*>(top))
                preview = candidate;
    }
    ASSERT_NE(preview, nullptr);
    QCoreApplication::processEvents();
    const int pages = preview->PagesAvailable();
    ASSERT_GE(pages, 2);
    EXPECT_EQ(preview->Preview()->zoomMode(), QPrintPreviewWidget::FitInView);
    // The page text has a blank at both ends; leaving them out would fail the comparison.
    const QString last = " Page " + QString::number(pages) + " of " + QString::number(pages) + " ";
    preview->BLastClick();
    EXPECT_EQ(preview->PageText(), last);
    QTest::keyClick(preview->Preview(), Qt::Key_PageDown);  // already on the last page
    EXPECT_EQ(preview->PageText(), last);
    preview->BFirstClick();
    QTest::keyClick(preview->Preview(), Qt::Key_PageUp);  // already on the first page
    EXPECT_EQ(preview->PageText(), " Page 1 of " + QString::number(pages) + " ");
    preview->BNextClick();
    EXPECT_EQ(preview->CurrentPage(), 2);
    preview->BPreviousClick();
    // Two steps back from page 2: the second finds page 1 already shown and must stay there.
    preview->BPreviousClick();
    EXPECT_EQ(preview->CurrentPage(), 1);
    QTest::keyClick(preview->Preview(), Qt::Key_PageDown);
    EXPECT_EQ(preview->CurrentPage(), 2);
    save(*preview, "tallyview_preview");

    // The report is gone; the preview prints the pages it holds.
    const std::string fromPreview = std::string(QZ_TEST_OUTPUT_DIR) + "/tallyview_preview.pdf";
    prompts.printTo = QString::fromStdString(fromPreview);
    preview->MPrintClick();
    const std::string direct = printSelection(form->RootNode()->child(0)->child(0), "tallyview_preview_direct");
    // The two prints are made at different moments, so times such as 12:34:56 are taken out of
    // both texts before they are compared.
    const auto withoutClock = [](std::string text) {
        return std::regex_replace(text, std::regex(R"(\d\d:\d\d:\d\d)"), "");
    };
    EXPECT_EQ(withoutClock(pdfText(fromPreview)), withoutClock(pdfText(direct)));

    // At full size the last page, after the charts of the page before, shows its section rules
    // and the footer rule above the page number, as the printed page does.
    preview->showNormal();
    preview->resize(1000, 1300);
    // At full size a thin rule keeps a pixel row of its own; scaled down to fit the window it
    // could fade below the darkness looked for.
    preview->Preview()->setZoomFactor(1.0);
    preview->BLastClick();
    QCoreApplication::processEvents();
    save(*preview, "tallyview_preview_last");
    // Thin rules: single rows with a long dark run (the page's shadow is several rows deep).
    const QImage shot = preview->grab().toImage();
    // One entry more than there are rows, so the look at the row below is in range for the last
    // row too.
    std::vector<bool> ruled(static_cast<size_t>(shot.height()) + 1, false);
    for (int y = 0; y < shot.height(); ++y) {
        int run = 0, longest = 0;
        for (int x = 0; x < shot.width(); ++x) {
            // Counts dark pixels in sequence and starts again at each light one. A row counts as
            // ruled when its longest stretch exceeds 400 pixels, which lines of text with their
            // gaps do not reach.
            run = qGray(shot.pixel(x, y)) < 100 ? run + 1 : 0;
            longest = std::max(longest, run);
        }
        ruled[static_cast<size_t>(y)] = longest > 400;
    }
    std::vector<int> rules;
    for (int y = 1; y < shot.height(); ++y) {
        // A rule is dark by itself, with neither neighbour ruled; this leaves out the shadow and
        // other thick edges.
        if (ruled[static_cast<size_t>(y)] && !ruled[static_cast<size_t>(y) - 1] && !ruled[static_cast<size_t>(y) + 1])
            rules.push_back(y);
    }
    ASSERT_EQ(rules.size(), 3u);  // "3D Accelerator", "Capabilities", the footer
    // The footer rule has to be in the lowest 30 percent of the window, so three rules bunched
    // higher up would not pass.
    EXPECT_GT(rules.back(), shot.height() * 7 / 10);
    preview->close();
}

TEST_F(Windows, TheWindowMenuListsTheOpenWindows)
{
    CDatabase& first = makeDatabase({{{"One"}, 1.0f}});
    CDatabase& second = makeDatabase({{{"Two"}, 1.0f}});
    QMenu* menu = nullptr;
    for (QAction* item : form->menuBar()->actions())
        if (item->text() == "&Window")
            menu = item->menu();
    ASSERT_NE(menu, nullptr);
    const auto listed = [menu] {
        std::vector<std::string> items;
        // Window entries are told from the menu's other commands by the digit behind the
        // ampersand. The star added to a checked entry lets one comparison cover both the list and
        // the active window.
        for (QAction* action : menu->actions())
            if (action->text().startsWith('&') && action->text().at(1).isDigit())
                items.push_back(action->text().toStdString() + (action->isChecked() ? " *" : ""));
        return items;
    };
    const std::string one = "&1 " + windowOf(first).SubWindow()->windowTitle().toStdString();
    const std::string two = "&2 " + windowOf(second).SubWindow()->windowTitle().toStdString();
    // Opened twice: the list is made again, not added to.
    for (int i = 0; i < 2; ++i) {
        menu->popup(form->mapToGlobal(QPoint(0, 0)));
        QCoreApplication::processEvents();
        EXPECT_EQ(listed(), (std::vector<std::string>{one, two + " *"}));
        QTest::keyClick(menu, Qt::Key_1);  // its number chooses the window
        QCoreApplication::processEvents();
        EXPECT_EQ(form->MdiArea()->activeSubWindow(), windowOf(first).SubWindow());
        windowOf(second).SubWindow()->setFocus();
        // The key has made the first window active. The second is brought back so that the next
        // round starts from the same state and expects the same list.
        form->MdiArea()->setActiveSubWindow(windowOf(second).SubWindow());
    }
}

// The target folder does not exist, so the file cannot be created. The user has to be told the
// full path instead of getting silence.
TEST_F(Windows, APrintThatCannotStartSaysSo)
{
    makeDatabase({{{"Nowhere"}, 1.0f}});
    select({form->RootNode()->child(0)->child(0)});
    prompts.printTo = "/nonexistent-folder/report.pdf";
    form->MainTree()->setFocus();
    form->PrintSelection(0);
    ASSERT_FALSE(prompts.messages.empty());
    EXPECT_NE(prompts.messages.back().find("Cannot write the file /nonexistent-folder/report.pdf"), std::string::npos);
}
}


namespace {
TEST_F(Windows, DatabaseWindowResultsPage)
{
    CDatabase& db = fixtureDatabase();
    TFDatabase& window = pageOf(db, TFDatabase::TabGraph);
    window.CbTests->setCurrentIndex(0);  // the overall score
    window.RefreshChart();
    EXPECT_TRUE(window.chart->isVisible());
    // The project without an overall score still has its row; only the hidden one is left out.
    EXPECT_EQ(window.chart->Series(0).points.size(), 3u);
    // The header column is as wide as the longest label plus 30 pixels, but never narrower than
    // its own caption plus 16.
    EXPECT_EQ(window.HeaderControl1->sectionSize(0),
              std::max(WidestChartLabel + 30, window.HeaderControl1->fontMetrics().horizontalAdvance("Project Name") + 16));
    save(*window.SubWindow(), "tallyview_database_results");

    // Back from the first item goes to the last, Next from there to the first.
    window.StepResult(-1);
    EXPECT_EQ(window.CbTests->currentIndex(), window.CbTests->count() - 1);
    window.StepResult(1);
    EXPECT_EQ(window.CbTests->currentIndex(), 0);

    // Percentage view of the CPU scores: a click on a bar makes its project the base.
    for (int i = 0; i < window.CbTests->count(); ++i)
        if (static_cast<const TTestEntry*>(window.CbTests->itemData(i).value<void*>())->record.id == 8)
            window.CbTests->setCurrentIndex(i);
    window.SetPercentageView(true);
    ASSERT_TRUE(window.chart->isVisible());
    EXPECT_NEAR(window.chart->Series(0).points[0].x, 100, 1e-4);
    // Bar 2 belongs to project 3, because the hidden project at index 1 has no bar. Using the
    // bar's number directly as a project index would pick the wrong base.
    window.ChartClickSeries(2, false);  // the third shown bar: "Missing Features"
    EXPECT_EQ(window.percentageBase, db.Projects()[3]);
    EXPECT_NEAR(window.chart->Series(0).points[2].x, 100, 1e-4);
    QString mark;
    PercentMarkText(window.chart->Series(0), 0, mark);
    // The first project has 2500 against a base of 3000, that is 100 / 1.2 = 83.33, printed as
    // "83.3 %".
    EXPECT_EQ(mark, QString::fromStdString(FormatFloat("#,##0.0 %", 100.0 / 1.2)));
    save(*window.SubWindow(), "tallyview_database_percentage");
    // In a narrow window too, the axis leaves the longest bar's mark room: every mark keeps
    // its frame's right edge inside the chart.
    form->resize(560, 600);
    QCoreApplication::processEvents();
    save(*window.SubWindow(), "tallyview_database_percentage_narrow");
    const QImage narrow = window.chart->ToImage();
    int marked = 0;
    for (int y = 0; y < narrow.height(); ++y) {
        // This is the fill colour of the marks. On each row that has it, the pixel to the right of
        // the last one must be the dark frame; a mark cut off by the chart's edge would have lost
        // it.
        const int x = rightmostOf(narrow, y, QColor(255, 255, 225));
        if (x < 0)
            continue;
        ++marked;
        // This check is fatal because the next line reads the pixel at x + 1, which has to lie
        // inside the picture.
        ASSERT_LT(x + 1, narrow.width()) << y;
        EXPECT_LT(qGray(narrow.pixel(x + 1, y)), 100) << y;
    }
    EXPECT_GT(marked, 0);
    form->resize(1100, 760);

    // A base without an overall score: the first shown project with one stands in.
    window.CbTests->setCurrentIndex(0);
    window.percentageBase = db.Projects()[2];
    window.RefreshChart();
    ASSERT_TRUE(window.chart->isVisible());
    // The base chosen has no overall score to divide by, so the first project is measured against
    // itself and reads 100. The project without a score gets no percentage at all.
    EXPECT_NEAR(window.chart->Series(0).points[0].x, 100, 1e-4);
    PercentMarkText(window.chart->Series(0), 1, mark);  // the project without a score
    EXPECT_EQ(mark, "N/A");

    // Every project hidden: the notice instead of the chart.
    for (CProject* project : db.Projects())
        project->SetHidden(true);
    window.RefreshChart();
    EXPECT_FALSE(window.chart->isVisible());
    EXPECT_TRUE(window.LNoneRun->isVisible());
}

TEST_F(Windows, DatabaseWindowDetailsGrid)
{
    CDatabase& db = fixtureDatabase();
    TFDatabase& window = pageOf(db, TFDatabase::TabDetails);
    TStringGrid& grid = *window.DbGrid;
    // One column of titles and one for each of the four projects. A hidden project keeps its
    // column at width 0, so project i is always found in column i + 1 until columns are moved.
    EXPECT_EQ(grid.ColCount(), 5);
    EXPECT_EQ(grid.ColWidth(2), 0);  // the hidden project
    EXPECT_EQ(grid.Cell(0, grid.RowCount() - 1), "Missing features");
    EXPECT_EQ(window.DbGridHint(grid.CellRect(0, 3).center()),
              "Double click to sort the graphs according to this test");
    save(*window.SubWindow(), "tallyview_database_details");

    // The lowest and highest marks of the game 1 row; the hints say which.
    int gameRow = 0;
    for (int row = 1; row < grid.RowCount(); ++row) {
        const auto* entry = static_cast<const TTestEntry*>(grid.Object(0, row));
        // Rows without an entry give a null pointer and have to be ruled out first; the kind is
        // tested before the id so that only result rows are matched.
        if (entry && entry->kind == srResult && entry->record.id == 8)
            gameRow = row;
    }
    ASSERT_GT(gameRow, 0);
    // Columns 3 and 4 are the projects with factors 0.8 and 1.2, so their CPU scores of 2000 and
    // 3000 are the ends of the range.
    EXPECT_EQ(window.DbGridHint(grid.CellRect(3, gameRow).center()), "Lowest Score");
    EXPECT_EQ(window.DbGridHint(grid.CellRect(4, gameRow).center()), "Higest Score");

    // Dragging a column renumbers the ids by position.
    grid.MoveColumn(4, 1);
    ASSERT_TRUE(grid.OnColumnMoved);
    // The move is made by the program, so the handler is called by hand with the same columns. It
    // renumbers the ids alone: Projects() keeps its order, and its last entry now has id 0.
    grid.OnColumnMoved(4, 1);
    EXPECT_EQ(db.Projects()[3]->id, 0);
    EXPECT_EQ(db.Projects()[0]->id, 1);

    // A double click on a row title sorts by it: the highest CPU score first.
    window.DbGridDblClick(grid.CellRect(0, gameRow).center());
    // Sorting does change the order of Projects(): 3000 comes before 2500, so the former last
    // project is now first.
    EXPECT_EQ(db.Projects()[0]->GetName(), "Missing Features");
    EXPECT_EQ(db.Projects()[1]->GetName(), "Vela Reference");

    // A double click on a column border fits the column, never below 110 pixels.
    const QRect header = grid.CellRect(1, 0);
    const QPoint border(header.right() + 1, header.center().y());
    // The border is recognised while the mouse moves over it, and the split cursor is the sign of
    // that. The double click needs such a move before it.
    QMouseEvent move(QEvent::MouseMove, border, grid.viewport()->mapToGlobal(border), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(grid.viewport(), &move);
    ASSERT_EQ(grid.viewport()->cursor().shape(), Qt::SplitHCursor);
    grid.SetColWidth(1, 40);
    // With the column at 40 pixels its border lies elsewhere, so the position is taken again and a
    // second move is sent before the click.
    const QPoint narrowBorder(grid.CellRect(1, 0).right() + 1, header.center().y());
    QMouseEvent narrowMove(QEvent::MouseMove, narrowBorder, grid.viewport()->mapToGlobal(narrowBorder), Qt::NoButton,
                           Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(grid.viewport(), &narrowMove);
    window.DbGridDblClick(narrowBorder);
    EXPECT_GE(grid.ColWidth(1), 110);
}

TEST_F(Windows, DatabaseWindowProjectsListAndClosing)
{
    CDatabase& db = fixtureDatabase();
    TFDatabase& window = pageOf(db, TFDatabase::TabProjects);
    QTreeWidget& list = *window.ProjectList;
    ASSERT_EQ(list.topLevelItemCount(), 4);
    // The second entry is the hidden project, told from the shown ones by its text colour.
    EXPECT_NE(list.topLevelItem(1)->foreground(0).color(), list.topLevelItem(0)->foreground(0).color());
    const auto names = [&list] {
        std::vector<std::string> shown;
        for (int i = 0; i < list.topLevelItemCount(); ++i)
            shown.push_back(list.topLevelItem(i)->text(0).toStdString());
        return shown;
    };
    window.ProjectListColumnClick(0);
    EXPECT_EQ(names(), (std::vector<std::string>{"Hidden Run", "Missing Features", "No Overall Score", "Vela Reference"}));
    // A second click on the same heading turns the order round.
    window.ProjectListColumnClick(0);
    EXPECT_EQ(names(), (std::vector<std::string>{"Vela Reference", "No Overall Score", "Missing Features", "Hidden Run"}));
    // Sorting the list gives out new ids by row but leaves Projects() as it was, so "Missing
    // Features" is still at index 3 and has id 2, counted from 0.
    EXPECT_EQ(db.Projects()[3]->id, 2);  // "Missing Features" is third
    save(*window.SubWindow(), "tallyview_database_projects");
    window.SetListIconStyle(true);
    save(*window.SubWindow(), "tallyview_database_icons");
    window.SetListIconStyle(false);

    window.PageControl1->setCurrentIndex(TFDatabase::TabImages);
    QCoreApplication::processEvents();
    save(*window.SubWindow(), "tallyview_database_images");
    window.PageControl1->setCurrentIndex(TFDatabase::TabProperties);
    QCoreApplication::processEvents();
    save(*window.SubWindow(), "tallyview_database_properties");

    // Closing a modified database asks; Cancel keeps it, No closes it.
    db.modified = 1;
    prompts.answers = {DialogResult::Cancel};
    window.SubWindow()->close();
    // Closed windows are deleted later, by an event that is due only when control returns to the
    // event loop. Sending these events here completes the deletion, or shows after a Cancel that
    // there was none.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(AllDatabases().size(), 1u);
    EXPECT_NE(prompts.messages.back().find("Do you want to save the changes to Database : \"Database1\" ?"),
              std::string::npos);
    prompts.answers = {DialogResult::No};
    window.SubWindow()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The database is gone together with its window, so neither of the references taken above may
    // be used from here on.
    EXPECT_TRUE(AllDatabases().empty());
    EXPECT_TRUE(form->MdiArea()->subWindowList().isEmpty());
}

TEST_F(Windows, ProjectWindowPages)
{
    CDatabase& db = fixtureDatabase();
    form->resize(1000, 800);
    // The overall score is missing already; with these two at 0 as well the category has no value
    // left, and the window shows its notice where the chart would be.
    for (int id : {8, 30})  // nothing of the overall category
        FindTestValue(db.Projects()[2]->Values(), id)->value = 0;
    ASSERT_TRUE(db.Projects()[2]->Show());
    QCoreApplication::processEvents();
    TFDatabase& dbWindow = windowOf(db);
    ASSERT_NE(dbWindow.projectWindow, nullptr);
    TFProject& window = *dbWindow.projectWindow;
    window.SubWindow()->resize(720, 640);
    QCoreApplication::processEvents();
    EXPECT_EQ(window.SubWindow()->windowTitle(), "Project:No Overall Score");
    EXPECT_FALSE(window.chart->isVisible());
    EXPECT_FALSE(window.LNoneRun->isVisible());
    ASSERT_TRUE(window.MRequired->isVisible());
    EXPECT_EQ(window.MRequired->toPlainText().split('\n').size(), 4);
    save(*window.SubWindow(), "tallyview_project_notice");

    window.SpeedButton1Click();  // Back from the first category: the last
    EXPECT_EQ(window.cbPreview->currentIndex(), window.cbPreview->count() - 1);
    window.SpeedButton2Click();
    window.SpeedButton2Click();
    // From the last category the first step wraps to 0 and the second goes to 1.
    EXPECT_EQ(window.cbPreview->currentIndex(), 1);
    EXPECT_TRUE(window.chart->isVisible());
    save(*window.SubWindow(), "tallyview_project_results");

    // Another project in the same window; one without its chart category shows the static text.
    ASSERT_TRUE(db.Projects()[0]->Show());
    QCoreApplication::processEvents();
    // There is one project window for the database: showing another project changes its contents
    // and keeps the window.
    EXPECT_EQ(dbWindow.projectWindow, &window);
    EXPECT_EQ(window.project, db.Projects()[0]);
    window.PageControl->setCurrentIndex(2);
    QCoreApplication::processEvents();
    EXPECT_FALSE(window.PCSystemInfo->isTabVisible(3));  // no on-board accelerator record
    EXPECT_TRUE(window.PCSystemInfo->isTabVisible(4));
    EXPECT_EQ(window.PCSystemInfo->tabText(4), "Vela External");
    save(*window.SubWindow(), "tallyview_project_sysinfo");
    window.PageControl->setCurrentIndex(1);
    QCoreApplication::processEvents();
    EXPECT_TRUE(window.MDetails->toPlainText().startsWith("Quarzel Project:"));
    save(*window.SubWindow(), "tallyview_project_details");

    // Names take at most 1023 bytes of UTF-8, cut at a character.
    window.PageControl->setCurrentIndex(3);
    window.EDescription->setFocus();
    // With the old name selected, the first key replaces it, so the length below counts only the
    // typed letters.
    window.EDescription->selectAll();
    for (int i = 0; i < 600; ++i) {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(QChar(0x00E4)));
        QCoreApplication::sendEvent(window.EDescription, &key);
    }
    // The letter takes 2 bytes in UTF-8, so 511 of them make 1022; one more would need 1024.
    // Cutting at byte 1023 would leave half a character.
    EXPECT_EQ(window.EDescription->text().size(), 511);
    EXPECT_EQ(db.Projects()[0]->GetName(), window.EDescription->text().toStdString());
    // The new name has to reach the tree as well. All nodes are searched, so the test does not
    // depend on their order.
    bool renamedNode = false;
    for (int i = 0; i < form->RootNode()->child(0)->childCount(); ++i)
        renamedNode |= form->RootNode()->child(0)->child(i)->text(0) == window.EDescription->text();
    EXPECT_TRUE(renamedNode);
    window.MComments->clear();
    window.MComments->insertPlainText(QString(2000, 'x'));  // as typed or pasted
    // These letters take one byte each, so here the limit of 1023 bytes is also the number of
    // characters.
    EXPECT_EQ(window.MComments->toPlainText().size(), 1023);

    // Closing the project view leaves the project in the database.
    window.SubWindow()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The window is deleted by now and the reference to it is dead, so the database window is
    // asked instead; its pointer has to be cleared.
    EXPECT_EQ(dbWindow.projectWindow, nullptr);
    EXPECT_EQ(db.ProjectCount(), 4);
    EXPECT_EQ(db.Projects()[0]->GetComments(), std::string(1023, 'x'));  // kept on closing
}
}

namespace {
TEST_F(Windows, ALargeDatabaseReportPaginates)
{
    std::vector<std::pair<WantedProject, float>> many;
    for (int i = 0; i < 300; ++i)
        many.push_back({{"Project " + std::to_string(1000 + i)}, 0.5f + 0.002f * static_cast<float>(i)});
    makeDatabase(many);
    const std::string pdf = printSelection(form->RootNode()->child(0), "tallyview_database_report_large");
    const std::string text = pdfText(pdf);
    for (int i = 0; i < 300; ++i)  // every summary line once, none cut at a page's end
        EXPECT_GE(countOf(text, "Project " + std::to_string(1000 + i)), 1) << i;
    const std::string info = runTool("pdfinfo", {QString::fromStdString(pdf)});
    std::smatch pages;
    // The matches point into the text of pdfinfo, which is why that text is kept in a variable of
    // its own.
    ASSERT_TRUE(std::regex_search(info, pages, std::regex(R"(Pages:\s+(\d+))")));
    // The 29 listed tests take a page each, and the summary of 300 lines adds several more.
    EXPECT_GT(std::stoi(pages[1]), 29 + 5);  // a 700-pixel chart a page, the summary over several
    pngOf(pdf, 3);
}
}

namespace {
TEST_F(Windows, ImageQualityPageShowsThePictures)
{
    CDatabase& db = fixtureDatabase();
    CProject& pictured = *db.Projects()[0];
    pictured.folder = folder.path();
    Struct_Results& results = pictured.File().results;
    for (int id : {1, 3}) {
        const std::string name = "IQ0" + std::to_string(id);
        writePicture(folder / ("quality/" + name + "I_Vela.bmp"), 256, 320, id + 40);
        writePicture(folder / ("quality/" + name + "T_Vela.bmp"), 64, 64, id + 40);
        // The record names its files with a backslash while they are written to disk with a slash,
        // so loading has to translate the path. Ids count from 1, the arrays from 0.
        results.pictures1[static_cast<size_t>(id - 1)] = "quality\\" + name + "I_Vela.bmp";
        results.thumbnails1[static_cast<size_t>(id - 1)] = "quality\\" + name + "T_Vela.bmp";
    }
    // The count covers slots up to the highest one used. Slot 2 lies in between without a picture,
    // and loading has to pass over it.
    results.pictureCount1 = 3;
    pictured.LoadImages();
    TFDatabase& window = pageOf(db, TFDatabase::TabImages);
    TStringGrid& grid = *window.ImageGrid;
    ASSERT_EQ(grid.RowCount(), TFDatabase::kFirstPictureRow + 9);
    // Two columns come before the four projects, so project i is in column i + 2.
    EXPECT_EQ(grid.ColCount(), 2 + 4);
    save(*window.SubWindow(), "tallyview_database_pictures");

    // The project's column has its two pictures, the other columns none (this program folder
    // holds no reference set).
    const auto pictureAt = [&](int col, int row) {
        const QPoint centre = grid.CellRect(col, row).center();
        QMouseEvent move(QEvent::MouseMove, centre, grid.viewport()->mapToGlobal(centre), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(grid.viewport(), &move);
        return window.PictureAtCell();
    };
    const auto rowOf = [](int id) { return TFDatabase::kFirstPictureRow + PictureTestRow(id); };
    EXPECT_NE(pictureAt(2, rowOf(1)), nullptr);
    EXPECT_EQ(pictureAt(2, rowOf(2)), nullptr);  // test 2 was not pictured
    EXPECT_NE(pictureAt(2, rowOf(3)), nullptr);
    EXPECT_EQ(pictureAt(4, rowOf(1)), nullptr);
    EXPECT_EQ(pictureAt(1, rowOf(1)), nullptr);
    EXPECT_EQ(pictureAt(2, 3), nullptr);  // a settings row
    EXPECT_EQ(grid.viewport()->toolTip(), "");
    // The hint follows the mouse: it was empty over the settings row and comes back over a cell
    // with a picture. This cell is also the one that the copy below takes.
    pictureAt(2, rowOf(1));
    EXPECT_EQ(grid.viewport()->toolTip(), "Double click to View Image");

    // Edit > Copy on the grid copies the picture under the mouse, nothing where there is none.
    ClearClipboard();
    CopyGridToClipboard(grid);
    // The size shows that the full picture was copied; the thumbnail is 64 by 64.
    EXPECT_EQ(QApplication::clipboard()->image().size(), QSize(256, 320));
    // Emptied again, because the first picture would otherwise still be there and look like the
    // result of the second copy.
    ClearClipboard();
    pictureAt(2, rowOf(2));
    CopyGridToClipboard(grid);
    EXPECT_TRUE(QApplication::clipboard()->image().isNull());

    // A double click opens the viewer on the project's picture.
    const QPoint cell = grid.CellRect(2, rowOf(3)).center();
    QMouseEvent click(QEvent::MouseButtonDblClick, cell, grid.viewport()->mapToGlobal(cell), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(grid.viewport(), &click);
    ASSERT_EQ(PictureWindows().size(), 1u);
    EXPECT_EQ(PictureWindows()[0]->Project(), &pictured);
    EXPECT_EQ(PictureWindows()[0]->PictureId(), 3);
    // The loop goes over a copy of the list, so it is not disturbed if deleting a viewer takes it
    // out of the original.
    for (TFPictures* viewer : std::vector<TFPictures*>(PictureWindows()))
        delete viewer;
}
}
