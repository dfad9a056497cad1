#pragma once
// The display window (SDL2) that a display object presents into. The application makes it,
// passes it to IDirectDraw4::SetCooperativeLevel and pumps its events.

namespace dx6 {

class Window {
public:
    enum Event { None, Quit, Escape, FocusLost, FocusGained };

    // Throws nothing; a window that could not be made reports isOpen() false (no display).
    // A hidden window stays off the screen until show().
    Window(const char* title, int width, int height, bool visible = true);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    bool isOpen() const { return m_window != nullptr; }
    void* sdlWindow() const { return m_window; }  // SDL_Window*
    void clientSize(int& width, int& height) const;
    // Sized for a display mode and centred on the desktop (at its top left when the mode is
    // larger), then full screen when asked: a window manager spreads it over the desktop, and
    // without one it stays whole on the desktop at the mode's size.
    void showMode(int width, int height, bool fullscreen);
    void leaveFullscreen();
    // The next pending event of interest, None when there is none.
    Event poll();

    void show();
    void hide();
    // On top and with the keyboard focus, also where no window manager hands focus out.
    void raiseWithFocus();
    bool hasInputFocus() const;
    // Puts a picture drawn by the processor (32-bit pixels 0xAARRGGBB, rows `pitch` bytes
    // apart) at the window's top left, for screens drawn while no device renders into the
    // window. False when the window cannot take it.
    bool presentPixels(const void* pixels, int width, int height, int pitch);
    // The key's state as of the last poll; keys by their SDL key code (SDLK_*).
    static bool isKeyDown(int sdlKeyCode);

private:
    void* m_window = nullptr;
    bool m_video = false;  // holds a reference on SDL's video subsystem
};

// True when an X11 or Wayland display can be reached (a window can be opened).
bool hasDisplay();

}  // namespace dx6
