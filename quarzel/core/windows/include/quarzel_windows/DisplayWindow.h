#pragma once
// The window every test and demo part renders into: an SDL window, hidden except during runs.
// Esc asks the running state to stop; losing the focus it gained during a run does too (another
// window was activated). A loss reported late, from hiding the window after the run before, is
// no reason to stop the next. Close and minimise requests are dropped: a run ends by Esc only.

#include "dx6/Window.h"

class CQuarzelApp;

class DisplayWindow {
public:
    static constexpr int kVirtualKeyEscape = 27;

    // Hidden, 640x480, captioned with the display window's title.
    explicit DisplayWindow(CQuarzelApp& app);

    dx6::Window& window() { return m_window; }
    bool isOpen() const { return m_window.isOpen(); }

    // Hides the window; the focus it had belongs to the run that ends.
    void hide();
    void OnKeyDown(int virtualKey);
    void OnActivate(bool active);
    // Handles every waiting event of the window; true when there was one.
    bool pumpMessages();
    // Empties the window's event queue (after a display-mode switch).
    void drainMessages() { pumpMessages(); }

    // The state of a virtual key (Esc, F12, ...) as the window saw it last.
    static bool isKeyDown(int virtualKey);

private:
    CQuarzelApp& m_app;
    dx6::Window m_window;
    bool m_focusedInRun = false;
};
