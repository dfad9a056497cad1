// Feeds arbitrary scene-script text to ScriptLoader's parse walk: items, records and script
// blocks are built from it and freed again. A refusal is the expected outcome; anything else is
// a fault.
#include <scene/ScriptLoader.h>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try {
        ScriptLoader loader(reinterpret_cast<const char*>(data), size, "fuzz.txt");
        for (const auto& item : loader.getItems())
            ScriptLoader::findObject(item.get(), item->name.c_str());
    } catch (R_Exception*) {
    }
    return 0;
}
