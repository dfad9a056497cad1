/*
 * Prepares a run and guards its work. startRun publishes the document's settings to the elements
 * through setRunParameters, then sets up the CPU driver, display driver and screen mode inside
 * runWithReports, and enters the run state last. runWithReports turns exceptions of the
 * R_Exception family into an error report and a false return, so its callers need only test the
 * result.
 */
#include "quarzel/RunControl.h"

#include "quarzel/BaseElement.h"
#include "quarzel/QuarzelDoc.h"
#include "quarzel/RunHost.h"

#include "afx/MessageBox.h"
#include "px_display/G_DisplayDriverException.h"
#include "yr_core/R_Allocation.h"

namespace {
constexpr unsigned kInformationCaption = 61579;
}

void setRunParameters(CQuarzelApp& app, CQuarzelDoc& document)
{
    const Struct_Template& settings = document.project->templateFile.settings;
    BaseElement::setResolution(settings.width, settings.height);
    BaseElement::setDevice(app.device);
    BaseElement::setDriver(document.driver);
    BaseElement::setColorDepth(settings.colorBits);
    BaseElement::setTextureDetail(1.0f);
    BaseElement::setRepeatCount(settings.repeatCount);
    BaseElement::setFrameBufferCount(static_cast<int>(settings.frameBuffers));
    BaseElement::setZBufferFormat(document.zBufferFormat);
    BaseElement::setActiveDocument(&document);
    // Only the exact value 1 switches title screens off; any other stored value leaves them on.
    BaseElement::setTitleScreens(settings.titleScreensOff != 1);
    BaseElement::setTextureColorMode(settings.colorBits <= 16 ? 1 : 2);
}

void enterRunState(CQuarzelApp& app, CQuarzelDoc& document, CQuarzelApp::RunState state)
{
    document.currentElement = nullptr;
    app.runState = state;
    app.abortRequested = 0;
    runHost().setCursorVisible(false);
}

bool startRun(CQuarzelApp& app, CQuarzelApp::RunState state)
{
    CQuarzelDoc* document = app.activeDocument();
    if (!document)
        return false;
    setRunParameters(app, *document);
    runHost().focusDisplayWindow();
    // Set before the work starts, because restoreDesktop gives the screen back only while
    // displayActive is 1, and an error report may call it halfway through.
    app.displayActive = 1;
    const bool started = runWithReports(app, [&] {
        const Struct_Template& settings = document->project->templateFile.settings;
        // matchCPUDriver also initialises the display driver and raises when there is none, so it
        // must come before setDisplayMode, which uses the driver unchecked.
        app.matchCPUDriver(document->driver);
        app.setDisplayMode(document->driver, settings.width, settings.height, settings.colorBits,
                           document->zBufferFormat, settings.frameBuffers);
        enterRunState(app, *document, state);
    });
    if (!started)
        app.runState = CQuarzelApp::Idle;
    return started;
}

bool runWithReports(CQuarzelApp& app, const std::function<void()>& work)
{
    try {
        orOutOfMemory(work);
        return true;
    } catch (G_DisplayDriverException_OutOfVideoMemory*) {
        app.reportOutOfVideoMemory();
    } catch (G_DisplayDriverException* e) {
        app.reportDisplayDriverError(e);
    } catch (R_Exception* e) {
        app.reportException(e);
    }
    return false;
}

void showRunInformation(unsigned id)
{
    AfxShowMessageBox(nullptr, CQuarzelApp::loadString(id), CQuarzelApp::loadString(kInformationCaption),
                      MB_OK | MB_ICONINFORMATION);
}
