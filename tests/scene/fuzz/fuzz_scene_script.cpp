// Feeds scene scripts to ScriptLoader's parse walk: items, records and script blocks are built
// and freed again; and name patterns to its wildcard matcher. A refusal is the expected
// outcome; anything else is a fault. The first byte chooses the input's kind:
// - odd: the rest is script text;
// - even: the rest builds a script: blocks of every kind nested and repeated under the same
//   names at any depth, keys with numbers, names and wildcard patterns, and pairs of a pattern
//   and a name for the matcher.
#include "FuzzBytes.h"

#include <scene/ScriptLoader.h>

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>

namespace {

const char* const kBlocks[] = {"animation", "animation_a", "animation_b", "properties", "sync", "light", "fog",
                               "lod", "sound", "fade", "transitionin", "transitionout", "flash", "particle",
                               "uvanimation", "hide", "other", "b"};
const char* const kKeys[] = {"ObjectDirectory", "StartCamera", "Frame", "Target", "TargetMesh", "Tag",
                             "AnimIndex", "EndFrame", "Looping", "Brightness", "Hotspot", "Falloff",
                             "FrameSourceObject", "UseOddEven", "Recycle", "MeshCount", "Effect"};

std::string value(FuzzBytes& bytes)
{
    switch (bytes.below(4)) {
    case 0: return std::to_string(static_cast<int32_t>(bytes.word()));
    case 1: return bytes.pick<std::string>({"TRUE", "FALSE", "-1", "-", "0.5", "4294967295"});
    case 2: return bytes.text(12, "*?abAB1_");
    default: return bytes.text(40, "a*");
    }
}

// Sibling names repeat (the walk reads the first of a name again) and nest deeply.
void blocks(FuzzBytes& bytes, int depth, std::string& script)
{
    for (uint32_t i = 0, n = bytes.below(4); i < n && !bytes.empty(); ++i) {
        const uint32_t kind = bytes.below(static_cast<uint32_t>(std::size(kBlocks)));
        script += std::string("[") + kBlocks[kind] + (bytes.flag() ? std::to_string(bytes.below(3)) : "") + "] {\n";
        for (uint32_t k = 0, keys = bytes.below(4); k < keys; ++k)
        {
            script += std::string(kKeys[bytes.below(static_cast<uint32_t>(std::size(kKeys)))]) + " = ";
            script += value(bytes) + "\n";
        }
        if (depth < 48)
            blocks(bytes, depth + 1, script);
        script += "}\n";
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzBytes bytes(data, size);
    std::string text;
    if (bytes.byte() & 1) {
        text = bytes.rest();
    } else {
        for (uint32_t pair = 0, pairs = bytes.below(4); pair < pairs; ++pair) {
            const std::string pattern = value(bytes), name = bytes.text(bytes.flag() ? 200 : 12, "abAB1_");
            ScriptLoader::wildcardMatch(pattern.c_str(), name.c_str());
        }
        blocks(bytes, 0, text);
    }
    try {
        ScriptLoader loader(text.data(), text.size(), "fuzz.txt");
        for (const auto& item : loader.getItems())
            ScriptLoader::findObject(item.get(), item->name.c_str());
    } catch (R_Exception*) {
    }
    return 0;
}
