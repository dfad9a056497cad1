/*
 * Holds one shared set of settings for the bump mapping test and fills it from a script. A single
 * table ties each key to its destination, default text and type, so an empty script parsed through
 * that table yields the defaults. Reading a file starts from those defaults, overlays the file's
 * first block, checks the tesselation and then replaces the shared set, which callers reach
 * through a reference.
 */
#include "quarzel_tests/BumpParameters.h"

#include "yr_core/R_Exception.h"
#include "yr_core/R_Script.h"

#include <cstring>

namespace {

// The row of null pointers ends the table, so new keys go above it. The third column is default
// text in the script's own syntax, and the type in the fourth must match the member behind the
// pointer.
void parseInto(const R_Script& script, const char* blockName, BumpParameters& p)
{
    const R_Script::Variables table[] = {
        {"SceneAmbient", &p.sceneAmbient, "(64.0,64.0,64.0)", R_Script::t_float3},
        {"PlateTesselationX", &p.plateTesselationX, "16", R_Script::t_unsigned},
        {"PlateTesselationY", &p.plateTesselationY, "16", R_Script::t_unsigned},
        {"PlateRotateX", &p.plateRotateX, "0.0", R_Script::t_float},
        {"PlateRotateY", &p.plateRotateY, "0.0", R_Script::t_float},
        {"PlateRotateZ", &p.plateRotateZ, "0.0", R_Script::t_float},
        {"LightFalloff", &p.lightFalloff, "4.0", R_Script::t_float},
        {"LightHotspot", &p.lightHotspot, "3.0", R_Script::t_float},
        {"LightBrightness", &p.lightBrightness, "1.0", R_Script::t_float},
        {"LightColor", &p.lightColor, "(64.0,64.0,64.0)", R_Script::t_float3},
        {"LightBitmapSize", &p.lightBitmapSize, "1.0", R_Script::t_float},
        {"LightRotation", &p.lightRotation, "0.0", R_Script::t_float},
        {"BumpFactor", &p.bumpFactor, "0.008", R_Script::t_float},
        {"BumpAmbient", &p.bumpAmbient, "0.001", R_Script::t_float},
        {"WaveSpeed", &p.waveSpeed, "0.0", R_Script::t_float},
        {"WaveSpeedX", &p.waveSpeedX, "1.0", R_Script::t_float},
        {"WaveSpeedY", &p.waveSpeedY, "1.0", R_Script::t_float},
        {"WaveAmplitude", &p.waveAmplitude, "1.0", R_Script::t_float},
        {nullptr, nullptr, nullptr, R_Script::t_string},
    };
    script.parse(table, blockName, 0, true);
}

BumpParameters parseDefaults()
{
    static const char kEmpty[] = "[defaults] { }";
    const R_Script script(kEmpty, std::strlen(kEmpty), "defaults");
    BumpParameters p;
    parseInto(script, "defaults", p);
    return p;
}

// A cell count of 0 divides the plate by zero; a huge one asks for more vertices than memory holds.
void checkTesselation(const char* fileName, const char* key, unsigned cells)
{
    if (cells < 1 || cells > kMaxPlateTesselation)
        R_raise("%s: %s = %u is outside 1..%u", fileName, key, cells, kMaxPlateTesselation);
}

}  // namespace

BumpParameters defaultBumpParameters()
{
    // Parsed at the first call and kept; callers get a copy they may change.
    static const BumpParameters defaults = parseDefaults();
    return defaults;
}

BumpParameters& bumpParameters()
{
    static BumpParameters parameters = defaultBumpParameters();
    return parameters;
}

void readBumpParameters(const char* fileName)
{
    const R_Script script(fileName);
    // Filled as a local copy: if a check below raises, the shared parameters keep their earlier
    // values.
    BumpParameters read = defaultBumpParameters();
    // A file with no block leaves the defaults.
    if (script.count() > 0)
        parseInto(script, script.getBlockName(0), read);
    checkTesselation(fileName, "PlateTesselationX", read.plateTesselationX);
    checkTesselation(fileName, "PlateTesselationY", read.plateTesselationY);
    bumpParameters() = read;
}
