// The text builders over a project: its settings, its machine and accelerators, and the whole
// plain-text description.
#include "tv_data/CProject.h"

#include "tv_data/CDatabase.h"

#include <algorithm>
#include <array>

namespace {
// The position is the bit number in the capability masks: bit 5, value 32, is "Bilinear
// Filtering". Reordering the entries would mislabel the features of existing files, so a new text
// belongs at the end.
const std::array<const char*, 22> kFeatureTexts = {
    "16-bit Rendering",
    "24-bit Rendering",
    "32-bit Rendering",
    "Point Sampling",
    "Point Sampling With Mip-Mapping",
    "Bilinear Filtering",
    "Bilinear Filtering With Mip-Mapping",
    "Trilinear Filtering",
    "Anisotropic Filtering",
    "Specular Gouraud Shading",
    "Vertex Fox",
    "Range-Based Fog",
    "Table Fog",
    "W-Fog",
    "Sub-Pixel Accuracy",
    "Edge Antialiasing",
    "Alpha Blending",
    "Addivitive Alpha Blending",
    "Multiplicative Alpha Blending",
    "Vertex Alpha Blending",
    "Vertex And Texture Alpha Blending",
    "S3 Texture Compression",
};

// The count comes from the record, so it is capped at the size of the arrays before they are
// indexed.
void addTextureFormats(const Struct_3DAcc& a, const std::string& prefix, TStrings& lines)
{
    const uint32_t count = std::min(a.textureFormatCount, Struct_3DAcc::kMaxTextureFormats);
    for (uint32_t i = 0; i < count; ++i) {
        // Formats without alpha leave the fourth digit out: "16-bit, 565 RGB" against "16-bit,
        // 4444 RGBA".
        if (a.textureFormatAlphaBits[i])
            lines.push_back(prefix + FormatText("%u-bit, %1u%1u%1u%1u RGBA", a.textureFormatBits[i],
                                                a.textureFormatRedBits[i], a.textureFormatGreenBits[i],
                                                a.textureFormatBlueBits[i], a.textureFormatAlphaBits[i]));
        else
            lines.push_back(prefix + FormatText("%u-bit, %1u%1u%1u RGB", a.textureFormatBits[i],
                                                a.textureFormatRedBits[i], a.textureFormatGreenBits[i],
                                                a.textureFormatBlueBits[i]));
    }
}

// Lets the methods below describe either a given accelerator or, for null, the project's own.
const Struct_3DAcc& used(const CProject& project, const Struct_3DAcc* accelerator)
{
    return accelerator ? *accelerator : project.AcceleratorRecord();
}
}

std::string CProject::RenderingPlatformText() const
{
    return File().templateFile.settings.platform ? "External" : "Internal";
}

std::string CProject::ResolutionText() const
{
    const Struct_Template& t = File().templateFile.settings;
    return std::to_string(t.width) + "*" + std::to_string(t.height);
}

// The short form of 16 bits is "16-bit", the long one "16-bit Color".
std::string CProject::ColorDepthText(bool shortForm) const
{
    return std::to_string(File().templateFile.settings.colorBits) + "-bit" + (shortForm ? "" : " Color");
}

std::string CProject::ZBufferText() const
{
    return std::to_string(File().templateFile.settings.zBits) + "-bit";
}

// Counts 1 to 3 pick a name. The range check must come first, because a count of 0 would wrap
// around in count - 1 and index far outside the table.
std::string CProject::FrameBufferText(bool shortForm) const
{
    static const char* const kNames[] = {"Single", "Double", "Triple"};
    const uint32_t count = File().templateFile.settings.frameBuffers;
    if (count < 1 || count > 3)
        return "<Unknown>";
    return std::string(kNames[count - 1]) + (shortForm ? "" : " buffering");
}

// The build is tested first: up to 100 the answer is "N/A" whatever the rate field holds. After
// that 0 means not measured, 1 to 299 is shown in Hz, and 300 or more reads "VSync Off".
std::string CProject::RefreshRateText() const
{
    if (build <= 100)
        return "N/A";
    const uint32_t rate = File().templateFile.settings.refreshRate;
    if (rate == 0)
        return "Not Measured";
    return rate < 300 ? std::to_string(rate) + " Hz" : "VSync Off";
}

// Unlike the accelerator's format lines, this text includes the alpha digit even when it is zero,
// so a 565 format reads "16-bit, 5650 RGBA". Zero texture bits means the format is unknown.
std::string CProject::TextureFormatText() const
{
    const Struct_Template& t = File().templateFile.settings;
    if (t.textureBits == 0)
        return "Unknown";
    return FormatText("%u-bit, %1u%1u%1u%1u RGBA", t.textureBits, t.textureRedBits, t.textureGreenBits,
                      t.textureBlueBits, t.textureAlphaBits);
}

// Zero stands for no choice and is answered here without asking lookupOptimizationName.
std::string CProject::CpuOptimizationText() const
{
    const uint32_t choice = File().templateFile.settings.cpuOptimization;
    return choice ? lookupOptimizationName(choice) : "N/A";
}

std::string CProject::LoopingText() const
{
    return File().templateFile.settings.demoLooping ? "Enabled" : "Disabled";
}

std::string CProject::TitleScreenText() const
{
    return File().templateFile.settings.titleScreensOff ? "Hidden" : "Shown";
}

// Only 1 has its own word; 3 gives "3 times" and 0 gives "0 times".
std::string CProject::RunTestsText() const
{
    const uint32_t count = File().templateFile.settings.repeatCount;
    return count == 1 ? "Once" : std::to_string(count) + " times";
}

// One OLE date holds both parts: the days in its whole part and the time of day in its fraction.
std::string CProject::DateTimeText() const
{
    const double date = File().project.runDate;
    return OleDateText(date) + " " + OleTimeText(date);
}

// A build of 0 gives an empty string instead of "Version: 0".
std::string CProject::VersionText() const
{
    return build ? "Version: " + std::to_string(build) : std::string();
}

// Each 32-bit half holds two 16-bit numbers, the upper one first. High 0x00040007 and low
// 0x000002BC give "4.07.00.0700".
std::string CProject::DirectXVersionText() const
{
    const Struct_SystemInfo& s = File().systemInfo;
    return FormatText("%u.%02u.%02u.%04u", s.directDrawVersionHigh >> 16, s.directDrawVersionHigh & 0xFFFF,
                      s.directDrawVersionLow >> 16, s.directDrawVersionLow & 0xFFFF);
}

std::string CProject::TotalMemoryText() const
{
    return FormatWithUnit(File().systemInfo.totalMemory);
}

std::string CProject::FreeMemoryText() const
{
    return FormatWithUnit(File().systemInfo.freeMemory);
}

// A clock of 0 means the speed was not found out, so it is not shown as "0 MHz".
std::string CProject::ProcessorSpeedText() const
{
    const uint32_t clock = File().systemInfo.processorClock.value;
    return clock ? std::to_string(clock) + " MHz" : "Undetected";
}

// Bits 0 to 3 select the names, so a mask of 9 gives " MMX SSE". Each name brings its own leading
// space, and so does the whole text unless it is empty. All four together take 19 characters, well
// under the cut at 100.
std::string CProject::ProcessorCapsText() const
{
    static const char* const kCaps[] = {" MMX", " MMX2", " 3DNOW", " SSE"};
    const uint32_t features = File().systemInfo.processorFeatures;
    std::string text;
    for (int bit = 0; bit < 4; ++bit) {
        if (features & (1u << bit))
            text += kCaps[bit];
    }
    return text.substr(0, 100);
}

// A size of 0 is shown as "None"; L2CacheText follows the same rule.
std::string CProject::L1CacheText() const
{
    const V_KByte& cache = File().systemInfo.l1Cache;
    return cache.value ? FormatWithUnit(cache) : "None";
}

std::string CProject::L2CacheText() const
{
    const V_KByte& cache = File().systemInfo.l2Cache;
    return cache.value ? FormatWithUnit(cache) : "None";
}

// Appends one line for each set bit, lowest first, and keeps what lines already holds. A mask of 5
// adds "16-bit Rendering" and "32-bit Rendering"; bits beyond the table are ignored.
void AddFeatureLines(TStrings& lines, uint32_t bits, const std::string& prefix)
{
    for (size_t bit = 0; bit < kFeatureTexts.size(); ++bit) {
        if (bits & (1u << bit))
            lines.push_back(prefix + kFeatureTexts[bit]);
    }
}

void CProject::AddSupportedFeatureLines(TStrings& lines, const Struct_3DAcc* accelerator) const
{
    AddFeatureLines(lines, used(*this, accelerator).capabilities, "");
}

// Replaces the content of lines, unlike AddSupportedFeatureLines, which appends. It returns the
// index of the last line, not a count: 2 for three missing features and -1 for none.
int CProject::MissingFeatureLines(TStrings& lines, const Struct_3DAcc* accelerator) const
{
    lines.clear();
    AddFeatureLines(lines, used(*this, accelerator).missingCapabilities, "");
    // Puts a comma after every line but the last. Writing i + 1 < size keeps an empty list out of
    // the loop, where size - 1 would wrap around.
    for (size_t i = 0; i + 1 < lines.size(); ++i)
        lines[i] += ",";
    return static_cast<int>(lines.size()) - 1;
}

void CProject::AddTextureFormatLines(const std::string& prefix, TStrings& lines,
                                     const Struct_3DAcc* accelerator) const
{
    addTextureFormats(used(*this, accelerator), prefix, lines);
}

// The prefix applies only to the lines up to the bus. The headings and lists below have fixed
// tabs, which line up with the prefix of one tab that Describe passes.
void DescribeAccelerator(const Struct_3DAcc& a, TStrings& lines, const std::string& prefix)
{
    lines.push_back(prefix + "Name: " + a.acceleratorName);
    lines.push_back(prefix + "Driver Name: " + a.driverName);
    lines.push_back(prefix + "Driver Version: " + a.driverVersion);
    lines.push_back(prefix + "Total Video Memory On Card: " + FormatWithUnit(a.videoMemory));
    lines.push_back(prefix + "Total Texture Memory: " + FormatWithUnit(a.textureMemory));
    lines.push_back(prefix + (a.agpBus ? "Bus: AGP" : "Bus: PCI"));
    lines.emplace_back();
    lines.push_back("\tSupported Features:");
    AddFeatureLines(lines, a.capabilities, "\t\t");
    lines.emplace_back();
    lines.push_back("\tSupported 3D Display Modes:");
    // Capped like the texture formats, since the mode count is read from the record too.
    const uint32_t modes = std::min(a.modeCount, Struct_3DAcc::kMaxModes);
    for (uint32_t i = 0; i < modes; ++i)
        lines.push_back(FormatText("\t\t%u*%u, %ubit color", a.modeWidths[i], a.modeHeights[i], a.modeBits[i]));
    lines.emplace_back();
    lines.push_back("\tSupported Texture Formats:");
    addTextureFormats(a, "\t\t", lines);
}

// Appends the whole description to lines without clearing them. The order of the calls is the
// layout of the text: a heading without a tab opens each section, its entries are indented by one
// tab, and an empty line separates it from the next.
void CProject::Describe(TStrings& lines) const
{
    const File_Project& f = File();
    const Struct_SystemInfo& s = f.systemInfo;
    const Struct_3DAcc& accelerator = AcceleratorRecord();
    lines.push_back("Quarzel Project:");
    lines.push_back("\tQuarzel Build Version: " + std::to_string(f.project.buildNumber));
    lines.push_back("\tDate: " + OleDateText(f.project.runDate));
    lines.push_back("\tTime: " + OleTimeText(f.project.runDate));
    // A project in a database has no line for its file name.
    if (!database)
        lines.push_back("\tFile Name: " + path);
    lines.push_back("\tProject Name:" + GetName());
    lines.push_back("\tComments: " + GetComments());
    lines.emplace_back();
    lines.push_back("Project Settings (Template):");
    lines.push_back("\tRendering Platform: " + RenderingPlatformText() + " (" + accelerator.acceleratorName + ")");
    lines.push_back("\tResolution: " + ResolutionText());
    lines.push_back("\tColor Depth: " + ColorDepthText(false));
    lines.push_back("\tCPU Optimization: " + CpuOptimizationText());
    lines.push_back("\tZ-Buffer: " + ZBufferText());
    lines.push_back("\tFrame Buffer: " + FrameBufferText(false));
    lines.push_back("\tRefresh Rate: " + RefreshRateText());
    lines.push_back("\tLooping: " + LoopingText());
    lines.push_back("\tTexture Format: " + TextureFormatText());
    lines.push_back("\tRun Tests: " + RunTestsText());
    lines.push_back("\tTitle Screen: " + TitleScreenText());
    lines.emplace_back();
    lines.push_back("Test Results:");
    // Goes through the project's values in their own order and leaves out those whose item is not
    // marked as listed.
    for (int i = 0; i < Values().Count(); ++i) {
        const TTestValue& value = Values()[i];
        if (value.item->listed)
            lines.push_back("\t" + TestTitle(*value.item, 0) + ": " + ValueEntryText(value));
    }
    lines.emplace_back();
    // A list of its own is needed because MissingFeatureLines clears the one it is given, which
    // would wipe the description built so far.
    TStrings missing;
    // -1 means nothing is missing, and then the heading is left out as well. 0 already stands for
    // one missing feature, so the test has to be >= 0.
    if (MissingFeatureLines(missing) >= 0) {
        lines.push_back("\tMissing Features:");
        for (const std::string& line : missing)
            lines.push_back("\t\t" + line);
        lines.emplace_back();
    }
    lines.push_back("System:");
    lines.push_back("\tWindows Version: " + s.windowsVersion);
    lines.push_back("\tDirectX Version: " + DirectXVersionText());
    lines.push_back("\tBios Version: " + s.biosVersion);
    lines.push_back("\tBios Date: " + s.biosDate);
    lines.push_back("\tTotal Physical Memory: " + TotalMemoryText());
    lines.push_back("\tFree Physical Memory: " + FreeMemoryText());
    lines.emplace_back();
    lines.push_back("Processor:");
    lines.push_back("\tProcessor Type: " + s.processorModel);
    lines.push_back("\tProcessor Speed: " + ProcessorSpeedText());
    lines.push_back("\tProcessor Caps: " + ProcessorCapsText());
    lines.push_back("\tL1 Cache Size: " + L1CacheText());
    lines.push_back("\tL2 Cache Size: " + L2CacheText());
    lines.emplace_back();
    lines.push_back("Desktop:");
    lines.push_back("\t2D Display Adapter Name: " + s.displayAdapterName);
    lines.push_back("\t2D Display Adapter Driver Date: " + s.displayDriverDate);
    lines.push_back("\tMonitor Name: " + s.monitorName);
    lines.push_back("\tMonitor Driver Date: " + s.monitorDriverDate);
    lines.push_back("\tDesktop Resolution: " + std::to_string(s.desktopWidth) + "*" + std::to_string(s.desktopHeight));
    lines.push_back("\tDesktop Color Depth: " + std::to_string(s.desktopBits) + "-Bit Color");
    lines.emplace_back();
    lines.push_back("3D Accelerator:");
    DescribeAccelerator(accelerator, lines, "\t");
}

// Gives the text for one row of a comparison in the column of one project. Settings come from the
// same methods that Describe uses, so both show the same wording.
std::string ComparisonCellText(const TTestEntry& entry, const CProject& project)
{
    switch (entry.kind) {
    case srResult: {
        // Results are matched by test id, not by position. A project without that test gets an
        // empty cell, and the listed flag is not consulted here.
        for (int i = 0; i < project.Values().Count(); ++i) {
            if (project.Values()[i].item->id == entry.record.id)
                return ValueEntryText(project.Values()[i]);
        }
        return {};
    }
    case srResolution: return project.ResolutionText();
    case srColorDepth: return project.ColorDepthText(false);
    case srCpuOptimization: return project.CpuOptimizationText();
    // Shows the accelerator's name, not the "Internal" or "External" of RenderingPlatformText.
    case srRenderingPlatform: return project.AcceleratorRecord().acceleratorName;
    case srRefreshRate: return project.RefreshRateText();
    case srFrameBuffer: return project.FrameBufferText(false);
    // Any other kind of entry leaves the cell empty.
    default: return {};
    }
}
