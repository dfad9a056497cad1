#include "dx6/Window.h"

#include "Display.h"

#include "yr_core/R_System.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>

namespace dx6 {
namespace {

bool initVideo()
{
    // Every context of the layer is an EGL one, the window's included.
    SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        Sys->verbose("dx6: no video: %s\n", SDL_GetError());
        return false;
    }
    return true;
}

}  // namespace

bool hasDisplay()
{
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

Window::Window(const char* title, int width, int height, bool visible)
{
    if (!hasDisplay() || !initVideo())
        return;
    m_video = true;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    m_window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                SDL_WINDOW_OPENGL | (visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN));
    if (!m_window)
        Sys->verbose("dx6: no window: %s\n", SDL_GetError());
}

Window::~Window()
{
    if (m_window)
        SDL_DestroyWindow(static_cast<SDL_Window*>(m_window));
    if (m_video)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void Window::clientSize(int& width, int& height) const
{
    width = height = 0;
    if (m_window)
        SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(m_window), &width, &height);
}

void Window::showMode(int width, int height, bool fullscreen)
{
    if (!m_window)
        return;
    SDL_Window* window = static_cast<SDL_Window*>(m_window);
    // A full-screen window keeps its windowed size and place until it leaves full screen, so it
    // leaves first: without a window manager nobody else would move or size it.
    leaveFullscreen();
    SDL_Rect desktop{0, 0, 0, 0};
    const int display = SDL_GetWindowDisplayIndex(window);
    if (SDL_GetDisplayBounds(display >= 0 ? display : 0, &desktop) != 0)
        desktop = {0, 0, width, height};
    // Size and place reach the X server as separate requests: shrinking to what both sizes share,
    // then moving, then growing keeps the window on the screen at every step.
    int oldWidth = width, oldHeight = height;
    SDL_GetWindowSize(window, &oldWidth, &oldHeight);
    if (width < oldWidth || height < oldHeight)
        SDL_SetWindowSize(window, std::min(width, oldWidth), std::min(height, oldHeight));
    SDL_SetWindowPosition(window, desktop.x + std::max(0, (desktop.w - width) / 2),
                          desktop.y + std::max(0, (desktop.h - height) / 2));
    SDL_SetWindowSize(window, width, height);
    if (fullscreen)
        SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
}

void Window::leaveFullscreen()
{
    SDL_Window* window = static_cast<SDL_Window*>(m_window);
    if (window && (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0)
        SDL_SetWindowFullscreen(window, 0);
}

Window::Event Window::poll()
{
    if (!m_window)
        return None;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
        case SDL_QUIT:
            return Quit;
        case SDL_KEYDOWN:
            if (event.key.keysym.sym == SDLK_ESCAPE)
                return Escape;
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                windowLostFocus(this);
                return FocusLost;
            }
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED)
                return FocusGained;
            break;
        default:
            break;
        }
    }
    return None;
}

void Window::show()
{
    if (m_window)
        SDL_ShowWindow(static_cast<SDL_Window*>(m_window));
}

void Window::hide()
{
    if (m_window)
        SDL_HideWindow(static_cast<SDL_Window*>(m_window));
}

void Window::raiseWithFocus()
{
    if (!m_window)
        return;
    SDL_Window* window = static_cast<SDL_Window*>(m_window);
    SDL_ShowWindow(window);
    SDL_RaiseWindow(window);
    // Without a window manager nobody gives a raised window the focus: ask X directly.
    SDL_SetWindowInputFocus(window);
}

bool Window::hasInputFocus() const
{
    return m_window && (SDL_GetWindowFlags(static_cast<SDL_Window*>(m_window)) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

bool Window::presentPixels(const void* pixels, int width, int height, int pitch)
{
    if (!m_window)
        return false;
    SDL_Window* window = static_cast<SDL_Window*>(m_window);
    // The window's own framebuffer, not one drawn through a renderer: no device context may be
    // made on the window behind the rendering driver's back.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Surface* target = SDL_GetWindowSurface(window);
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<void*>(pixels), width, height, 32, pitch,
                                                             SDL_PIXELFORMAT_ARGB8888);
    bool shown = false;
    if (target && source) {
        SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
        shown = SDL_BlitSurface(source, nullptr, target, nullptr) == 0 && SDL_UpdateWindowSurface(window) == 0;
    }
    if (!shown)
        Sys->verbose("dx6: the window cannot show the picture: %s\n", SDL_GetError());
    if (source)
        SDL_FreeSurface(source);
    return shown;
}

bool Window::isKeyDown(int sdlKeyCode)
{
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        return false;
    int count = 0;
    const Uint8* keys = SDL_GetKeyboardState(&count);
    const SDL_Scancode code = SDL_GetScancodeFromKey(static_cast<SDL_Keycode>(sdlKeyCode));
    return keys && code > 0 && code < count && keys[code] != 0;
}

}  // namespace dx6
