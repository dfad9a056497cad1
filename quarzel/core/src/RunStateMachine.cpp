// The run state machine of CQuarzelApp: one element step per idle call, the end of a run, the
// display and CPU switches every run start uses, the error reports and the BMP writer.

#include "quarzel/QuarzelApp.h"

#include "quarzel/AppException.h"
#include "quarzel/BaseElement.h"
#include "quarzel/DemoElementBase.h"
#include "quarzel/HardwareServices.h"
#include "quarzel/QuarzelDoc.h"
#include "quarzel/RunControl.h"
#include "quarzel/RunHost.h"

#include "afx/MessageBox.h"
#include "px_core/G_Color.h"
#include "px_core/G_Image.h"
#include "px_display/G_DisplayDriverException.h"
#include "qe_core/P_Device.h"
#include "qe_core/P_Driver.h"
#include "qe_core/P_TextureCaps.h"
#include "yr_core/R_Allocation.h"
#include "yr_core/R_Exception.h"
#include "yr_core/R_File.h"
#include "yr_core/R_System.h"
#include "yr_core/R_Timer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {
constexpr unsigned kErrorCaption = 61473;
constexpr unsigned kBenchmarkAborted = 61580;
constexpr unsigned kDemoAborted = 61581;
constexpr unsigned kDemoThankYou = 61614;
constexpr unsigned kDirectDrawErrorText = 61608;
constexpr unsigned kOutOfVideoMemoryText = 61616;

Struct_Template& settingsOf(CQuarzelDoc& document)
{
    return document.project->templateFile.settings;
}

bool isTestRun(int state)
{
    return state == CQuarzelApp::Benchmark || state == CQuarzelApp::BatchRun;
}

// Formats twice: the first call only measures, the second writes into a string of that length.
// "Error: %s" with "abc" measures 10, and the second call gets 11 to make room for the terminator,
// which falls on the string's own. A negative length, which snprintf gives on error, becomes 0.
std::string withMessage(unsigned formatId, const char* message)
{
    const char* format = CQuarzelApp::loadString(formatId);
    const int length = std::snprintf(nullptr, 0, format, message);
    std::string text(static_cast<size_t>(std::max(length, 0)), '\0');
    std::snprintf(text.data(), text.size() + 1, format, message);
    return text;
}

void showError(CQuarzelApp& app, const std::string& text)
{
    // The desktop comes back first so that the box is not shown over a full-screen mode; this also
    // sets runState to Idle, so a caller that still needs the state must copy it beforehand.
    app.restoreDesktop();
    AfxShowMessageBox(nullptr, text.c_str(), CQuarzelApp::loadString(kErrorCaption), MB_OK | MB_ICONERROR);
}

void saveScreenshotOnF12(CQuarzelApp& app, BaseElement& element)
{
    if (app.wasKeyPressed(CQuarzelApp::kVirtualKeyF12))
        runHost().saveScreenshot(element);
}

// An element that failed is released before the next run can meet it half-built; a second
// failure on the way is only logged, the user has seen the first.
void releaseAfterFailure(BaseElement* element)
{
    if (!element)
        return;
    try {
        orOutOfMemory([element] { element->release(); });
    } catch (R_Exception* e) {
        Sys->verbose("Releasing the failed element: %s\n", e->getErrorMessage());
    }
}

void abortRun(CQuarzelApp& app, CQuarzelDoc& document)
{
    // Copied before endRun, which leaves runState at Idle through restoreDesktop; the choice of
    // messages and collectResults need the old value.
    const int state = app.runState;
    if (isTestRun(state)) {
        // Released while the display driver is still up, since endRun shuts it down.
        if (document.currentElement)
            document.currentElement->release();
        document.currentElement = nullptr;
        app.endRun();
        if (state == CQuarzelApp::Benchmark)
            showRunInformation(kBenchmarkAborted);
        app.collectResults(state);
        if (state == CQuarzelApp::BatchRun)
            app.showBatchReport(false);
    } else if (state == CQuarzelApp::Demo) {
        DemoElementBase* demo = document.demoElement;
        const bool lastPartReached = demo && demo->getLastPart() == 1;
        if (demo && demo->isLoaded())
            demo->release();
        app.endRun();
        showRunInformation(lastPartReached ? kDemoThankYou : kDemoAborted);
    } else {
        return;  // idle: the flag waits for the next run start, which drops it
    }
    app.abortRequested = 0;
    app.runState = CQuarzelApp::Idle;
}

void finishTestRun(CQuarzelApp& app)
{
    const int state = app.runState;
    app.endRun();
    app.collectResults(state);
    if (state == CQuarzelApp::BatchRun)
        app.continueBatchRun();
}

// Advances the tests by one step per call, with step() returning true once an element has
// finished. That element is then released before the next one is initialised, so two tests do not
// hold their resources at once. When none is left the run ends or, with looping on, waits for the
// next call, which starts from the first.
void stepTests(CQuarzelApp& app, CQuarzelDoc& document)
{
    if (BaseElement* current = document.currentElement) {
        if (!current->step()) {
            saveScreenshotOnF12(app, *current);
            return;
        }
        current->release();
        // Stored before init, so that if init raises, OnIdle finds the half-built element here and
        // releases it.
        document.currentElement = app.nextSelectedElement(current);
        if (document.currentElement) {
            document.currentElement->init();
            return;
        }
        if (settingsOf(document).benchmarkLooping != 0)
            return;  // the next idle call starts the first selected test again
    } else {
        // Start of a run or of another loop; with nothing selected this gives null and the run
        // finishes at once.
        document.currentElement = app.nextSelectedElement(nullptr);
        if (document.currentElement) {
            document.currentElement->init();
            return;
        }
    }
    finishTestRun(app);
}

void stepDemo(CQuarzelApp& app, CQuarzelDoc& document)
{
    DemoElementBase* demo = document.demoElement;
    if (!demo) {
        app.endRun();
        return;
    }
    const Struct_Template& settings = settingsOf(document);
    // The first step of a run loads the demo, and sound and looping are set just before init;
    // later steps find it loaded and skip this.
    if (!demo->isLoaded()) {
        demo->setSoundEnabled(settings.demoSoundOff != 1);
        demo->setLooping(settings.demoLooping == 1);
        demo->init();
    }
    if (!demo->step()) {
        saveScreenshotOnF12(app, *demo);
        return;
    }
    if (settings.demoLooping == 1) {
        demo->restart();
        return;
    }
    demo->release();
    app.endRun();
    showRunInformation(kDemoThankYou);
}
}

// Drives a run from the framework's idle loop: a pending abort is handled first, then one step of
// the tests or the demo is made. Without a document a run cannot go on, so only the desktop is
// restored. Returning TRUE while a run is active asks for another idle call.
BOOL CQuarzelApp::OnIdle(long count)
{
    CQuarzelDoc* document = activeDocument();
    if (!document) {
        if (runState != Idle)
            restoreDesktop();
        return CWinApp::OnIdle(count);
    }

    // Remembered outside the lambda because the error report may already have set runState to
    // Idle; the clean-up below needs to know which kind of run failed.
    int steppedState = runState;
    const bool stepped = runWithReports(*this, [&] {
        if (abortRequested == 1)
            abortRun(*this, *document);
        steppedState = runState;
        if (isTestRun(runState))
            stepTests(*this, *document);
        else if (runState == Demo)
            stepDemo(*this, *document);
    });
    if (!stepped) {
        runState = Idle;
        releaseAfterFailure(steppedState == Demo ? document->demoElement : document->currentElement);
        document->currentElement = nullptr;
        // A batch that cannot go on still gives the user's project, driver and z-buffer back.
        if (steppedState == BatchRun)
            showBatchReport(false);
    }
    return runState == Idle ? CWinApp::OnIdle(count) : TRUE;
}

// Returns the next selected element in catalogue order, not in the order of selectedTests: with
// the list 3, 5, 7 and the selection 7, 3, null gives 3, 3 gives 7 and 7 gives null. An element
// that is not in the list restarts the search from the first one.
BaseElement* CQuarzelApp::nextSelectedElement(BaseElement* after)
{
    CQuarzelDoc* document = activeDocument();
    if (!document)
        return nullptr;
    const R_DLList<BaseElement*>& list = document->elementList;
    BaseElement* const* candidate = list.first();
    if (after)
        for (BaseElement* const* entry = list.first(); entry; entry = list.next(entry))
            if (*entry == after) {
                candidate = list.next(entry);
                break;
            }

    const Struct_Template& settings = settingsOf(*document);
    const uint32_t* selected = settings.selectedTests.data();
    const uint32_t* selectedEnd =
        selected + std::min<uint32_t>(settings.selectedCount, Struct_Template::kMaxSelectedTests);
    for (; candidate; candidate = list.next(candidate))
        if (std::find(selected, selectedEnd, document->elementIdOf(*candidate)) != selectedEnd)
            return *candidate;
    return nullptr;
}

void CQuarzelApp::endRun()
{
    CQuarzelDoc* document = activeDocument();
    // These facts are recorded before restoreDesktop, which shuts the driver down and sets
    // runState to Idle; afterwards this test would fail. Without a format the texture figures are
    // 0.
    if (document && isTestRun(runState)) {
        Struct_Template& settings = settingsOf(*document);
        P_Driver* driver = BaseElement::getDriver();
        settings.refreshRate = measureRefreshRate(driver);
        const P_TextureFormat* format =
            driver ? driver->getTextureFormat(BaseElement::getTextureColorMode(), false) : nullptr;
        settings.textureBits = format ? format->getBitsPerPixel() : 0;
        settings.textureRedBits = format ? format->getRedBits() : 0;
        settings.textureGreenBits = format ? format->getGreenBits() : 0;
        settings.textureBlueBits = format ? format->getBlueBits() : 0;
        settings.textureAlphaBits = format ? format->getAlphaBits() : 0;
    }
    restoreDesktop();
}

// Counts screen swaps for at least one second and rounds the rate up: 60 swaps in 1.002 s give
// 59.88, returned as 60. The caller is blocked for that time. A missing driver or a failure gives
// 0.
unsigned CQuarzelApp::measureRefreshRate(P_Driver* driver)
{
    if (!driver)
        return 0;
    try {
        driver->clearScreenBuffers(G_Color(0, 0, 0, 255));
        // Timed from here: clearing a chain of buffers flips it, and those flips are not counted.
        R_Timer timer;
        unsigned swaps = 0;
        while (timer.getAge() < 1.0f) {
            driver->swapScreen();
            ++swaps;
        }
        const float rate = static_cast<float>(swaps) / timer.getAge();
        Sys->verbose("fRefreshRate = %f\n", rate);
        return static_cast<unsigned>(std::ceil(rate));
    } catch (R_Exception*) {
        return 0;
    }
}

// Puts the screen, window and cursor back and ends any run state. A second call skips the driver
// part, because displayActive is then 0.
void CQuarzelApp::restoreDesktop()
{
    runState = Idle;
    if (displayActive == 1) {
        // The driver that holds the screen, which is not the document's while the CPU test has
        // switched to the null driver. Without an engine device no driver is initialised.
        if (P_Driver* initialized = P_Driver::m_initializedDriver) {
            try {
                orOutOfMemory([initialized] {
                    initialized->restoreDisplayMode();
                    initialized->deinit();
                });
            } catch (R_Exception* e) {
                // Only logged, so that the window is still hidden and the cursor shown when the
                // driver fails.
                Sys->verbose("Restoring the desktop: %s\n", e->getErrorMessage());
            }
        }
        displayActive = 0;
    }
    runHost().hideDisplayWindow();
    runHost().setCursorVisible(true);
}

// Needs a driver that matchCPUDriver has initialised. Any buffer count other than 1 or 2 is
// treated as 3.
void CQuarzelApp::setDisplayMode(P_Driver* driver, unsigned width, unsigned height, unsigned depth,
                                 P_ZBufferFormat* zFormat, unsigned buffers)
{
    const unsigned buffering = buffers == 1 || buffers == 2 ? buffers : 3;
    driver->setFullscreenMode(displayWindow, width, height, depth, buffering, 0, zFormat, 0);
    // The driver may settle on another depth: a request for 32 accepts 24 or 32, while one for 16
    // is not checked.
    const unsigned reached = driver->getBitsPerPixel();
    if (depth > 16 && reached != 24 && reached != 32)
        AppException_CouldNotSwitchToTruecolor::raise();
}

// Selects the math driver first, then lets the engine device match it, and initialises the display
// driver last. A step that cannot be met raises, so the run does not start on a partial set-up.
void CQuarzelApp::matchCPUDriver(P_Driver* driver)
{
    if (CQuarzelDoc* document = activeDocument()) {
        R_CPUDriver* math = isCpuOptimizationAvailable(settingsOf(*document).cpuOptimization);
        if (!math)
            AppException_NotMatchingOptimization::raise();
        Sys->setActiveCPUDriver(math);
    }
    // The engine binds its geometry driver to the math driver; a core without an engine device
    // (the headless tests) has no geometry to bind.
    if (device) {
        if (!device->initMatchingCPUDriver())
            AppException_NotMatchingOptimization::raise();
        device->resetStaticBuffers();
    }
    if (!driver) {
        R_raise("No 3D accelerator was chosen for the run.");
    }
    driver->init();
}

void CQuarzelApp::reportException(R_Exception* e)
{
    if (dynamic_cast<G_DisplayDriverException_WrongMode*>(e))
        return;
    if (dynamic_cast<G_DisplayDriverException_DirectDrawError*>(e))
        showError(*this, withMessage(kDirectDrawErrorText, e->getErrorMessage()));
    else
        showError(*this, e->getErrorMessage());
}

void CQuarzelApp::reportOutOfVideoMemory()
{
    showError(*this, loadString(kOutOfVideoMemoryText));
}

void CQuarzelApp::reportDisplayDriverError(G_DisplayDriverException* e)
{
    showError(*this, withMessage(kDirectDrawErrorText, e->getErrorMessage()));
}

void CQuarzelApp::writeBmp24(const G_Image& image, const char* fileName)
{
    constexpr uint32_t kPixelsPerMetre = 4619;
    const size_t size = image.bmp24Size();
    // The buffer is freed on every way out, including the raise when saving fails.
    const std::unique_ptr<uint8_t, decltype(&std::free)> file(static_cast<uint8_t*>(allocOrThrow(size)), &std::free);
    image.encodeBmp24(file.get(), kPixelsPerMetre);
    if (!File->save(fileName, file.get(), size))
        R_raise<R_FileException>("Could not write the picture %s", fileName);
}
