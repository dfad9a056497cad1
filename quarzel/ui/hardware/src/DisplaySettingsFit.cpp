/*
 * Chooses the display mode, buffer count and z-buffer format nearest to the wanted ones that the
 * video memory can hold. Each fit tests candidates with the members as they stand and writes its
 * choice back, so the next fit works with it. With a list given, a fit also records the entries
 * that fit and the index of the chosen one.
 */
#include "quarzel_hardware/DisplaySettingsFit.h"

#include "quarzel/QuarzelApp.h"
#include "qe_core/P_DriverCaps.h"

#include <climits>
#include <cstdio>

namespace {

constexpr unsigned kMinWidth = 640;
constexpr unsigned kMinHeight = 480;
constexpr unsigned kBufferNames[3] = {61461, 61456, 61457};  // Single, Double, Triple

unsigned distance(unsigned a, unsigned b)
{
    return a > b ? a - b : b - a;
}

}  // namespace

std::string modeText(unsigned width, unsigned height, unsigned bits)
{
    char text[96];
    std::snprintf(text, sizeof text, "%u * %u, %u %s", width, height, bits, CQuarzelApp::loadString(61458));
    return text;
}

unsigned DisplaySettingsFit::usedMemory() const
{
    // 640x480 at 16 bits with two buffers and a 16-bit z-buffer takes (2 * 2 + 2) * 480 * 640 =
    // 1,843,200 bytes.
    return ((colorBits / 8) * frameBuffers + (zBits + stencilBits) / 8) * height * width;
}

void DisplaySettingsFit::fitMode(const P_DriverCaps& caps, unsigned memory, FitChoices* list)
{
    const P_DisplayMode* best = nullptr;
    // The largest distances make the first fitting mode win.
    unsigned bestWidth = UINT_MAX, bestHeight = UINT_MAX, bestDepth = UINT_MAX;
    int bestIndex = 0, listed = 0;
    for (const P_DisplayMode* mode : caps.getModes()) {
        const unsigned w = mode->getWidth(), h = mode->getHeight(), bits = mode->getBitsPerPixel();
        // Rounded up, so a 15-bit mode counts as two bytes.
        const unsigned bytesPerPixel = (bits + 7) / 8;
        const unsigned needed = w * h * ((zBits + stencilBits) / 8) + frameBuffers * bytesPerPixel * w * h;
        if (memory < needed || w < kMinWidth || h < kMinHeight)
            continue;
        if (list)
            list->texts.push_back(modeText(w, h, bits));
        const unsigned dw = distance(w, width), dh = distance(h, height), dd = distance(bits, colorBits);
        // One nearer measure is enough, so the order of the modes matters. For 800x600x16,
        // 800x600x32 replaces 640x480x16 by its width, and a following 1024x768x16 replaces that
        // by its colour depth.
        if (dw < bestWidth || dh < bestHeight || dd < bestDepth) {
            best = mode;
            bestWidth = dw;
            bestHeight = dh;
            bestDepth = dd;
            // Counts fitting modes only, to match the list's entries; it is no index into the
            // driver's modes.
            bestIndex = listed;
        }
        ++listed;
    }
    modeIndex = 0;
    // When nothing fits, the wanted size and depth stay and only modeIndex returns to 0.
    if (best) {
        width = best->getWidth();
        height = best->getHeight();
        colorBits = best->getBitsPerPixel();
        modeIndex = bestIndex;
    }
    if (list)
        list->selected = best ? bestIndex : -1;
}

void DisplaySettingsFit::fitBuffers(unsigned memory, FitChoices* list)
{
    unsigned chosen = 0, listed = 0;
    int chosenIndex = -1;
    for (unsigned count = 1; count <= 3; ++count) {
        if (memory < ((colorBits / 8) * count + (zBits + stencilBits) / 8) * height * width)
            continue;
        if (list)
            list->texts.push_back(CQuarzelApp::loadString(kBufferNames[count - 1]));
        // Zero stands for no choice yet. The strict comparison keeps the earlier, smaller count on
        // a tie.
        if (!chosen || distance(count, frameBuffers) < distance(chosen, frameBuffers)) {
            chosen = count;
            chosenIndex = static_cast<int>(listed);
        }
        ++listed;
    }
    // If not even one buffer fits, the old count stays, while the list shows no selection.
    if (chosen)
        frameBuffers = chosen;
    if (list)
        list->selected = chosenIndex;
}

void DisplaySettingsFit::fitZBuffer(const P_DriverCaps& caps, unsigned memory, FitChoices* list)
{
    P_ZBufferFormat* best = nullptr;
    int bestIndex = -1, listed = 0;
    for (P_ZBufferFormat* format : caps.getZBufferFormats()) {
        if (format->getStencilDepth() != 0 ||
            memory < ((colorBits / 8) * frameBuffers + (format->getDepth() + format->getStencilDepth()) / 8) * height * width)
            continue;
        if (list) {
            char text[32];
            std::snprintf(text, sizeof text, "%u-bit", format->getDepth());
            list->texts.push_back(text);
        }
        if (!best || distance(format->getDepth(), zBits) < distance(best->getDepth(), zBits)) {
            best = format;
            bestIndex = listed;
        }
        ++listed;
    }
    // Set to null when no format fits, although zBits and stencilBits then keep their values.
    zFormat = best;
    if (best) {
        zBits = best->getDepth();
        stencilBits = best->getStencilDepth();
    }
    if (list)
        list->selected = bestIndex;
}

void DisplaySettingsFit::fitAll(const P_DriverCaps& caps, unsigned memory)
{
    // The second pass uses what the first one settled. Wanting 800x600x16 with 3 buffers and
    // 16-bit z in 2 MiB, the first mode fit fails, as even 640x480 needs 2,457,600 bytes.
    // fitBuffers drops to 1 buffer, and the second pass can then take 800x600 at 1,920,000 bytes.
    for (int pass = 0; pass < 2; ++pass) {
        fitMode(caps, memory);
        fitBuffers(memory);
        fitZBuffer(caps, memory);
    }
}
