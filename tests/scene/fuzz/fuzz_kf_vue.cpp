// Feeds VUE keyframe text to the VUE reader and what it accepts to the mesh set; a refusal is the
// expected outcome, anything else (a crash, a read past the buffer, a leak, a hang) is a fault.
// The first byte chooses the input's kind:
// - odd: the next byte gives the reading options and the rest is VUE text over a fixed scene;
// - even: the rest builds a model and two slots of VUE text over its meshes (transform and
//   morph lines, morph targets of any mesh); the first slot builds the mesh set (smoothing on
//   or off), the second is checked against it as the object loader does, and every frame of
//   both is set.
#include "FuzzKeyframes.h"
#include "FuzzNullDriver.h"
#include "SceneFixtures.h"
#include "Writer3DS.h"

#include <scene/keyframe/MeshSet.h>
#include <scene/keyframe/Scene3DS.h>
#include <scene/keyframe/VUEData.h>

#include <cstddef>
#include <cstdint>

namespace {

const KF::st3DSScene& fixedScene()
{
    static const std::unique_ptr<KF::st3DSScene> scene = [] {
        const std::vector<uint8_t> bytes = write3DS(boxModel(), {{"Omni01", {0, 0, 0}, 1, 1, 1}});
        return KF::parse3DS(bytes.data(), bytes.size(), "box.3ds");
    }();
    return *scene;
}

void runSlots(FuzzBytes& bytes)
{
    const SceneModel model = fuzzModel(bytes);
    const std::vector<uint8_t> file = write3DS(model);
    auto scene = KF::parse3DS(file.data(), file.size(), "fuzz.3ds");
    KF::convert3DSAxes(*scene);
    const int smooth = bytes.flag();
    std::unique_ptr<KF::stVUEData> slots[2];
    for (auto& slot : slots) {
        const std::string text = fuzzVUE(bytes, model);
        slot = KF::parseVUE(*scene, text.data(), text.size(), "fuzz.vue", 0, 1, 1);
        KF::convertKeyframeAxes(*slot);
    }
    if (slots[1]->transformCount() != slots[0]->transformCount() || slots[1]->morphCount() != slots[0]->morphCount())
        return;
    auto set = KF::buildMeshSet(*scene, *slots[0], smooth, "fuzz.3ds");
    KF::checkMorphTargets(*set, *slots[1], "fuzz.3ds");
    for (const auto& slot : slots) {
        set->keyframes = slot.get();
        for (int frame = 0; frame < slot->frameCount; ++frame)
            KF::setMeshSetFrame(*set, frame, 1.0f, 0);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    startFuzzNullDriver();
    FuzzBytes bytes(data, size);
    try {
        if (bytes.byte() & 1) {
            const int options = bytes.byte();
            const std::string text = bytes.rest();
            KF::parseVUE(fixedScene(), text.data(), text.size(), "fuzz.vue", options & 1, options & 2, options & 4);
        } else {
            runSlots(bytes);
        }
    } catch (R_Exception*) {
    }
    return 0;
}
