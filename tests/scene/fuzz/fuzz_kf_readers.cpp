// Feeds arbitrary bytes to one keyframe-file reader (FUZZ_READER); a refusal is the expected
// outcome, anything else (a crash, a read past the buffer, a leak, a hang) is a fault. The VFT
// reader runs against a fixed scene, with the reading options taken from the first byte (the
// VUE reader has a target of its own, fuzz_kf_vue.cpp).
#include "SceneFixtures.h"
#include "Writer3DS.h"

#include <scene/keyframe/Scene3DS.h>
#include <scene/keyframe/SkinData.h>
#include <scene/keyframe/VUEData.h>

#include <cstddef>
#include <cstdint>

#define READER_VFT 3
#define READER_SKD 5

namespace {

[[maybe_unused]] const KF::st3DSScene& fixedScene()
{
    static const std::unique_ptr<KF::st3DSScene> scene = [] {
        const std::vector<uint8_t> bytes = write3DS(boxModel(), {{"Omni01", {0, 0, 0}, 1, 1, 1}});
        return KF::parse3DS(bytes.data(), bytes.size(), "box.3ds");
    }();
    return *scene;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try {
#if FUZZ_READER == READER_SKD
        KF::parseSkinData(data, size, "fuzz.skd");
#else
        if (size == 0)
            return 0;
        const int options = data[0];
        const auto* text = reinterpret_cast<const char*>(data + 1);
        KF::decodeVFT(fixedScene(), text, size - 1, "fuzz.vft", options & 1, options & 2);
#endif
    } catch (R_Exception*) {
    }
    return 0;
}
