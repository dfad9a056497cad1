#pragma once
// The display settings of a project and their fitting to what one accelerator offers within its
// video memory. The same fits serve the dialog, which lists what fits (the list sinks), and the
// window-less fitting of new, loaded and batch projects (no sinks).

#include <string>
#include <vector>

class P_DriverCaps;
class P_Driver;
class P_ZBufferFormat;

// The entries a fit offers, and which one it chose (-1: none).
struct FitChoices {
    std::vector<std::string> texts;
    int selected = -1;
};

struct DisplaySettingsFit {
    P_Driver* driver = nullptr;
    P_ZBufferFormat* zFormat = nullptr;
    int modeIndex = 0;
    unsigned width = 640;
    unsigned height = 480;
    unsigned colorBits = 16;
    unsigned frameBuffers = 2;
    unsigned zBits = 16;
    unsigned stencilBits = 0;

    // Memory one frame of these settings takes with its z-buffer, in bytes.
    unsigned usedMemory() const;

    // Each fit reads the values the fits before it left. A mode fits the memory with its
    // z-buffer and frame buffers and is at least 640x480; the first fitting mode is taken, and a
    // later one replaces the best when it comes nearer in width, OR height, OR colour depth.
    void fitMode(const P_DriverCaps& caps, unsigned memory, FitChoices* list = nullptr);
    // The fitting count of 1..3 nearest to the chosen one, the smaller on a tie.
    void fitBuffers(unsigned memory, FitChoices* list = nullptr);
    // Formats without stencil that fit; the nearest depth wins, the earlier on a tie.
    void fitZBuffer(const P_DriverCaps& caps, unsigned memory, FitChoices* list = nullptr);

    // Mode, buffers, z-buffer, then all three again.
    void fitAll(const P_DriverCaps& caps, unsigned memory);
};

// "%u * %u, %u bit color".
std::string modeText(unsigned width, unsigned height, unsigned bits);
