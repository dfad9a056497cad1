// Feeds .kf scripts to the keyframe loader on the null rendering driver; a refusal is the
// expected outcome, anything else is a fault. The first byte chooses the input's kind:
// - odd: the rest is .kf text, loaded over fixed files (the box model's mesh, library,
//   keyframes and textures);
// - even: the rest builds the files and the script: a model (its .3ds and .qzs), VUE slots with
//   transform and morph lines, and an object block with [animation] indexes (the limits
//   included), smoothing on or off, and [materials] rules whose names carry wildcards.
// The working folder is the files' only while an input runs, so relative corpus folders keep
// working.
#include "BoxFiles.h"
#include "FuzzKeyframes.h"
#include "Writer3DS.h"
#include "WriterQZS.h"

#include <scene/keyframe/KF_ObjectAnimation.h>

#include <qe_drv_null/P_Null.h>
#include <yr_core/R_File.h>
#include <yr_core/R_Script.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace {

struct Files {
    std::string previous = File->getCurrentDirectory();
    TempFolder folder;
    P_Null driver{"NullDriver", "NullDriver", "N/A", P_Driver::NullDriver};

    Files()
    {
        writeBoxFiles(folder);
        driver.init();
        driver.setWindowMode(nullptr, 640, 480, nullptr);
        File->changeDirectory(previous.c_str());
    }
};

// In the files' folder for its lifetime.
struct InFiles {
    const std::string& previous;
    InFiles(const Files& files) : previous(files.previous) { File->changeDirectory(files.folder.path().c_str()); }
    ~InFiles() { File->changeDirectory(previous.c_str()); }
};

std::string pattern(FuzzBytes& bytes, const SceneModel& model)
{
    if (bytes.flag())
        return model.meshes[bytes.below(static_cast<uint32_t>(model.meshes.size()))].name;
    return bytes.text(bytes.flag() ? 40 : 6, "*?abAB1_");
}

// The object block "fuzz" over fuzz.3ds, fuzz.qzs and slot<n>.vue (written here).
std::string generatedScript(FuzzBytes& bytes, const Files& files)
{
    const SceneModel model = fuzzModel(bytes);
    files.folder.write("fuzz.3ds", write3DS(model));
    files.folder.write("fuzz.qzs", writeQZS(model));
    const auto truth = [&] { return std::string(bytes.flag() ? "TRUE" : "FALSE"); };
    std::string script = "[fuzz] {\n[geometry] {\n3ds = fuzz\nsmooth = " + truth();
    script += "\nflipfaces = " + truth() + "\n}\n";
    for (uint32_t slot = 0, slots = bytes.below(4); slot < slots; ++slot) {
        const std::string vue = "slot" + std::to_string(slot);
        files.folder.write(vue + ".vue", fuzzVUE(bytes, model));
        std::filesystem::remove(files.folder.path() + "/" + vue + ".vft");
        const long long index = bytes.pick<long long>({0, 1, 2, 3, 4095, 4096, 2147483646, 2147483647, -1, 100000000});
        script += "[animation] {\nindex = " + std::to_string(index) + "\nvue = " + vue + "\nlooping = ";
        script += truth() + "\n}\n";
    }
    if (bytes.flag()) {
        script += "[materials] {\n[source] {\nqzs = fuzz\ntextures = textures\\\n}\n";
        for (uint32_t rule = 0, rules = 1 + bytes.below(3); rule < rules; ++rule) {
            script += "[apply] {\nobject = " + pattern(bytes, model) + "\n";
            if (bytes.flag())
                script += "target = " + pattern(bytes, model) + "\n";
            if (bytes.flag())
                script += "material = " + bytes.pick<std::string>({"Paint", "Glass", "P*"}) + "\n";
            script += "}\n";
        }
        if (bytes.flag()) {
            script += "[animtexture] {\nindex = " + std::to_string(bytes.pick<long long>({0, 4095, 4096, 2147483647}));
            script += "\ntarget = paint.tga\nsource = glass%d.tga\nframes = " + std::to_string(bytes.below(3)) + "\n}\n";
        }
        script += "}\n";
    }
    return script + "}\n";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Files files;
    const InFiles inFiles(files);
    FuzzBytes bytes(data, size);
    try {
        const std::string text = bytes.byte() & 1 ? bytes.rest() : generatedScript(bytes, files);
        R_Script script(text.data(), text.size(), "fuzz.kf");
        if (script.count() == 0)
            return 0;
        const std::string block = script.getBlockName(0);
        KF::KF_ObjectAnimation object;
        object.loadFromScript(script, block.c_str());
        for (int slot = 0; slot < object.getAnimationCount() && slot < 8; ++slot)
            object.setFrame(slot, 1.5f);
    } catch (R_Exception*) {
    }
    return 0;
}
