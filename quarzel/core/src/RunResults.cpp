// Result collection, scores and the start of Tallyview (CQuarzelApp).

#include "quarzel/QuarzelApp.h"

#include "quarzel/BaseElement.h"
#include "quarzel/QuarzelDoc.h"
#include "quarzel/RunHost.h"
#include "quarzel/Scores.h"

#include "afx/CArchive.h"
#include "os/ProcessLauncher.h"
#include "afx/WallClock.h"
#include "projectfile/ValueUnits.h"
#include "qe_core/P_Driver.h"
#include "yr_core/FileArchive.h"
#include "yr_core/R_Allocation.h"
#include "yr_core/R_File.h"
#include "yr_core/R_System.h"

#include <strings.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {
// A code's position is its slot in polygonRates, so the order must match the stored results:
// "25P/S" is index 3. The texture and bump tables work the same way.
const char* const kPolygonCodes[10] = {"6P/I",  "6P/S",   "25P/I",  "25P/S",   "50P/I",
                                       "50P/S", "250P/I", "250P/S", "1000P/I", "1000P/S"};
const char* const kTextureCodes[5] = {"TX/1", "TX/2", "TX/3", "TX/4", "TX/5"};
const char* const kBumpCodes[4] = {"BM1", "BM2", "BM3", "BM4"};

bool sameCode(const char* a, const char* b)
{
    return strcasecmp(a, b) == 0;
}

// Returns the position of the code, ignoring case, or -1; N is taken from the table, so a new
// entry needs no change here.
template <size_t N>
int indexOfCode(const char* const (&codes)[N], const char* code)
{
    for (size_t i = 0; i < N; ++i)
        if (sameCode(codes[i], code))
            return static_cast<int>(i);
    return -1;
}

// Files the figures of a finished test under its short code; the image-quality tests (and any
// code not listed) store nothing.
void storeResults(Struct_Results& results, const BaseElement& element)
{
    const char* code = element.getCode();
    if (!code)
        return;
    if (int i = indexOfCode(kPolygonCodes, code); i >= 0) {
        results.polygonRates[i].value = element.getPolygonRate();
    } else if (sameCode(code, "FR/L")) {
        results.fillRateLow.value = element.getTexelRate();
    } else if (sameCode(code, "FR/H")) {
        results.fillRateHigh.value = element.getTexelRate();
    } else if (sameCode(code, "GS1")) {
        results.game1Min.value = element.getMinimum();
        results.game1Result.value = element.getResult();
        results.game1Max.value = element.getMaximum();
    } else if (sameCode(code, "GS2")) {
        results.game2Min.value = element.getMinimum();
        results.game2Result.value = element.getResult();
        results.game2Max.value = element.getMaximum();
    } else if (sameCode(code, "GEOMETRY")) {
        results.cpuScore.value = element.getResult();
    } else if (sameCode(code, "FT")) {
        const float filterResults[4] = {element.getFilterResult1(), element.getFilterResult2(),
                                        element.getFilterResult3(), element.getFilterResult4()};
        storeFilterPercents(results, filterResults);
    } else if (int t = indexOfCode(kTextureCodes, code); t >= 0) {
        results.textureRates[t].value = element.getResult();
    } else if (int b = indexOfCode(kBumpCodes, code); b >= 0) {
        results.bumpRates[b].value = element.getResult();
    }
}

std::string tallyviewProgram(const CQuarzelApp& app)
{
    return std::string(app.getExeFolder()) + "/tallyview";
}

void startProgram(const std::string& program, const std::vector<std::string>& arguments)
{
    if (!AfxStartProcess(program, arguments))
        Sys->verbose("Could not start %s\n", program.c_str());
}
}

// Gathers the figures of the selected tests that are marked done, then computes the scores from
// them. A benchmark goes on to show the score or open Tallyview; a batch stops after the scores.
void CQuarzelApp::collectResults(int state)
{
    CQuarzelDoc* document = activeDocument();
    if (!document)
        return;
    File_Project& project = *document->project;
    Struct_Results& results = project.results;
    const Struct_Template& settings = project.templateFile.settings;

    // Only the onboard driver gives 0, so a document without a driver counts as external too.
    // startTallyview later picks its file name by this value.
    results.externalAccelerator =
        document->driver && document->driver->getID() == P_Driver::Direct3DOnboard ? 0 : 1;
    project.project.runDate = runDate();

    unsigned finished = 0;
    const uint32_t count = std::min<uint32_t>(settings.selectedCount, Struct_Template::kMaxSelectedTests);
    for (uint32_t i = 0; i < count; ++i) {
        // Selected ids can come from a loaded project or template, so one may name no element of
        // this catalogue; it is skipped, as is a test that did not finish.
        BaseElement* element = document->findElementById(settings.selectedTests[i]);
        if (!element || !element->isDone())
            continue;
        ++finished;
        storeResults(results, *element);
        // Clearing the flag keeps this result from being collected again unless the test finishes
        // once more.
        element->setDone(false);
    }

    const bool overall = computeOverallScore();
    computeRasterScore();

    if (state != Benchmark)
        return;  // a batch saves the combination's project instead
    // A benchmark that yields neither score opens Tallyview instead, provided at least one test
    // finished.
    if (overall || results.cpuScore.value != 0.0f)
        runHost().showOverallScore(*document);
    else if (finished > 0)
        startTallyview(nullptr);
}

double CQuarzelApp::runDate()
{
    const AfxTimeB now = afxFtime();
    return oleDate(now.time, now.timezone, now.dstflag != 0);
}

// The leading :: calls the free function that works on the results; this member only adds the
// lookup of the document and gives false without one.
bool CQuarzelApp::computeOverallScore()
{
    CQuarzelDoc* document = activeDocument();
    return document && ::computeOverallScore(document->project->results);
}

bool CQuarzelApp::computeRasterScore()
{
    CQuarzelDoc* document = activeDocument();
    return document && ::computeRasterScore(document->project->results);
}

// Saves the active project to the temporary folder and starts Tallyview on that copy, or starts it
// without a file when no document is active. A failed save is reported and nothing is started.
void CQuarzelApp::startTallyview(const char* option)
{
    CQuarzelDoc* document = activeDocument();
    if (!document) {
        startProgram(tallyviewProgram(*this), {});
        return;
    }
    std::string path;
    try {
        orOutOfMemory([&] {
            // The private temporary folder: another user cannot plant or read the project there.
            path = File->getTempFolder() +
                   (document->project->results.externalAccelerator ? "LastE.qzp" : "LastI.qzp");
            FileArchive file(path, FileArchive::Mode::Store);
            CArchive archive(file, CArchive::store, path);
            // saveProject also moves the document's picture names and projectFolder over to this
            // copy, so later saves take the pictures from the temporary folder.
            document->saveProject(archive, true);
            // Committed inside the lambda, so the file is finished before the other program is
            // started with its path.
            file.commit();
        });
    } catch (R_Exception* e) {
        reportException(e);
        return;
    }
    std::vector<std::string> arguments = {path};
    if (option && *option)
        arguments.emplace_back(option);
    startProgram(tallyviewProgram(*this), arguments);
}

bool CQuarzelApp::resultsEmpty()
{
    CQuarzelDoc* document = activeDocument();
    return !document || document->project->results.isEmpty();
}

void CQuarzelApp::clearResults()
{
    CQuarzelDoc* document = activeDocument();
    if (!document)
        return;
    document->project->results.reset();
    // The flags describe entries of the picture lists in the results just reset, so they go with
    // them.
    document->picturesInTemp1.fill(0);
    document->picturesInTemp2.fill(0);
}

const char* CQuarzelApp::optimizationName(unsigned choice)
{
    return lookupOptimizationName(choice);
}
