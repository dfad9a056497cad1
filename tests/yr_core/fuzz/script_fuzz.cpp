// Fuzz entry for the script reader: any bytes as a script, walked, checked and parsed the way
// the scene and object loaders do it. The key table uses one-letter keys (s, i, u, h, f, v) so
// that the seeds reach every value type.
#include "yr_core/M_Vector.h"
#include "yr_core/R_Exception.h"
#include "yr_core/R_Script.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

namespace {
void walk(R_Script& script, unsigned depth)
{
    char text[16];
    int i;
    unsigned u, h;
    float f;
    M_Vector3Template<float> v;
    const R_Script::Variables table[] = {{"s", text, "", R_Script::t_string, sizeof text},
                                         {"i", &i, "0", R_Script::t_int},
                                         {"u", &u, "-1", R_Script::t_unsigned},
                                         {"h", &h, "0", R_Script::t_hex},
                                         {"f", &f, "1.0", R_Script::t_float},
                                         {"v", &v, nullptr, R_Script::t_float3},
                                         {}};
    const R_Script::BlockCount rules[] = {{"a", 0, 1}, {"b", 1, -1}, {}};
    try {
        script.blockCheck(rules, depth % 2 == 0);
    } catch (R_Exception*) {
    }
    // Every block once, by its name and its index among the blocks of that name, as loaders walk.
    std::map<std::string, unsigned> seen;
    for (unsigned n = 0; n < script.count(); ++n) {
        const char* name = script.getBlockName(n);
        std::string lower = name;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        const unsigned index = seen[lower]++;
        script.isParent(name, script.count(name));
        for (const bool useDefaults : {true, false}) {
            try {
                script.parse(table, name, index, useDefaults);
            } catch (R_Exception*) {
            }
        }
        script.lock(name, index);
        script.staticNesting();
        walk(script, depth + 1);
        script.unlock();
    }
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try {
        R_Script script(reinterpret_cast<const char*>(data), size, "fuzz.txt");
        walk(script, 0);
    } catch (R_Exception*) {
    }
    return 0;
}
