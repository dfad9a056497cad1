/*
 * Turns the numeric codes of a batch into display settings and composes the names its saved
 * projects carry. The hundreds of a code pick the setting: 1 resolution, 2 colour, 3 Z-buffer, 4
 * frame buffers, 5 CPU optimization. The settings text made here feeds both the project name and
 * the file name.
 */
#include "quarzel/BatchPlan.h"

#include "projectfile/ValueUnits.h"

#include <cstdio>

namespace {
struct Resolution {
    uint32_t code;
    uint32_t width;
    uint32_t height;
};
constexpr Resolution kResolutions[] = {
    {101, 640, 480}, {102, 800, 600}, {103, 1024, 768}, {104, 1152, 864}, {105, 1280, 1024}, {106, 1600, 1200},
};

const char* bufferingAbbreviation(uint32_t frameBuffers)
{
    switch (frameBuffers) {
    case 1: return "SB";
    case 2: return "DB";
    case 3: return "TB";
    default: return "";
    }
}

std::string cleanFileNamePart(std::string name)
{
    for (char& c : name)
        for (char bad : {'/', '\\', ':', '*', '?', '"', '<', '>', '|'})
            if (c == bad)
                c = ' ';
    return name;
}

std::string joined(std::string text, const std::string& part)
{
    return text + " " + part;
}
}

// A code outside these ranges leaves the settings as they are, Z-buffer codes included:
// zBitsOfBatchCode reads those. Code 402 gives two frame buffers, 503 CPU optimization 3.
void applyBatchCode(uint32_t code, Struct_Template& settings)
{
    for (const Resolution& r : kResolutions)
        if (r.code == code) {
            settings.width = r.width;
            settings.height = r.height;
            return;
        }
    if (code == 201 || code == 202)
        settings.colorBits = code == 201 ? 16 : 32;
    else if (code >= 401 && code <= 403)
        settings.frameBuffers = code - 400;
    else if (code >= 501 && code <= 504)
        settings.cpuOptimization = code - 500;
}

// Zero means the code asks for no particular depth.
unsigned zBitsOfBatchCode(uint32_t code)
{
    switch (code) {
    case 301: return 16;
    case 302: return 24;
    case 303: return 32;
    default: return 0;
    }
}

std::string batchSettingsText(const Struct_Template& s)
{
    char text[256];
    std::snprintf(text, sizeof text, "%ux%ux%u Z%u %s %s", s.width, s.height, s.colorBits, s.zBits,
                  bufferingAbbreviation(s.frameBuffers), lookupOptimizationName(s.cpuOptimization));
    return text;
}

std::string batchProjectName(const BatchNaming& naming, const std::string& acceleratorName,
                             const std::string& settingsText, bool failed)
{
    std::string name = naming.useCustomProjectName ? naming.customProjectName : acceleratorName;
    if (naming.appendSettings)
        name = joined(name, settingsText);
    if (failed)
        name = joined(name, "Error");
    return name;
}

std::string batchFileName(const BatchNaming& naming, const std::string& acceleratorName, unsigned runNumber,
                          const std::string& settingsText, bool failed)
{
    char number[16];
    std::snprintf(number, sizeof number, "%04u", runNumber);
    // Run 7 of accelerator "Card" gives "Card 0007"; numbers past 9999 simply get longer.
    std::string name = joined(naming.useCustomFileName ? naming.customFileName : acceleratorName, number);
    if (!naming.numberSequence)
        name = joined(name, settingsText);
    if (failed)
        name = joined(name, "Error");

    // An empty folder stays empty, so the file name is then relative.
    std::string folder = naming.saveFolder;
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\')
        folder += '/';
    // Only the name is cleaned, since the folder needs its separators and drive colon.
    return folder + cleanFileNamePart(name) + ".qzp";
}
