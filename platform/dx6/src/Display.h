#pragma once
// State shared by a display object and everything made from it: the device it stands for, the
// GL context (made on first use), the mode, lost-surface bookkeeping and managed textures.

#include "Formats.h"
#include "GLContext.h"

#include "dx6/DirectDraw.h"

#include <list>
#include <memory>

namespace dx6 {

class Surface;

// Called on every change of which surfaces are lost (a mode change, focus lost, a restore): a
// device asks its target again only after one.
void surfaceLossChanged();

struct Display {
    unsigned device = 0;
    Rasterizer rasterizer = Rasterizer::Default;
    bool fixedRasterizer = false;  // made for software emulation only
    Window* window = nullptr;
    bool exclusive = false;
    DWORD modeWidth = 0, modeHeight = 0, modeBits = 0, modeRefresh = 0;
    // A mode change loses every surface made (or last restored) before it: such a surface's
    // generation lies below lostBelow.
    unsigned generation = 1;
    unsigned lostBelow = 0;
    std::shared_ptr<GLContext> context;
    // Managed textures whose GL copy exists, least recently used first.
    std::list<Surface*> residentTextures;
    size_t residentBytes = 0;
    size_t textureBudget = 0;  // 0: no limit

    // Makes the context (first call) and makes it current; null when GL is not available.
    GLContext* gl();
    // The mode's size, or the window's / a default 640x480 when no mode was set.
    void currentSize(DWORD& width, DWORD& height) const;
    const PixelFormatInfo& currentFormat() const;
    // Frees GL copies of managed textures, oldest first, until `bytes` more fit the budget.
    void makeRoomFor(size_t bytes, const Surface* keep);
    void evictAll();

    // Every display object registers itself, so that the window can tell them of lost focus.
    Display();
    ~Display();
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;
};

// A full-screen (exclusive) display loses its surfaces when its window loses the focus.
void windowLostFocus(const Window* window);

}  // namespace dx6
