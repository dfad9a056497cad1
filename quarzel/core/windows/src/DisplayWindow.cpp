/*
 * Shows a fixed 640 by 480 window and turns its events into abort requests on the app. Pumping
 * drains the queue, passing Escape and focus changes to the two handlers. Both set the app's abort
 * flag, and neither stops the run itself.
 */
#include "quarzel_windows/DisplayWindow.h"

#include "quarzel/QuarzelApp.h"

#include <SDL_keycode.h>

namespace {
constexpr unsigned kDisplayWindowCaption = 61471;
constexpr int kVirtualKeyF12 = 0x7B;
}  // namespace

DisplayWindow::DisplayWindow(CQuarzelApp& app)
    : m_app(app), m_window(CQuarzelApp::loadString(kDisplayWindowCaption), 640, 480, false)
{
}

void DisplayWindow::hide()
{
    // Cleared first, so a focus loss reported after hiding cannot abort the run.
    m_focusedInRun = false;
    m_window.hide();
}

void DisplayWindow::OnKeyDown(int virtualKey)
{
    if (virtualKey == kVirtualKeyEscape)
        m_app.abortRequested = 1;
}

void DisplayWindow::OnActivate(bool active)
{
    const bool running = m_app.runState != CQuarzelApp::Idle;
    if (active) {
        // Focus gained while idle stores false, so if a run then starts and focus goes, nothing is
        // aborted; focus must be gained during the run to arm this.
        m_focusedInRun = running;
        return;
    }
    if (running && m_focusedInRun)
        m_app.abortRequested = 1;
    m_focusedInRun = false;
}

bool DisplayWindow::pumpMessages()
{
    bool any = false;
    for (;;) {
        switch (m_window.poll()) {
        case dx6::Window::None:
            return any;
        case dx6::Window::Escape:
            OnKeyDown(kVirtualKeyEscape);
            break;
        case dx6::Window::FocusLost:
            OnActivate(false);
            break;
        case dx6::Window::FocusGained:
            OnActivate(true);
            break;
        case dx6::Window::Quit:
            break;  // closing the display window is not how a run ends
        }
        any = true;
    }
}

bool DisplayWindow::isKeyDown(int virtualKey)
{
    switch (virtualKey) {
    case kVirtualKeyEscape:
        return dx6::Window::isKeyDown(SDLK_ESCAPE);
    case kVirtualKeyF12:
        return dx6::Window::isKeyDown(SDLK_F12);
    default:
        return false;
    }
}
