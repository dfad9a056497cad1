/*
 * Holds the display state that surfaces, devices and buffers share, and keeps a global list of
 * live displays so that a window's loss of focus can reach them. gl() makes the context once from
 * the device, rasteriser and window set by then. Managed textures are evicted from the front of a
 * list in order of use.
 */
#include "Display.h"

#include "Surface.h"
#include "dx6/Window.h"

#include <algorithm>
#include <vector>

namespace dx6 {

namespace {
std::vector<Display*> g_displays;
}

Display::Display()
{
    g_displays.push_back(this);
}

Display::~Display()
{
    g_displays.erase(std::find(g_displays.begin(), g_displays.end(), this));
}

void windowLostFocus(const Window* window)
{
    for (Display* display : g_displays)
        if (display->window == window && display->exclusive) {
            display->lostBelow = ++display->generation;
            surfaceLossChanged();
        }
}

GLContext* Display::gl()
{
    if (!context)
        context = GLContext::create(device, rasterizer, window);
    if (context)
        context->makeCurrent();
    return context.get();
}

void Display::currentSize(DWORD& width, DWORD& height) const
{
    width = modeWidth;
    height = modeHeight;
    if (width && height)
        return;
    int w = 0, h = 0;
    if (window)
        window->clientSize(w, h);
    width = w > 0 ? static_cast<DWORD>(w) : 640;
    height = h > 0 ? static_cast<DWORD>(h) : 480;
}

const PixelFormatInfo& Display::currentFormat() const
{
    const PixelFormatInfo* format = modeFormat(modeBits);
    return format ? *format : *modeFormat(32);
}

void Display::makeRoomFor(size_t bytes, const Surface* keep)
{
    if (!textureBudget)
        return;
    auto it = residentTextures.begin();
    while (residentBytes + bytes > textureBudget && it != residentTextures.end()) {
        // The iterator moves on before evict takes the surface out of the list, which would
        // invalidate it. evictAll likewise ends only because evict removes each entry.
        Surface* oldest = *it++;
        if (oldest != keep)
            oldest->evict();
    }
}

void Display::evictAll()
{
    while (!residentTextures.empty())
        residentTextures.front()->evict();
}

}  // namespace dx6
