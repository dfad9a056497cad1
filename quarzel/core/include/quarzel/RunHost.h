#pragma once
// What a run needs of the windows: the display window's focus and visibility, the mouse cursor,
// the screenshot of the frame on screen and the two dialogs a run ends with. The visual half
// installs its implementation; without one (headless programs and tests) a run shows nothing
// and every call does nothing.

class BaseElement;
class CQuarzelDoc;

class RunHost {
public:
    virtual ~RunHost();

    virtual void focusDisplayWindow() {}
    virtual void hideDisplayWindow() {}
    // Handles every waiting message of the display window (after a display-mode switch).
    virtual void drainDisplayMessages() {}
    // Hides or shows the mouse cursor over every window of the program.
    virtual void setCursorVisible(bool /*visible*/) {}
    // F12 during a run: the current frame of the element's run into a screenshot file.
    virtual void saveScreenshot(BaseElement& /*element*/) {}
    // The overall score dialog after a benchmark; from it the user saves or starts Tallyview.
    virtual void showOverallScore(CQuarzelDoc& /*document*/) {}
    // The batch report, listing the document's saved projects; completed false after an abort
    // or an error.
    virtual void showBatchRunDone(CQuarzelDoc& /*document*/, bool /*completed*/) {}
};

// Installs the host (none: the headless one); returns the one before. Not owned.
RunHost* setRunHost(RunHost* host);
RunHost& runHost();
