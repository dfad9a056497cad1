#pragma once
// The texts of the project window's summary, rebuilt from the document on every update.

#include <string>

class CQuarzelApp;
class CQuarzelDoc;

struct ViewSummary {
    std::string projectName;   // 1065
    std::string frameBuffer;   // 1022 "Triple Frame Buffer"
    std::string zBuffer;       // 1026 "16-bit"
    std::string platform;      // 1020; empty without a selected driver
    std::string mode;          // 1021 "800 * 600, 16 bit color"
    std::string optimization;  // 1028 "Intel(r) processor optimizations"
    std::string looping;       // 1023
    std::string titles;        // 1027
    std::string sounds;        // 1025
    std::string repeat;        // 1024
    std::string game1, game2, cpu, filtering;                      // 1057, 1058, 1061, 1062
    std::string polygons, fillRate, bumpMapping, textures, quality;  // 1055, 1056, 1066, 1060, 1063
};

ViewSummary summarizeProject(const CQuarzelDoc& document, const CQuarzelApp& app);
