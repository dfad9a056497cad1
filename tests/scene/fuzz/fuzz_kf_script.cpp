// Feeds arbitrary .kf text to the keyframe loader: the first block of the script is loaded as an
// object over fixed files (the box model's mesh, library, keyframes and textures) on the null
// rendering driver. A refusal is the expected outcome; anything else is a fault. The working
// folder is the files' only while an input runs, so relative corpus folders keep working.
#include "BoxFiles.h"

#include <scene/keyframe/KF_ObjectAnimation.h>

#include <qe_drv_null/P_Null.h>
#include <yr_core/R_File.h>
#include <yr_core/R_Script.h>

#include <cstddef>
#include <cstdint>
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Files files;
    const InFiles inFiles(files);
    try {
        R_Script script(reinterpret_cast<const char*>(data), size, "fuzz.kf");
        if (script.count() == 0)
            return 0;
        const std::string block = script.getBlockName(0);
        KF::KF_ObjectAnimation object;
        object.loadFromScript(script, block.c_str());
        object.setFrame(0, 1.5f);
    } catch (R_Exception*) {
    }
    return 0;
}
