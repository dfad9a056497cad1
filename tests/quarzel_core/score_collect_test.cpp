/*
 * Checks how collectResults moves values from finished elements into the project's results, and
 * what is opened afterwards. The elements are marked done by hand, so no run is needed. Depending
 * on the kind of run and on which scores exist, the score dialog appears, Tallyview is started
 * with a temporary project, or nothing happens. Collecting clears the done mark, so a test has to
 * finish an element again before its next value counts.
 */
#include "run_fixture.h"

#include "afx/CArchive.h"
#include "yr_core/FileArchive.h"
#include "yr_core/R_File.h"

namespace {

class ResultCollection : public RunFixture {
protected:
    // Marks the element as done and returns it, so a result can be set in the same statement. The
    // id must exist, because the pointer is used unchecked.
    BaseElement& finished(unsigned id)
    {
        BaseElement* element = document.findElementById(id);
        element->setDone(true);
        return *element;
    }
    const Struct_Results& results() const { return document.project->results; }
};

TEST_F(ResultCollection, FilesEachFinishedTestUnderItsCode)
{
    select({1, 2, 4, 9, 13, 20, 25});
    finished(1).setResult(40.0f);
    finished(2).setResult(60.0f);
    finished(2).setMinimum(30.0f);
    BaseElement& ft = finished(4);
    // The percentages are the second value divided by each one: 40 / 50 gives 80, 40 / 40 gives
    // 100 and 40 / 20 gives 200. The -1 is passed on unchanged instead of being used as a divisor.
    ft.setFilterResult1(50.0f);
    ft.setFilterResult2(40.0f);
    ft.setFilterResult3(-1.0f);
    ft.setFilterResult4(20.0f);
    finished(9).setResult(-3.0f);         // TX/5 skipped
    finished(13).setPolygonRate(2.5e6f);  // 25P/S
    finished(20).setTexelRate(1.5e8f);    // FR/L
    finished(25).setResult(12.0f);        // BM2
    document.findElementById(3)->setResult(99.0f);  // not selected, not done

    app().collectResults(CQuarzelApp::Benchmark);

    const Struct_Results& r = results();
    EXPECT_EQ(r.game1Result.value, 40.0f);
    EXPECT_EQ(r.game2Min.value, 30.0f);
    // Both game results are present here, 40 and 60, which is what allows an overall score; with
    // game 1 alone the tests below get none.
    EXPECT_EQ(r.overallScore.value, 4800.0f);
    EXPECT_EQ(r.filterPercents[0].value, 80.0f);
    EXPECT_EQ(r.filterPercents[1].value, 100.0f);
    EXPECT_EQ(r.filterPercents[2].value, -1.0f);
    EXPECT_EQ(r.filterPercents[3].value, 200.0f);
    // Texture rates are indexed from zero, so TX/5 is entry 4. Its negative value is kept as the
    // mark of a skipped test.
    EXPECT_EQ(r.textureRates[4].value, -3.0f);
    EXPECT_EQ(r.polygonRates[3].value, 2.5e6f);
    EXPECT_EQ(r.fillRateLow.value, 1.5e8f);
    EXPECT_EQ(r.bumpRates[1].value, 12.0f);
    // Element 3 holds 99 but was neither selected nor done, so its value must not appear.
    EXPECT_EQ(r.cpuScore.value, 0.0f);
    EXPECT_EQ(r.externalAccelerator, 0u);
    // The date counts days from 30 December 1899, with the time of day as the fraction; .5 is
    // noon.
    EXPECT_DOUBLE_EQ(document.project->project.runDate, 36526.5);  // 2000-01-01 12:00 UTC, zone 0
    EXPECT_FALSE(document.findElementById(1)->isDone());          // each result is taken once
    EXPECT_EQ(host.scoreDialogs, 1);
    EXPECT_TRUE(env.launcher.started.empty());
}

TEST_F(ResultCollection, WhatFollowsDependsOnTheRunAndWhatFinished)
{
    select({1, 3});
    app().collectResults(CQuarzelApp::Benchmark);  // nothing finished (an early abort)
    EXPECT_EQ(host.scoreDialogs, 0);
    EXPECT_TRUE(env.launcher.started.empty());

    finished(3).setResult(321.0f);  // a CPU score alone opens the dialog
    app().collectResults(CQuarzelApp::Benchmark);
    EXPECT_EQ(host.scoreDialogs, 1);

    finished(1).setResult(40.0f);
    // The values are still stored for a batch run, but neither the dialog nor Tallyview opens, so
    // the dialog count stays at 1.
    app().collectResults(CQuarzelApp::BatchRun);  // the batch saves instead
    EXPECT_EQ(host.scoreDialogs, 1);
    EXPECT_TRUE(env.launcher.started.empty());
    EXPECT_EQ(results().game1Result.value, 40.0f);
}

TEST_F(ResultCollection, TallyviewGetsTheTemporaryProjectOfItsAccelerator)
{
    // The driver decides the name of the temporary project, LastE here and LastI for the onboard
    // accelerator, and also the flag stored in the results.
    document.driver = machine.findExternalAccelerator();
    select({1});
    finished(1).setResult(40.0f);
    app().collectResults(CQuarzelApp::Benchmark);  // no overall score: Tallyview
    app().startTallyview("-submit");

    const std::string path = File->getTempFolder() + "LastE.qzp";
    // Two starts are expected: one from collecting and one from the direct call, whose extra
    // argument follows the project path.
    ASSERT_EQ(env.launcher.started.size(), 2u);
    EXPECT_EQ(env.launcher.started[0].arguments, (std::vector<std::string>{path}));
    EXPECT_EQ(env.launcher.started[1].program, "/opt/quarzel/tallyview");
    EXPECT_EQ(env.launcher.started[1].arguments, (std::vector<std::string>{path, "-submit"}));

    File_Project saved;
    FileArchive file(path, FileArchive::Mode::Load);
    CArchive archive(file, CArchive::load, path);
    // Loading the file back shows that a complete project was written, not just a path passed
    // along.
    ASSERT_TRUE(saved.load(archive));
    EXPECT_EQ(saved.results.externalAccelerator, 1u);
    EXPECT_EQ(saved.results.game1Result.value, 40.0f);

    // Without an active document there is no project to hand over, so the program starts with no
    // arguments at all.
    app().setActiveDocument(nullptr);
    app().startTallyview(nullptr);
    EXPECT_TRUE(env.launcher.started[2].arguments.empty());
}

TEST_F(ResultCollection, ClearingResetsTheResultsAndThePictureFlags)
{
    select({1});
    finished(1).setResult(40.0f);
    // Collecting as a batch run fills the results without opening a dialog or starting a program.
    app().collectResults(CQuarzelApp::BatchRun);
    // The flag is set by hand to show that clearing resets the picture flags along with the
    // results.
    document.picturesInTemp2[3] = 1;
    EXPECT_FALSE(app().resultsEmpty());
    app().clearResults();
    EXPECT_TRUE(app().resultsEmpty());
    EXPECT_EQ(document.picturesInTemp2[3], 0);
}

}
