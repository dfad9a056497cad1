// Batch runs (CQuarzelApp): one saved project per combination of the chosen settings.

#include "quarzel/QuarzelApp.h"

#include "quarzel/AppException.h"
#include "quarzel/BaseElement.h"
#include "quarzel/BatchPlan.h"
#include "quarzel/HardwareServices.h"
#include "quarzel/QuarzelDoc.h"
#include "quarzel/RunControl.h"
#include "quarzel/RunHost.h"

#include "afx/CArchive.h"
#include "yr_core/FileArchive.h"
#include "yr_core/R_Allocation.h"
#include "yr_core/R_System.h"

#include <algorithm>
#include <string>

namespace {
// String id of the comment stored in a failed project.
constexpr unsigned kErrorWord = 61634;

// The batch writes straight into the open document's project, which is why backUpProject has to
// run first.
Struct_Template& settingsOf(CQuarzelDoc& document)
{
    return document.project->templateFile.settings;
}

// An index at or past kBatchCodes reads the last slot instead of running off the array.
uint32_t codeOf(const CQuarzelDoc& document, unsigned group)
{
    const CQuarzelDoc::BatchGroup& g = document.batchGroups[group];
    return g.codes[std::min<uint32_t>(g.index, CQuarzelDoc::kBatchCodes - 1)];
}

// The copy is taken before the batch tests go in, so showBatchReport brings back the user's own
// test selection. Driver and Z-buffer format are kept apart because they live in the document, not
// the project.
void backUpProject(CQuarzelDoc& document)
{
    document.backupProject.copyFrom(*document.project);
    document.backupDriver = document.driver;
    document.backupZBufferFormat = document.zBufferFormat;
    Struct_Template& settings = settingsOf(document);
    settings.selectedCount = std::min<uint32_t>(document.batchTestCount, Struct_Template::kMaxSelectedTests);
    std::copy(document.batchTests.begin(), document.batchTests.end(), settings.selectedTests.begin());
}

// Sets the combination at the odometer's indices up and switches the display to it. A
// combination that cannot run is saved as a failed project; false then.
bool setUpCombination(CQuarzelApp& app, CQuarzelDoc& document)
{
    Struct_Template& settings = settingsOf(document);
    const uint32_t platformCode = codeOf(document, BatchPlatform);
    // Code 2 selects the on-board accelerator and 3 the external one; other codes keep the present
    // platform and driver.
    if (platformCode == 2 || platformCode == 3) {
        settings.platform = platformCode == 2 ? 0 : 1;
        document.driver = platformCode == 2 ? findOnBoardAccelerator() : findExternalAccelerator();
    }
    // The Z-buffer group is left out here: its format can be looked up only with a driver at hand,
    // further down.
    for (unsigned group : {BatchResolution, BatchColour, BatchBuffers, BatchCpu})
        applyBatchCode(codeOf(document, group), settings);
    app.clearResults();
    // The same project object serves each combination, so the mark of an earlier failure has to
    // go.
    document.project->project.batchFailed = 0;
    setRunParameters(app, document);
    runHost().focusDisplayWindow();

    try {
        return orOutOfMemory([&] {
            P_Driver* driver = BaseElement::getDriver();
            if (!driver)
                AppException_BatchRunError::raise();
            app.displayActive = 1;
            app.matchCPUDriver(document.driver);
            const uint32_t zCode = codeOf(document, BatchZBuffer);
            // Code 302 asks for 24 bits and refuses the combination if the driver has no such
            // format. A code without a depth keeps the current bits and format.
            if (const unsigned zBits = zBitsOfBatchCode(zCode)) {
                settings.zBits = zBits;
                document.zBufferFormat = findZBufferFormat(driver, zBits);
                if (!document.zBufferFormat)
                    AppException_BatchRunError::raise();
            }
            BaseElement::setZBufferFormat(document.zBufferFormat);
            app.setDisplayMode(driver, settings.width, settings.height, settings.colorBits,
                               document.zBufferFormat, settings.frameBuffers);
            return true;
        });
    } catch (R_Exception* e) {
        Sys->verbose("Batch combination refused: %s\n", e->getErrorMessage());
        app.restoreDesktop();
        app.saveBatchProject(true);
        Sys->verbose("FAILURE\n");
        return false;
    }
}
}

// Starts a batch and is also the step after each finished benchmark. Progress is kept in the group
// indices, so each call saves the finished run, looks for the next combination that can be set up,
// and either enters the run state or shows the report.
void CQuarzelApp::continueBatchRun()
{
    Sys->verbose("CQuarzelApp::continueBatchRun()\n\n");
    CQuarzelDoc* document = activeDocument();
    if (!document)
        return;
    auto& groups = document->batchGroups;
    // The CPU index is raised after each combination, so all indices at zero means nothing has
    // been tried yet and there is no result to save.
    const bool combinationRan =
        std::any_of(groups.begin(), groups.end(), [](const CQuarzelDoc::BatchGroup& g) { return g.index != 0; });
    if (combinationRan) {
        Sys->verbose("* previous benchmark finished - save project\n");
        saveBatchProject(false);
    } else {
        Sys->verbose("* first time running batch - backing up the template\n");
        backUpProject(*document);
    }

    bool running = false;
    // A refused combination leaves running false and the search goes on. If two are refused and
    // the third works, one call saves two failed projects and starts the third.
    for (bool finished = false; !running && !finished;) {
        switch (turnOdometer(groups.data())) {
        case OdometerTurn::Finished:
            finished = true;
            break;
        case OdometerTurn::Carried:
            break;
        case OdometerTurn::Combination:
            running = setUpCombination(*this, *document);
            // Raised for refused combinations too, otherwise the next turn would meet the same one
            // again.
            ++groups[BatchCpu].index;
            break;
        }
    }
    if (running)
        enterRunState(*this, *document, BatchRun);
    else
        showBatchReport(true);
}

// Saves the current project under names built from its current settings, and counts the run
// whether or not the file could be written.
void CQuarzelApp::saveBatchProject(bool failed)
{
    CQuarzelDoc* document = activeDocument();
    if (!document)
        return;
    Struct_Project& project = document->project->project;
    const Struct_Template& settings = settingsOf(*document);
    if (failed) {
        project.batchFailed = 1;
        project.comments = loadString(kErrorWord);
    }

    BatchNaming naming;
    naming.saveFolder = document->saveFolder;
    naming.customFileName = document->customFileName;
    naming.customProjectName = document->customProjectName;
    naming.useCustomFileName = document->bCustomFileName == 1;
    naming.numberSequence = document->bBatchNumberSequence == 1;
    naming.useCustomProjectName = document->bCustomProjectName == 1;
    naming.appendSettings = document->bAppendTestSettings == 1;
    const std::string accelerator = settings.platform == 0 ? onBoardName : externalName;
    const std::string settingsText = batchSettingsText(settings);
    // Set before the archive is written so that the file contains the name.
    project.name = batchProjectName(naming, accelerator, settingsText, failed);
    const std::string fileName = batchFileName(naming, accelerator, document->runsSaved, settingsText, failed);

    bool saved = false;
    try {
        orOutOfMemory([&] {
            FileArchive file(fileName, FileArchive::Mode::Store);
            CArchive archive(file, CArchive::store, fileName);
            document->saveProject(archive, true);
            file.commit();
            // Comes last, so a path is listed only when nothing before it has thrown.
            document->savedPaths.append(fileName);
        });
        saved = true;
    } catch (R_Exception* e) {
        Sys->verbose("Could not save the batch project %s: %s\n", fileName.c_str(), e->getErrorMessage());
    }
    // The project is reused by the next combination, which must not inherit the error text.
    project.comments.clear();
    Sys->verbose("SAVING PROJECT: %s [%s]\n", fileName.c_str(), project.name.c_str());

    // Raised after the file name is built: with runsSaved at 4 the file is numbered 0004 and the
    // next one 0005.
    ++document->runsSaved;
    // A project that is missing from the folder is a failure of the batch, whatever ran.
    if (failed || !saved)
        ++document->failures;
}

void CQuarzelApp::showBatchReport(bool completed)
{
    CQuarzelDoc* document = activeDocument();
    if (!document)
        return;
    // The report comes before the restore and before savedPaths is emptied, so the host can still
    // read the batch's results during this call.
    runHost().showBatchRunDone(*document, completed);
    document->project->copyFrom(document->backupProject);
    document->driver = document->backupDriver;
    document->zBufferFormat = document->backupZBufferFormat;
    document->savedPaths.removeAll();
}
