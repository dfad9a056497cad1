// Runs one item of a scene script frame by frame at a fixed frame time and reports it: per
// frame a JSON line (camera frame, current camera, shown meshes, LOD levels, block states,
// statistics), and pictures at chosen scene times (PPM). The data set is written into a work
// folder first, so the probe needs no archive.
//
//   scene_probe --script data/gamescene1/GameScene1.txt [--item 0] [--driver null|d3d]
//               [--dt 0.0285714] [--frames N] [--shots 0.5,6.0] [--ends-at 24.0] [--out folder]
//               [--work folder] [--in-view 15000,25000]
//
// The scene folder (the script's folder) becomes the current folder before the script is
// opened, as the game tests do. Without --frames the item runs until update reports its end
// (at most ten minutes of scene time). Exit status 0 when the item ended (within a frame of
// --ends-at, when given) and some frame drew polygons (each frame before the end with polygons
// in the view volume within --in-view, when given), 1 when not, 2 on an error.
#include "RenderDevice.h"
#include "LevelContent.h"
#include "ParticleContent.h"
#include "SceneContent.h"

#include <scene/LensEffects.h>
#include <scene/ScriptBlocks.h>
#include <scene/ScriptLoader.h>
#include <scene/keyframe/KF_VirtualObject.h>

#include <dx6/Types.h>
#include <px_core/G_Image.h>
#include <qe_core/P_Camera.h>
#include <qe_core/P_Device.h>
#include <qe_core/P_DriverCaps.h>
#include <qe_core/P_Mesh.h>
#include <qe_core/P_Statistics.h>
#include <yr_core/R_Exception.h>
#include <yr_core/R_File.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Negative values mean "not given": frames then runs to the item's end, endsAt accepts any end
// time and inViewMin switches the view check off. An empty work folder selects one under the
// system's temporary folder.
struct Options {
    std::string script = "data/gamescene1/GameScene1.txt";
    unsigned item = 0;
    std::string driver = "null";
    float dt = 1.0f / 35.0f;
    long frames = -1;
    float endsAt = -1.0f;
    std::vector<float> shots;
    std::string out = "scene_probe_out";
    std::string work;
    long inViewMin = -1, inViewMax = -1;
};

// Reads the arguments as pairs of key and value; an unknown key makes it return false, and main
// then prints the usage.
bool parseOptions(int argc, char** argv, Options& o)
{
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i], value = argv[i + 1];
        if (key == "--script")
            o.script = value;
        else if (key == "--item")
            o.item = static_cast<unsigned>(std::stoul(value));
        else if (key == "--driver")
            o.driver = value;
        else if (key == "--dt")
            o.dt = std::stof(value);
        else if (key == "--frames")
            o.frames = std::stol(value);
        else if (key == "--ends-at")
            o.endsAt = std::stof(value);
        else if (key == "--out")
            o.out = value;
        else if (key == "--work")
            o.work = value;
        else if (key == "--in-view") {
            // Both bounds are required: "15000,25000" splits at position 5 into 15000 and 25000.
            const size_t comma = value.find(',');
            if (comma == std::string::npos)
                return false;
            o.inViewMin = std::stol(value.substr(0, comma));
            o.inViewMax = std::stol(value.substr(comma + 1));
        } else if (key == "--shots")
            for (size_t p = 0; p < value.size();) {
                // For the last number no comma is found and next is npos; the huge length is cut
                // by substr to the rest of the text. "0.5,6.0" gives 0.5 with p moving to 4, then
                // 6.0 with p at the end.
                size_t next = value.find(',', p);
                o.shots.push_back(std::stof(value.substr(p, next - p)));
                p = next == std::string::npos ? value.size() : next + 1;
            }
        else
            return false;
    }
    // The program name plus whole pairs is an odd count. A key without its value escapes the loop
    // above and is caught here.
    return (argc % 2) == 1 && (o.driver == "null" || o.driver == "d3d") && o.dt > 0;
}

// Puts a backslash before quotes and backslashes, so a name such as a"b cannot end the JSON string
// early.
std::string quoted(const std::string& text)
{
    std::string out = "\"";
    for (char c : text)
        out += c == '"' || c == '\\' ? std::string("\\") + c : std::string(1, c);
    return out + "\"";
}

// One JSON line of the item's state after a frame.
std::string frameState(ScriptLoader::demoItem& item, long frame, float time, int ended)
{
    char head[160];
    std::snprintf(head, sizeof head, "{\"frame\":%ld,\"time\":%.4f,\"ended\":%d,\"cameraFrame\":%.3f,", frame,
                  static_cast<double>(time), ended, static_cast<double>(item.currentCamera->animFrame));
    std::string s = head;
    s += "\"camera\":" + quoted(item.currentCamera->object->getName());
    s += ",\"shown\":{";
    bool first = true;
    for (auto& record : item.objects) {
        KF::KF_VirtualObject& object = *record->object;
        int shown = 0, meshes = 0;
        // The object itself remembers how far the walk has come, so nothing inside the loop may
        // start another walk over its meshes. Every mesh is counted, but only a P_Mesh with the
        // shown flag adds to shown, giving for example "2/5".
        for (P_VirtualObject* mesh = object.getFirstMesh(); mesh; mesh = object.getNextMesh(), ++meshes)
            if (auto* m = dynamic_cast<P_Mesh*>(mesh); m && (m->getScriptFlags() & SCRIPT_SHOWN))
                ++shown;
        // Left out before the comma is chosen, so that a skipped object leaves no stray separator.
        if (meshes == 0)
            continue;
        s += (first ? "" : ",") + quoted(object.getName()) + ":" + std::to_string(shown) + "/" + std::to_string(meshes);
        first = false;
    }
    s += "},\"lod\":[";
    first = true;
    // The levels of all sets go into one flat list, so a value is identified by its position in
    // it.
    for (auto& lod : item.lods)
        for (auto& set : lod.meshSets) {
            s += (first ? "" : ",") + std::to_string(set.current);
            first = false;
        }
    s += "],\"fades\":[";
    first = true;
    for (auto& fade : item.fades) {
        // std::string is needed because two character pointers cannot be added. A finished fade
        // reports "done" even if its active flag is still set.
        s += std::string(first ? "" : ",") + (fade.done ? "\"done\"" : fade.active ? "\"active\"" : "\"waiting\"");
        first = false;
    }
    s += "],\"flashes\":[";
    first = true;
    // Without flashes the list is still written, empty, so each line has the same keys.
    if (item.flash)
        for (auto& flash : item.flash->entries()) {
            s += std::string(first ? "" : ",") + (flash.done ? "\"done\"" : flash.active ? "\"active\"" : "\"waiting\"");
            first = false;
        }
    s += "],\"syncsFired\":[";
    first = true;
    for (auto& sync : item.syncs) {
        s += (first ? "" : ",") + std::to_string(sync.fired);
        first = false;
    }
    s += "],\"lensSprites\":[";
    first = true;
    for (auto& light : item.lights) {
        int drawn = 0;
        // A light without reflections reports 0 and is not skipped, which keeps list positions in
        // step with the lights.
        if (light.reflection)
            for (int i = 0; i < LensReflection::REFLECTIONS; ++i)
                drawn += light.reflection->reflection(i).isDrawn() ? 1 : 0;
        s += (first ? "" : ",") + std::to_string(drawn);
        first = false;
    }
    // These counters are global and cover the time since the last reset, so the line has to be
    // built after update and before the next frame's reset.
    char stats[160];
    std::snprintf(stats, sizeof stats, "],\"objectsInView\":%d,\"polygonsRendered\":%d,\"polygonsInView\":%d}",
                  P_Statistics::m_objectsInViewVolume, P_Statistics::m_polygonsRendered,
                  P_Statistics::m_polygonsInViewVolume);
    return s + stats;
}

// Writes the data set, opens a device and driver, plays the item and tears everything down in
// reverse. Returns the exit status; failures while setting up the device or driver return 2.
int run(const Options& o)
{
    const std::string work = o.work.empty() ? fs::temp_directory_path().string() + "/scene_probe_work" : o.work;
    std::vector<SceneFile> files = sceneContent();
    // The sets are written in this order, so where two contain the same name the later one
    // overwrites the earlier.
    for (std::vector<SceneFile> more : {particleContent(), levelContent()})
        files.insert(files.end(), more.begin(), more.end());
    for (const SceneFile& file : files) {
        const fs::path path = fs::path(work) / file.name;
        fs::create_directories(path.parent_path());
        // The temporary stream closes at the end of the statement, so each file is complete on
        // disk before the loader looks for it.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.bytes.data()),
                                                    static_cast<std::streamsize>(file.bytes.size()));
    }
    // Made absolute before the current folder changes below; a relative --out would otherwise end
    // up inside the work folder.
    const fs::path out = fs::absolute(o.out);
    fs::create_directories(out);

    P_Device* device = nullptr;
    if (!openRenderDevice(QZ_DIST_DIR, device)) {
        std::fprintf(stderr, "scene_probe: the math plug-in cannot be loaded\n");
        return 2;
    }
    const P_Driver::DriverID wanted = o.driver == "d3d" ? P_Driver::Direct3DSoftware : P_Driver::NullDriver;
    P_Driver* driver = nullptr;
    // Walks the whole list, so if several drivers have the wanted ID the last one is used.
    for (P_Driver* d = device->getFirstDriver(); d; d = device->getNextDriver(d))
        if (d->getID() == wanted)
            driver = d;
    if (!driver) {
        std::fprintf(stderr, "scene_probe: no %s driver\n", o.driver.c_str());
        closeRenderDevice(device);
        return 2;
    }
    driver->init();
    // The device's first depth format: the scenes need a depth buffer.
    P_ZBufferFormat* depth = nullptr;
    // If the driver reports no capabilities or no depth formats, depth stays null and is passed on
    // as such.
    if (P_DriverCaps* caps = driver->getCaps(); caps && caps->getZBufferFormats().first())
        depth = caps->getZBufferFormats().first()[0];
    driver->setFullscreenMode(nullptr, 640, 480, 32, 2, 0, depth, 0);
    if (device->initMatchingCPUDriver() != 1) {
        std::fprintf(stderr, "scene_probe: no geometry driver\n");
        closeRenderDevice(device);
        return 2;
    }

    // Starts as failure: without --frames, an end reported by update can turn it to 0, while
    // running into the frame limit leaves it at 1.
    int status = 1;
    {
        const fs::path script(o.script);
        // The script path is taken relative to the work folder, and the loader then gets just the
        // file name, so the script's own relative paths start from its folder.
        File->changeDirectory((fs::path(work) / script.parent_path()).string().c_str());
        ScriptLoader loader(script.filename().string().c_str());
        if (o.item >= loader.getItems().size())
            R_raise("the script has %zu items", loader.getItems().size());
        ScriptLoader::demoItem* item = loader.getItems()[o.item].get();
        Glare overlay;
        // The loader writes its counts through the pointers set below, so these variables are up
        // to date after each update.
        int32_t objects = 0, polygons = 0, inView = 0;
        bool drewPolygons = false;
        loader.transitionOverlay = &overlay;
        loader.statisticsDevice = device;
        loader.objectsInViewVolumeOut = &objects;
        loader.polygonsRenderedOut = &polygons;
        loader.polygonsInViewVolumeOut = &inView;
        loader.textureColorMode = 2;
        // Loading comes first, then the textures go to the driver, then the item becomes active;
        // unloadScene after the loop is the counterpart.
        loader.loadScene(item);
        loader.uploadTextures(item);
        loader.activate(item);

        std::ofstream json(out / "frames.jsonl");
        std::vector<bool> saved(o.shots.size(), false);
        // At the default step the ten minutes come to about 21000 frames.
        const long limit = o.frames >= 0 ? o.frames : static_cast<long>(600.0f / o.dt);
        for (long frame = 0; frame < limit; ++frame) {
            // Clears the counters so that the JSON line describes this frame alone.
            P_Statistics::reset();
            const int ended = loader.update(item, o.dt, 0);
            // The update has already moved the item on by one step, hence frame + 1. Multiplying
            // avoids the rounding error that adding up dt would collect.
            const float time = static_cast<float>(frame + 1) * o.dt;
            json << frameState(*item, frame, time, ended) << "\n";
            // Takes each picture once, at the frame nearest to its time: with a step of 0.3 a shot
            // at 1.0 is taken at 0.9, because 0.9 + 0.15 reaches it. One frame may serve several
            // shots.
            for (size_t s = 0; s < o.shots.size(); ++s)
                if (!saved[s] && time + o.dt * 0.5f >= o.shots[s]) {
                    saved[s] = true;
                    driver->swapScreen();
                    G_Image shot(640, 480);
                    RECT all{0, 0, 640, 480};
                    driver->getScreenShot(&shot, all);
                    char name[64];
                    // Zero padding to six places turns 0.5 into shot_000.50, so sorting by name
                    // follows scene time.
                    std::snprintf(name, sizeof name, "shot_%06.2f", static_cast<double>(o.shots[s]));
                    savePicture(shot, out.string(), name);
                }
            drewPolygons = drewPolygons || polygons > 0;
            // The bounds themselves are allowed. The frame that reports the end is exempt, and the
            // first frame outside stops the run.
            if (!ended && o.inViewMin >= 0 && (inView < o.inViewMin || inView > o.inViewMax)) {
                std::fprintf(stderr, "scene_probe: %d polygons in view at %.4f s, not within %ld to %ld\n", inView,
                             static_cast<double>(time), o.inViewMin, o.inViewMax);
                status = 1;
                break;
            }
            if (ended && o.frames < 0) {
                // The end may miss the wanted time by one step: for 24.0 at the default step 23.98
                // passes and 23.95 does not.
                status = o.endsAt < 0 || std::fabs(time - o.endsAt) <= o.dt ? 0 : 1;
                if (status)
                    std::fprintf(stderr, "scene_probe: the item ended at %.4f s, not at %.4f s\n",
                                 static_cast<double>(time), static_cast<double>(o.endsAt));
                break;
            }
        }
        // Overrides a status of 0, since an item that ends on time without drawing anything must
        // still count as failed.
        if (!drewPolygons) {
            std::fprintf(stderr, "scene_probe: no frame drew a polygon\n");
            status = 1;
        }
        // Both breaks above lead here, so the item is unloaded while its loader still exists.
        loader.unloadScene(item);
    }
    // The loader has been destroyed by the closing brace above. The materials' device data goes
    // next, while driver and device are still there, and then the driver and device themselves.
    P_Material::releaseDeviceMaterialInfos();
    driver->restoreDisplayMode();
    driver->deinit();
    closeRenderDevice(device);
    return status;
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parseOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: scene_probe --script <file> [--item n] [--driver null|d3d] [--dt s] "
                             "[--frames n] [--shots t1,t2] [--ends-at s] [--out folder] [--work folder]\n");
        return 2;
    }
    try {
        // Errors raised in the reader and loader code arrive as pointers to R_Exception and become
        // exit status 2, which keeps them apart from a run that merely failed its checks.
        return run(options);
    } catch (R_Exception* e) {
        std::fprintf(stderr, "scene_probe: %s\n", e->getErrorMessage());
        return 2;
    }
}
