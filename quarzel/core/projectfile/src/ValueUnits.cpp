/*
 * Holds a factor and a unit text for each kind of value, and names for the optimization choices.
 * Memory units use binary factors, 1048576 and 1024, while the rates use decimal ones.
 */
#include "projectfile/ValueUnits.h"

const std::array<ValueUnit, 12> valueUnitTable = {{
    {1.0f, "Float"},
    {1.0f, "Unsigned"},
    {1000.0f, "KPolygons/s"},
    {1000000.0f, "MTexels/s"},
    {1.0f, "FPS"},
    {1.0f, "%"},
    {1.0f, "CPU Quarzels"},
    {1.0f, "Quarzels"},
    {1048576.0f, "MB"},
    {1024.0f, "KB"},
    {1.0f, "MHz"},
    {1.0f, "RasterQuarzels"},
}};

const char* lookupOptimizationName(uint32_t choice)
{
    switch (choice) {
    case 1: return "Reference";
    case 2: return "Intel(r) Pentium(r) III";
    case 3: return "Intel(r) processor";
    case 4: return "AMD 3DNow!(tm)";
    // Covers 0 and everything above 4.
    default: return "Unknown";
    }
}
