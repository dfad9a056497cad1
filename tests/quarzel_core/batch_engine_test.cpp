/*
 * Runs whole batches through the application and judges them by what they leave behind. A test
 * fills the document's code groups, calls continueBatchRun and, where a combination can start,
 * idles until the run is over. The outcome is then read from the host's report, the journal of
 * element calls, the messages and the saved projects loaded back from disk. Each batch borrows the
 * open project for its combinations, so every test ends by comparing that project with a copy
 * taken before the run.
 */
#include "run_fixture.h"

#include "afx/CArchive.h"
#include "yr_core/FileArchive.h"

#include <filesystem>

namespace {

using Codes = std::vector<std::vector<uint32_t>>;

// Equal but for the length of its last write, which every save sets anew.
template <class Record>
bool sameFields(Record a, Record b)
{
    // Both records are copies, so clearing their lengths leaves the caller's projects as they
    // were.
    a.length = b.length = 0;
    return a == b;
}

class BatchEngine : public RunFixture {
protected:
    explicit BatchEngine(bool withExternal = true) : RunFixture(true, withExternal)
    {
        // The folder carries the test's name, so tests do not see each other's files, and it is
        // emptied first because an earlier run may have left projects in it.
        folder = testing::TempDir() + "batch_" + testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        document.saveFolder = folder;
        // One element, id 1, runs in each combination; its scripted result of 40 is what a saved
        // project must contain.
        document.batchTestCount = 1;
        document.batchTests[0] = 1;
        script(1).result = 40.0f;
        document.project->project.name = "Mine";
        // Taken after the name is set and before any run, so it holds exactly what the batch has
        // to give back.
        backup.copyFrom(*document.project);
        driverBefore = document.driver;
        zFormatBefore = document.zBufferFormat;
    }

    // Fills one group per inner list, in order, and resets each group it fills. Groups past the
    // end of the list keep their content. Sizes are not checked: the lists must fit the document's
    // groups and their code arrays.
    void setGroups(const Codes& codes)
    {
        for (unsigned g = 0; g < codes.size(); ++g) {
            CQuarzelDoc::BatchGroup& group = document.batchGroups[g];
            group = {};
            group.count = static_cast<uint32_t>(codes[g].size());
            std::copy(codes[g].begin(), codes[g].end(), group.codes.begin());
        }
    }

    void expectUserSettingsBack()
    {
        const File_Project& now = *document.project;
        EXPECT_TRUE(sameFields(now.project, backup.project));
        EXPECT_TRUE(sameFields(now.templateFile.settings, backup.templateFile.settings));
        EXPECT_TRUE(sameFields(now.results, backup.results));
        EXPECT_TRUE(sameFields(now.systemInfo, backup.systemInfo));
        EXPECT_EQ(document.project->project.name, "Mine");
        EXPECT_EQ(document.driver, driverBefore);
        EXPECT_EQ(document.zBufferFormat, zFormatBefore);
        // The document's own list is empty again after the run; the paths are found in the host's
        // report.
        EXPECT_EQ(document.savedPaths.count(), 0u);
    }

    // Reads a saved project straight from its file, without a document, so no fitting to the
    // machine alters what the batch wrote. A failed load is reported with its path, and the test
    // goes on.
    static File_Project loaded(const std::string& path)
    {
        File_Project project;
        FileArchive file(path, FileArchive::Mode::Load);
        CArchive archive(file, CArchive::load, path);
        EXPECT_TRUE(project.load(archive)) << path;
        return project;
    }

    std::string folder;
    File_Project backup;
    P_Driver* driverBefore = nullptr;
    P_ZBufferFormat* zFormatBefore = nullptr;
};

TEST_F(BatchEngine, SavesOneProjectPerCombinationInOdometerOrderAndGivesTheProjectBack)
{
    // Two resolutions times two processor choices make four combinations. The last group turns
    // fastest: 101 with 502, 101 with 503, 102 with 502, 102 with 503.
    setGroups({{2}, {101, 102}, {201}, {301}, {402}, {502, 503}});
    app().continueBatchRun();
    EXPECT_EQ(app().runState, CQuarzelApp::BatchRun);
    idleUntilDone();

    const std::vector<std::string> expected = {
        folder + "/Onboard Card 0000 640x480x16 Z16 DB Intel(r) Pentium(r) III.qzp",
        folder + "/Onboard Card 0001 640x480x16 Z16 DB Intel(r) processor.qzp",
        folder + "/Onboard Card 0002 800x600x16 Z16 DB Intel(r) Pentium(r) III.qzp",
        folder + "/Onboard Card 0003 800x600x16 Z16 DB Intel(r) processor.qzp",
    };
    ASSERT_EQ(host.batchReports.size(), 1u);
    EXPECT_TRUE(host.batchReports[0].completed);
    EXPECT_EQ(host.batchReports[0].savedPaths, expected);
    // The test is set up anew for each of the four combinations.
    EXPECT_EQ(journal().withPrefix("init").size(), 4u);
    EXPECT_EQ(document.failures, 0u);
    EXPECT_TRUE(env.messages.shown.empty());

    // The last file stands for 102 with 503, hence width 800 and processor choice 3.
    const File_Project last = loaded(expected[3]);
    EXPECT_EQ(last.project.name, "Onboard Card");
    EXPECT_EQ(last.project.batchFailed, 0u);
    EXPECT_EQ(last.templateFile.settings.width, 800u);
    EXPECT_EQ(last.templateFile.settings.cpuOptimization, 3u);
    EXPECT_EQ(last.templateFile.settings.selectedCount, 1u);
    EXPECT_EQ(last.results.game1Result.value, 40.0f);
    expectUserSettingsBack();
    // The odometer is back at its start, so a next batch would begin with the first combination.
    for (const CQuarzelDoc::BatchGroup& group : document.batchGroups)
        EXPECT_EQ(group.index, 0u);
}

class BatchWithoutExternal : public BatchEngine {
protected:
    BatchWithoutExternal() : BatchEngine(false) {}
};

TEST_F(BatchWithoutExternal, CombinationsThatCannotRunAreSavedAsErrors)
{
    document.bAppendTestSettings = 1;
    // Code 3 asks for the external accelerator, which this machine lacks, so both combinations
    // fail before a test is set up.
    setGroups({{3}, {101}, {201}, {301}, {401, 402}, {502}});
    app().continueBatchRun();
    // No idling is needed here: with nothing to run, the call goes through all combinations and
    // reports before it returns.
    EXPECT_EQ(app().runState, CQuarzelApp::Idle);  // nothing could start

    ASSERT_EQ(host.batchReports.size(), 1u);
    EXPECT_TRUE(host.batchReports[0].completed);
    ASSERT_EQ(host.batchReports[0].savedPaths.size(), 2u);
    // The second combination has code 402, which gives DB in the name; the failure is appended as
    // the last word.
    EXPECT_EQ(host.batchReports[0].savedPaths[1],
              folder + "/Direct3D External Accelerator 0001 640x480x16 Z16 DB Intel(r) Pentium(r) III Error.qzp");
    const File_Project failed = loaded(host.batchReports[0].savedPaths[1]);
    EXPECT_EQ(failed.project.name, "Direct3D External Accelerator 640x480x16 Z16 DB Intel(r) Pentium(r) III Error");
    EXPECT_EQ(failed.project.batchFailed, 1u);
    EXPECT_EQ(failed.project.comments, "Error");
    EXPECT_TRUE(failed.results.isEmpty());
    EXPECT_EQ(document.failures, 2u);
    EXPECT_TRUE(journal().withPrefix("init").empty());
    expectUserSettingsBack();
}

TEST_F(BatchEngine, ProjectThatCannotBeSavedCountsAsAFailure)
{
    // Folders cannot be created under /proc, whoever the user is, so both saves fail.
    document.saveFolder = "/proc/quarzel-no-such-folder";
    setGroups({{2}, {101}, {201}, {301}, {402}, {502, 503}});
    app().continueBatchRun();
    idleUntilDone();
    ASSERT_EQ(host.batchReports.size(), 1u);
    EXPECT_TRUE(host.batchReports[0].savedPaths.empty());
    // This count goes up for a failed save too, so it tells how many combinations were handled,
    // not how many files exist.
    EXPECT_EQ(document.runsSaved, 2u);
    EXPECT_EQ(document.failures, 2u);
    expectUserSettingsBack();
}

TEST_F(BatchEngine, FailingTestEndsTheBatchThroughItsReport)
{
    setGroups({{2}, {101}, {201}, {301}, {402}, {502, 503}});
    script(1).throwAtStep = 1;
    app().continueBatchRun();
    idleUntilDone();
    ASSERT_EQ(env.messages.shown.size(), 1u);
    EXPECT_EQ(env.messages.shown[0].text, "Scripted failure");
    ASSERT_EQ(host.batchReports.size(), 1u);
    // An ended batch still sends its one report, marked as not completed.
    EXPECT_FALSE(host.batchReports[0].completed);
    EXPECT_EQ(app().runState, CQuarzelApp::Idle);
    expectUserSettingsBack();
}

TEST_F(BatchEngine, EscEndsTheBatchAsAbortedWithoutTheBenchmarkMessage)
{
    setGroups({{2}, {101}, {201}, {301}, {402}, {502, 503}});
    script(1).stepsToFinish = 3;
    int steps = 0;
    script(1).onStep = [&](int) {
        // Each combination takes three steps, so the fifth step is the second one of the second
        // combination.
        if (++steps == 5)
            app().abortRequested = 1;  // during the second combination
    };
    app().continueBatchRun();
    idleUntilDone();
    EXPECT_TRUE(env.messages.shown.empty());
    ASSERT_EQ(host.batchReports.size(), 1u);
    EXPECT_FALSE(host.batchReports[0].completed);
    // The first combination was finished and stays saved; the interrupted one is not.
    EXPECT_EQ(host.batchReports[0].savedPaths.size(), 1u);
    // The element that was running is released even though its test was cut short.
    EXPECT_EQ(journal().entries.back(), "release 1");
    expectUserSettingsBack();
}

}
