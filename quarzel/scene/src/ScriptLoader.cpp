/*
 * Turns a text script of nested animation blocks into a tree of items, builds a scene for each
 * item and plays the scenes frame by frame. The constructors only parse; loadScene has to run
 * before update, because it builds the scene, camera, objects and lights and turns names from the
 * script into pointers to object records. An ordinary update fires syncs on the frame clocks kept
 * in those records, advances the clocks, poses objects and lights, picks levels of detail and
 * renders an item before its children. Unloading, or a load that fails, frees what was built and
 * clears the pointers into it.
 */
#include "scene/ScriptLoader.h"

#include "scene/LensEffects.h"
#include "scene/SceneCallbacks.h"
#include "scene/ScriptBlocks.h"
#include "scene/WildcardMatch.h"
#include "scene/keyframe/KF_ObjectAnimation.h"
#include "scene/keyframe/KF_VertexAnimation.h"
#include "scene/keyframe/ParallelFor.h"
#include "scene/portal/PortalWorld.h"

#include <qe_core/P_Camera.h>
#include <qe_core/P_Driver.h>
#include <qe_core/P_Iterators.h>
#include <qe_core/P_Material.h>
#include <qe_core/P_Mesh.h>
#include <qe_core/P_PointLight.h>
#include <qe_core/P_Scene.h>
#include <qe_core/P_Statistics.h>
#include <yr_core/M_LUTInverseSqrt.h>
#include <yr_core/R_Allocation.h>
#include <yr_core/R_File.h>
#include <yr_core/R_Script.h>
#include <yr_core/R_System.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <strings.h>
#include <unordered_map>

ScriptLoaderException::~ScriptLoaderException() = default;
ScriptLoaderException_ConfigError::~ScriptLoaderException_ConfigError() = default;
R_THROW_INSTANCE(ScriptLoaderException_ConfigError);

using demoItem = ScriptLoader::demoItem;

// Defaulted here, after the headers of the engine and effect types, because destroying a
// unique_ptr member needs the complete type it points to.
ScriptLoader::stLight::stLight() = default;
ScriptLoader::stLight::~stLight() = default;
ScriptLoader::stLight::stLight(stLight&&) noexcept = default;
ScriptLoader::stLodMesh::stLodMesh() = default;
ScriptLoader::stLodMesh::~stLodMesh() = default;
ScriptLoader::stLodMesh::stLodMesh(stLodMesh&&) noexcept = default;

// Makes one level the current one and draws or hides it. At most one level of a set is drawn,
// since the old one is hidden before the index moves. The level must be below levels.size(), as
// nothing here checks it. Passing the current level with false hides the set without losing its
// place.
void ScriptLoader::stLodMesh::showLevel(uint32_t level, bool shown)
{
    if (level != current) {
        if (m_currentDrawn)
            levels[current]->setDrawn(false);
        current = level;
        m_currentDrawn = false;
        // The remembered placement belongs to the level that was current before, so the next place
        // call has to compare the new level's own matrix.
        m_currentPlaced = false;
    }
    if (m_currentDrawn != shown) {
        levels[current]->setDrawn(shown);
        m_currentDrawn = shown;
    }
}

// Gives the current level the target's local matrix, so call it after showLevel. The comparison is
// bytewise: a target that has not moved since the last call returns at once, while a difference in
// representation alone, such as 0 against -0, merely costs one more assignment.
void ScriptLoader::stLodMesh::place(const M_Matrix4x3Template<float>& placement)
{
    if (m_currentPlaced && std::memcmp(&m_placement, &placement, sizeof placement) == 0)
        return;
    // A level that already stands where its target does keeps its matrices: making them again
    // from the same local matrix would give the same ones.
    P_Mesh& shown = *levels[current];
    if (std::memcmp(&shown.getLocalMatrix(), &placement, sizeof placement) != 0)
        shown.accessLocalMatrix() = placement;
    m_placement = placement;
    m_currentPlaced = true;
}

ScriptLoader::demoItem::demoItem() = default;
ScriptLoader::demoItem::~demoItem() = default;

namespace {

// Both the size of the local buffers and the limit that text() hands to the reader, so the two
// cannot drift apart.
constexpr size_t TEXT = 64;        // receiving buffer of a text value
constexpr size_t ITEM_NAME = 255;  // characters of a block name an item keeps
// Radians in one degree; a FOV of 60 becomes about 1.047.
constexpr float DEGREES = 0.017453292f;
constexpr unsigned TEXTURE_CLOCKS = 8;
constexpr float LOD_NEAR_RANGE = 500.0f;
// Frame time in seconds, 1/70, assumed when no frameTimeSource is set.
constexpr float DEFAULT_FRAME_TIME = 0.014285714f;
constexpr float LENS_FADE_DISTANCE = 200.0f;
constexpr int WORLD_FLOOD_DEPTH = 3;
// Blocks the walk may visit again for same-named siblings: far beyond any script, while a few
// nested pairs of such siblings would otherwise double the walk at every level.
constexpr unsigned REPEATED_VISITS = 1u << 12;

// The texture clocks an object's animations run on. A clock past them would only feed it frames
// it ignores (its frame rate there is 0), so those clocks are neither advanced nor applied.
unsigned textureClockCount(KF::KF_VirtualObject& object)
{
    return static_cast<unsigned>(std::clamp(object.getTextureAnimationCount(), 0, static_cast<int>(TEXTURE_CLOCKS)));
}

// Case-sensitive, so the lower-case prefixes used below match only names that the reader delivers
// in lower case.
bool startsWith(const char* name, const char* prefix)
{
    return std::strncmp(name, prefix, std::strlen(prefix)) == 0;
}

// Formats into 1024 bytes, which cuts a longer message at 1023 characters, and raises the result
// through "%s" so that a percent sign inside a name from the script is not taken for a format. It
// does not return, so callers go on to use the pointers and indices they have just tested without
// an else branch.
[[noreturn]] __attribute__((format(printf, 1, 2))) void configError(const char* format, ...)
{
    char message[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    R_raise<ScriptLoaderException_ConfigError>("%s", message);
}

using Row = R_Script::Variables;
// A row with a null key closes each table handed to the reader.
constexpr Row END_ROW{nullptr, nullptr, nullptr, R_Script::t_string};

// The buffer must hold at least TEXT characters, because that limit is what the reader is told. A
// null fallback supplies no default text.
Row text(const char* key, char* buffer, const char* fallback)
{
    return {key, buffer, fallback, R_Script::t_string, TEXT};
}

// Also receives the TRUE and FALSE flags, which later code compares with 1 or 0. A fallback of
// "-1" in these unsigned fields stands for the largest value, which is how an index or frame that
// was not given is told apart.
Row number(const char* key, uint32_t* value, const char* fallback)
{
    return {key, value, fallback, R_Script::t_unsigned};
}

Row real(const char* key, float* value, const char* fallback)
{
    return {key, value, fallback, R_Script::t_float};
}

Row triple(const char* key, M_Vector3Template<float>* value, const char* fallback)
{
    return {key, value, fallback, R_Script::t_float3};
}

// Each kind's values, received into text buffers and copied into a record.
ScriptLoader::stProperties parseProperties(const R_Script& script, const char* block)
{
    ScriptLoader::stProperties p;
    char directory[TEXT], camera[TEXT], endTag[TEXT], level[TEXT];
    const Row rows[] = {text("ObjectDirectory", directory, nullptr),
                        number("Overlay", &p.Overlay, "FALSE"),
                        number("Fogging", &p.Fogging, "FALSE"),
                        triple("FogColor", &p.FogColor, "(0.0,0.0,0.0)"),
                        real("FogCoeff", &p.FogCoeff, "1.0"),
                        real("FrontPlane", &p.FrontPlane, "1.0"),
                        real("BackPlane", &p.BackPlane, "1000.0"),
                        triple("AmbientLight", &p.AmbientLight, "(64.0,64.0,64.0)"),
                        triple("ClearingColor", &p.ClearingColor, "(0.0,0.0,0.0)"),
                        triple("ShadowColor", &p.ShadowColor, "(0.0,0.0,0.0)"),
                        real("FOV", &p.FOV, "60.0"),
                        text("StartCamera", camera, nullptr),
                        number("StartCameraIndex", &p.StartCameraIndex, "0"),
                        real("StartFrame", &p.StartFrame, "0"),
                        number("Looping", &p.Looping, "1"),
                        number("EndFrame", &p.EndFrame, "-1"),
                        text("EndTag", endTag, "-"),
                        number("CreateAVI", &p.CreateAVI, "FALSE"),
                        number("AVIWidth", &p.AVIWidth, "320"),
                        number("AVIHeight", &p.AVIHeight, "240"),
                        number("AVIFrameRate", &p.AVIFrameRate, "30"),
                        number("FadeOut", &p.FadeOut, "FALSE"),
                        text("MPLevel", level, "-"),
                        END_ROW};
    script.parse(rows, block, 0, true);
    p.ObjectDirectory = directory;
    p.StartCamera = camera;
    p.EndTag = endTag;
    p.MPLevel = level;
    return p;
}

// Names are only copied here. checkSyncs turns them into record pointers once the objects exist,
// and treats a "-" in Tag or SoundFile as not given.
ScriptLoader::stSync parseSync(const R_Script& script, const char* block)
{
    ScriptLoader::stSync s;
    char source[TEXT], tag[TEXT], target[TEXT], sound[TEXT];
    const Row rows[] = {text("FrameSourceObject", source, "-"),
                        number("Frame", &s.Frame, "-1"),
                        text("Tag", tag, "-"),
                        text("Target", target, "-"),
                        number("AnimIndex", &s.AnimIndex, "-1"),
                        number("AnimFrame", &s.AnimFrame, "-1"),
                        number("AnimTextureIndex", &s.AnimTextureIndex, "-1"),
                        number("AnimTextureFrame", &s.AnimTextureFrame, "-1"),
                        text("SoundFile", sound, "-"),
                        number("ActivateCamera", &s.ActivateCamera, "TRUE"),
                        number("Recycle", &s.Recycle, "FALSE"),
                        number("UseOddEven", &s.UseOddEven, "FALSE"),
                        number("Odd", &s.Odd, "FALSE"),
                        END_ROW};
    script.parse(rows, block, 0, true);
    s.FrameSourceObject = source;
    s.Tag = tag;
    s.Target = target;
    s.SoundFile = sound;
    return s;
}

// Ranges and combinations are not judged here; buildLights refuses bad ones when the scene is
// built, so a script with a bad light still parses.
ScriptLoader::stLight parseLight(const R_Script& script, const char* block)
{
    ScriptLoader::stLight l;
    char target[TEXT], glow[TEXT];
    const Row rows[] = {text("Target", target, "NULL"),
                        real("Falloff", &l.Falloff, "400.0"),
                        real("Hotspot", &l.Hotspot, "100.0"),
                        real("Brightness", &l.Brightness, "1.0"),
                        number("LensReflection", &l.LensReflection, "FALSE"),
                        number("GlowReflection", &l.GlowReflection, "FALSE"),
                        text("GlowBitmap", glow, "-"),
                        real("GlowScale", &l.GlowScale, "1.0"),
                        number("FlareReflection", &l.FlareReflection, "FALSE"),
                        real("FlareReflectionScale", &l.FlareReflectionScale, "1.0"),
                        number("CastShadows", &l.CastShadows, "FALSE"),
                        END_ROW};
    script.parse(rows, block, 0, true);
    l.Target = target;
    l.GlowBitmap = glow;
    return l;
}

ScriptLoader::stFog parseFog(const R_Script& script, const char* block)
{
    ScriptLoader::stFog f;
    char target[TEXT];
    const Row rows[] = {text("Target", target, nullptr), real("Fog", &f.Fog, "-1000.0"), END_ROW};
    script.parse(rows, block, 0, true);
    f.Target = target;
    return f;
}

ScriptLoader::stLod parseLod(const R_Script& script, const char* block)
{
    ScriptLoader::stLod l;
    char target[TEXT], source[TEXT];
    const Row rows[] = {text("TargetMesh", target, nullptr), text("SourceMesh", source, nullptr),
                        real("LodBias", &l.LodBias, "0.5"), END_ROW};
    script.parse(rows, block, 0, true);
    l.TargetMesh = target;
    l.SourceMesh = source;
    return l;
}

ScriptLoader::stSound parseSound(const R_Script& script, const char* block)
{
    ScriptLoader::stSound s;
    char target[TEXT], file[TEXT];
    const Row rows[] = {text("Target", target, "NULL"), text("SoundFile", file, "NULL"),
                        real("Falloff", &s.Falloff, "400.0"), real("Hotspot", &s.Hotspot, "100.0"), END_ROW};
    script.parse(rows, block, 0, true);
    s.Target = target;
    s.SoundFile = file;
    return s;
}

// Frame order and alpha range are checked later, by checkTargets.
ScriptLoader::stFade parseFade(const R_Script& script, const char* block)
{
    ScriptLoader::stFade f;
    char target[TEXT];
    const Row rows[] = {text("Target", target, "NULL"),
                        number("StartFrame", &f.StartFrame, "0"),
                        number("EndFrame", &f.EndFrame, "0"),
                        real("StartVertexAlpha", &f.StartVertexAlpha, "0.0"),
                        real("EndVertexAlpha", &f.EndVertexAlpha, "0.0"),
                        END_ROW};
    script.parse(rows, block, 0, true);
    f.Target = target;
    return f;
}

ScriptLoader::stTransition parseTransition(const R_Script& script, const char* block)
{
    ScriptLoader::stTransition t;
    const Row rows[] = {real("Duration", &t.Duration, "1.0"), number("Effect", &t.Effect, "0"), END_ROW};
    script.parse(rows, block, 0, true);
    return t;
}

// Makes the block object on first use. Further blocks of the same kind are parsed into that same
// object, so an item owns at most one of each kind however many the script holds.
template <class Block>
Block& scriptBlock(std::unique_ptr<Block>& block, ScriptLoader* loader)
{
    if (!block)
        block = std::make_unique<Block>(loader);
    return *block;
}

// Walks every mesh of a keyframe object (the object's own mesh cursor).
template <class Act>
void forEachMesh(KF::KF_VirtualObject& object, Act act)
{
    for (P_VirtualObject* mesh = object.getFirstMesh(); mesh; mesh = object.getNextMesh())
        if (auto* m = dynamic_cast<P_Mesh*>(mesh))
            act(*m);
}

// Zero is answered directly, which keeps it out of M_fastSqrt; camera and target may stand at the
// same point.
float fastDistance(const M_Vector3Template<float>& a, const M_Vector3Template<float>& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    const float squared = dx * dx + dy * dy + dz * dz;
    return squared > 0.0f ? M_fastSqrt(squared) : 0.0f;
}

uint8_t lowByte(float component)
{
    return static_cast<uint8_t>(static_cast<int>(component) & 0xFF);
}

// Goes back to the folder it was made in on every way out.
class FolderGuard {
public:
    FolderGuard() : m_folder(File->getCurrentDirectory()) {}
    ~FolderGuard() { File->changeDirectory(m_folder.c_str()); }
    FolderGuard(const FolderGuard&) = delete;
    FolderGuard& operator=(const FolderGuard&) = delete;

private:
    std::string m_folder;
};

}  // namespace

// Records the wish in SCRIPT_SHOWN even when a mesh has been replaced by levels of detail. Such a
// mesh stays undrawn itself, and updateFrame reads the flag to decide whether one of its levels is
// drawn instead. Calling setDrawn directly on a replaced mesh would draw it together with its
// level.
void showMesh(P_Mesh& mesh, bool shown)
{
    const uint32_t flags = mesh.getScriptFlags();
    mesh.setScriptFlags(shown ? flags | SCRIPT_SHOWN : flags & ~SCRIPT_SHOWN);
    if (!(flags & SCRIPT_LOD_REPLACED))
        mesh.setDrawn(shown);
}

// --- parsing ------------------------------------------------------------------------------

ScriptLoader::ScriptLoader(const char* scriptFile)
{
    script = std::make_unique<R_Script>(scriptFile);
    unsigned repeatedVisits = 0;
    orOutOfMemory([&] { parse(nullptr, false, repeatedVisits); });
}

// The same parse for a script already in memory, with the name handed to the reader beside the
// text.
ScriptLoader::ScriptLoader(const char* text, size_t length, const char* name)
{
    script = std::make_unique<R_Script>(text, length, name);
    unsigned repeatedVisits = 0;
    orOutOfMemory([&] { parse(nullptr, false, repeatedVisits); });
}

// Starts at loaded top-level items, and unloadScene goes down to their children. An item whose
// build failed has loaded false and was already freed by loadScene.
ScriptLoader::~ScriptLoader()
{
    for (auto& item : items)
        if (item->loaded)
            unloadScene(item.get());
}

// Walks the block the reader is locked on and recurses into each block inside it. When the locked
// block is an animation it becomes a new item, a child of the animation directly around it, or a
// top-level item when there is none. Below a block that is not an animation, current is null, so
// an animation found there goes to the top-level list. Every lock is matched by an unlock before
// the next sibling is visited.
void ScriptLoader::parse(demoItem* parent, bool repeating, unsigned& repeatedVisits)
{
    demoItem* current = nullptr;
    if (const char* locked = script->getBlockName(); locked && startsWith(locked, "animation")) {
        auto item = std::make_unique<demoItem>();
        item->topLevel = parent == nullptr;
        item->name = std::string(locked).substr(0, ITEM_NAME);
        current = item.get();
        (parent ? parent->children : items).push_back(std::move(item));
    }
    // A copy of the name is used for the look-ups, while own keeps the reader's pointer.
    // Same-named siblings have equal text, so only comparing pointers can tell whether the lock
    // landed on this block or on an earlier one.
    for (unsigned i = 0; i < script->count(); ++i) {
        const char* own = script->getBlockName(i);
        const std::string name = own;
        // The reader enters the first block of a name, so a later same-named sibling walks that
        // block again; nested repeats multiply, hence the budget.
        bool repeat = repeating;
        if (!repeat && script->count(name.c_str()) > 1) {
            script->lock(name.c_str(), 0);
            repeat = script->getBlockName() != own;
            script->unlock();
        }
        // The flag is passed down, so every block below a repeated one counts as well. With a pair
        // of same-named siblings at each level, level k adds 2^k - 1 repeats: eleven levels add up
        // to 4083 and pass, and a twelfth adds 4095 more and is refused.
        if (repeat && ++repeatedVisits > REPEATED_VISITS)
            configError("Same-named sibling blocks repeat more than %u blocks of the script; the last is [%s] in %s",
                        REPEATED_VISITS, name.c_str(), script->staticNesting());
        // Done before the block is locked, because its values are read by its name from inside the
        // enclosing animation.
        if (current)
            parseItemBlock(*current, name.c_str());
        script->lock(name.c_str(), 0);
        parse(current, repeat, repeatedVisits);
        script->unlock();
    }
}

// Sorts one block of an animation by the start of its name, so "light_a" and "light_b" are both
// lights. No prefix tested here begins another, so the order of the tests does not affect the
// result. Names that match nothing are ignored; a nested animation is one of them, and parse makes
// an item of it when it locks the block.
void ScriptLoader::parseItemBlock(demoItem& item, const char* name)
{
    const R_Script& s = *script;
    if (startsWith(name, "properties")) {
        if (!item.properties.empty())
            configError("Only one [Properties] within [Animation] is allowed!");
        item.properties.push_back(parseProperties(s, name));
    } else if (startsWith(name, "sync")) {
        item.syncs.push_back(parseSync(s, name));
    } else if (startsWith(name, "light")) {
        item.lights.push_back(parseLight(s, name));
    } else if (startsWith(name, "fog")) {
        item.fogs.push_back(parseFog(s, name));
    } else if (startsWith(name, "lod")) {
        item.lods.push_back(parseLod(s, name));
    } else if (startsWith(name, "sound")) {
        item.sounds.push_back(parseSound(s, name));
    } else if (startsWith(name, "fade")) {
        item.fades.push_back(parseFade(s, name));
    } else if (startsWith(name, "transitionin")) {
        // The list holds at most one entry, which is why update looks only at front(). The
        // top-level rule fits update too, which runs transitions for top-level items alone.
        if (!item.transitionsIn.empty())
            configError("Only one [TransitionIn] within [Animation] is allowed!");
        if (!item.topLevel)
            configError("[TransitionIn] can be declared only to the parent animation block!");
        item.transitionsIn.push_back(parseTransition(s, name));
    } else if (startsWith(name, "transitionout")) {
        if (!item.transitionsOut.empty())
            configError("Only one [TransitionOut] within [Animation] is allowed!");
        if (!item.topLevel)
            configError("[TransitionOut] can be declared only to the parent animation block!");
        item.transitionsOut.push_back(parseTransition(s, name));
    } else if (startsWith(name, "flash")) {
        scriptBlock(item.flash, this).parse(script.get(), name);
    } else if (startsWith(name, "particle")) {
        scriptBlock(item.particle, this).parse(script.get(), name);
    } else if (startsWith(name, "uvanimation")) {
        scriptBlock(item.uvAnimator, this).parse(script.get(), name);
    } else if (startsWith(name, "hide")) {
        scriptBlock(item.hider, this).parse(script.get(), name);
    }
}

// --- loading ------------------------------------------------------------------------------

void ScriptLoader::loadScene(demoItem* item)
{
    if (!item)
        return;
    // The objects name their textures and caches over and over, case-blind; while the scene
    // loads, only its own cache writes change the data folders, and they go through File.
    const R_File::LookupScope lookups;
    try {
        orOutOfMemory([&] { build(*item); });
    } catch (...) {
        freeBuilt(*item);
        throw;
    }
    item->loaded = true;
    activate(item);
    for (auto& child : item->children)
        loadScene(child.get());
}

// Creates what the parsed values describe, in order of dependence. Scene and camera come first
// because objects, lights and effects attach to them; objects come before the syncs, lights,
// script blocks and targets that look them up by name; the LOD sets come last, since they search
// the objects and change mesh flags. A broken rule ends in configError, and loadScene then clears
// up.
void ScriptLoader::build(demoItem& item)
{
    if (item.properties.empty())
        configError("[Animation] %s has no [Properties] block", item.name.c_str());
    stProperties& p = item.properties.front();
    item.transitionInDone = false;
    item.ended = false;
    item.lodDistance = 0;

    item.scene = std::make_unique<P_Scene>();
    item.scene->setAmbientLight(G_FColor(lowByte(p.AmbientLight.x), lowByte(p.AmbientLight.y), lowByte(p.AmbientLight.z), 0));
    item.scene->setClearingColor(
        G_FColor(lowByte(p.ClearingColor.x), lowByte(p.ClearingColor.y), lowByte(p.ClearingColor.z), 0));

    item.camera = std::make_unique<P_Camera>();
    item.camera->setFrontPlane(p.FrontPlane);
    item.camera->setBackPlane(p.BackPlane);
    if (p.CreateAVI == 1)
        item.camera->setViewport(0, 0, static_cast<float>(p.AVIWidth), static_cast<float>(p.AVIHeight));
    else
        item.camera->setViewport(0, 0, 640, 480);
    item.camera->setPosition(0, 0, -100);
    item.camera->setFOV(p.FOV * DEGREES);
    sceneMapCallback().mode = textureColorMode;
    item.camera->addTo(item.scene.get());
    // A recording has to end, so looping is turned off: isFinished then stops at the camera path's
    // last frame when that comes before EndFrame. The change is made in the item's own properties
    // and therefore outlasts this call.
    if (p.CreateAVI == 1)
        p.Looping = 0;

    loadObjects(item, p);
    checkSyncs(item);
    buildLights(item);
    if (item.particle)
        item.particle->bind(&item);
    if (item.uvAnimator)
        item.uvAnimator->bind(&item);
    if (item.flash)
        item.flash->bind(&item);
    if (item.hider)
        item.hider->bind(&item);
    checkTargets(item);
    for (stTransition& t : item.transitionsIn)
        t.elapsed = 0;
    for (stTransition& t : item.transitionsOut)
        t.elapsed = 0;

    item.currentCamera = findObject(&item, p.StartCamera.c_str());
    if (!item.currentCamera)
        configError("Camera path \"%s\" not declared in KF.", p.StartCamera.c_str());
    KF::KF_VirtualObject& camera = *item.currentCamera->object;
    // Compared in 64 bits so that a huge unsigned index is refused. Narrowed to int, 4294967295
    // would become -1 and pass. With two animations, the indices 0 and 1 are accepted.
    if (static_cast<int64_t>(p.StartCameraIndex) >= camera.getAnimationCount())
        configError("Camera index too high for object %s (%i out of %i)", camera.getName(),
                    static_cast<int>(p.StartCameraIndex), camera.getAnimationCount());
    item.currentCamera->animIndex = p.StartCameraIndex;

    // Reading the world also fills texture memory, so this runs only once everything checked above
    // has passed.
    if (p.MPLevel != "-")
        loadWorld(item, p);
    buildLodSets(item);
}

// Works inside the object directory, since the files are opened by bare name. The guard returns to
// the previous folder even when an object cannot be loaded.
void ScriptLoader::loadObjects(demoItem& item, const stProperties& p)
{
    FolderGuard folder;
    if (!File->changeDirectory(p.ObjectDirectory.c_str()))
        configError("Object directory %s not found", p.ObjectDirectory.c_str());
    std::vector<std::string> files;
    // The listing is completed before any object is loaded, so that whatever the loaders ask of
    // File cannot disturb a search in progress.
    for (const char* name = File->findFirst("*.kf"); name; name = File->findNext())
        files.emplace_back(name);
    for (const std::string& file : files)
        loadObjectFile(item, p, file.c_str());
}

// Makes one record for each block that stands for an object, choosing the kind by the start of the
// block's name. Records keep file and block order, which matters because findObject returns the
// first of several equal names.
void ScriptLoader::loadObjectFile(demoItem& item, const stProperties& p, const char* file)
{
    const R_Script kf(file);
    for (unsigned i = 0; i < kf.count(); ++i) {
        const std::string block = kf.getBlockName(i);
        const char* name = block.c_str();
        // A skin is read together with its skeleton further down, so it gets no record of its own.
        if (startsWith(name, "skin_") || startsWith(name, "secondary_"))
            continue;
        if (startsWith(name, "primary_")) {
            Sys->verbose("ScriptLoader: %s [%s] builds no object\n", file, name);
            continue;
        }
        // LOD objects only supply meshes for buildLodSets to copy. They are kept apart from the
        // item's objects and do not join the scene, so neither findObject nor the frame loop meets
        // them.
        if (startsWith(name, "lod_")) {
            item.lodObjects.push_back({std::make_unique<KF::KF_ObjectAnimation>(file, name)});
            continue;
        }
        auto record = std::make_unique<stObject>();
        // updateFrame moves such an object to the camera's position in every frame, so the viewer
        // does not get any nearer to it.
        record->world = startsWith(name, "world_");
        if (startsWith(name, "skeleton_")) {
            // The skin is found by the shared rest of the name: "skeleton_guard" goes with
            // "skin_guard".
            const std::string skin = "skin_" + block.substr(std::strlen("skeleton_"));
            record->object = std::make_unique<KF::KF_VertexAnimation>(file, name, skin.c_str());
        } else {
            // Created empty and loaded in a second step so that the callbacks are already in place
            // when load runs.
            auto object = std::make_unique<KF::KF_ObjectAnimation>();
            object->setMapCallback(&sceneMapCallback());
            object->setMaterialCallback(&sceneMaterialCallback());
            object->load(file, name);
            record->object = std::move(object);
        }
        KF::KF_VirtualObject& object = *record->object;
        forEachMesh(object, [&p](P_Mesh& mesh) {
            for (P_PolygonIterator polygon = mesh.getFirstPolygon(); polygon.isValid(); ++polygon)
                if (P_Material* material = polygon->material) {
                    // The materials point at the shared fog object rather than holding distances,
                    // so applyFog can change the fog of a loaded scene by writing that one object.
                    material->setVertexFogObject(&sceneFogObject());
                    material->setFogColor(G_FColor(p.FogColor.x, p.FogColor.y, p.FogColor.z, 255));
                }
            // Remembers which meshes the file itself shows. activate restores this state on a
            // restart, after fades or script blocks may have changed what is drawn.
            if (mesh.isDrawn())
                mesh.setScriptFlags(mesh.getScriptFlags() | SCRIPT_VISIBLE_WHEN_LOADED | SCRIPT_SHOWN);
        });
        object.setName(name);
        object.addTo(item.scene.get());
        record->animFrame = p.StartFrame;
        record->textureFrame = p.StartFrame;
        item.objects.push_back(std::move(record));
    }
}

// Resolves the names of each sync and refuses indices and frames its target does not have, so
// fireSyncs can assign them unchecked. A sync with a Tag may lack a source object; fireSyncs
// passes over it.
void ScriptLoader::checkSyncs(demoItem& item)
{
    for (stSync& s : item.syncs) {
        s.sourceObject = findObject(&item, s.FrameSourceObject.c_str());
        if (s.Tag == "-" && !s.sourceObject)
            configError("Sync block needs a defined trigger, either by FrameSourceObject or Tag");
        s.targetObject = findObject(&item, s.Target.c_str());
        if (!s.targetObject) {
            if (s.SoundFile == "-")
                configError("Target object \"%s\" not declared in KF.", s.Target.c_str());
            // A sound-only sync changes no animation, so it may name none.
            if (s.AnimIndex != NOT_SET || s.AnimTextureIndex != NOT_SET || s.AnimFrame != NOT_SET
                || s.AnimTextureFrame != NOT_SET)
                configError("Sync without a target object cannot change animation indices or frames");
            continue;
        }
        KF::KF_VirtualObject& target = *s.targetObject->object;
        const char* name = target.getName();
        // Values that were not given pass. Limits are counts, so with two animations the index 2
        // is refused as "2 out of 2". The 64-bit comparison keeps large unsigned values from
        // turning negative.
        const auto check = [name](uint32_t value, int limit, const char* format) {
            if (value != NOT_SET && static_cast<int64_t>(value) >= limit)
                configError(format, name, static_cast<int>(value), limit);
        };
        check(s.AnimIndex, target.getAnimationCount(), "Sync animation index too high for object %s (%i out of %i)");
        check(s.AnimTextureIndex, target.getTextureAnimationCount(),
              "Sync texture animation index too high for object %s (%i out of %i)");
        // A frame is measured against the animation the sync will select, or against the target's
        // present one if the sync names none. The index itself was checked just above, so this
        // look-up stays in range when one is given.
        const int slot = static_cast<int>(s.AnimIndex != NOT_SET ? s.AnimIndex : s.targetObject->animIndex);
        check(s.AnimFrame, target.getFrameCount(slot), "Sync animation frame too high for object %s (%i out of %i)");
        const int texture = static_cast<int>(s.AnimTextureIndex != NOT_SET ? s.AnimTextureIndex : s.targetObject->textureIndex);
        check(s.AnimTextureFrame, target.getTextureFrameCount(texture),
              "Sync animation texture frame too high for object %s (%i out of %i)");
    }
}

// Ties each parsed light to the key-framed light of the same name, compared without case, then
// checks its values and makes the engine light. The tie is kept as a record plus an index, and
// driveLights uses both in every frame.
void ScriptLoader::buildLights(demoItem& item)
{
    for (stLight& l : item.lights) {
        l.lightObject = nullptr;
        for (auto& record : item.objects) {
            KF::KF_VirtualObject& object = *record->object;
            // The inner loop runs to the end, so within one object the last light of that name
            // counts; between objects the first one that has the name wins.
            for (int i = 0; i < object.getLightCount(0); ++i)
                if (const char* name = object.getLightName(i, 0); name && strcasecmp(name, l.Target.c_str()) == 0) {
                    l.lightObject = record.get();
                    l.lightIndex = static_cast<uint32_t>(i);
                }
            if (l.lightObject)
                break;
        }
        const char* target = l.Target.c_str();
        if (!l.lightObject)
            configError("Light target %s not found!", target);
        if (l.Brightness > 1.0f || l.Brightness < -1.0f)
            configError("Light brightness %s not in valid range!", target);
        if (l.Hotspot > l.Falloff)
            configError("Light hotspot is larger than falloff in %s!", target);
        // Each comparison adds 0 or 1, so a sum above 1 means that two or more effects were asked
        // for. Only one is allowed, and the branches below create one at most.
        if ((l.LensReflection == 1) + (l.GlowReflection == 1) + (l.FlareReflection == 1) > 1)
            configError("Only one glow/lens/flare reflection per light can be attached in %s!", target);
        if (l.GlowReflection == 1 && l.GlowBitmap == "-")
            configError("You must define GlowBitmap for %s that uses GlowReflection", target);

        l.light = std::make_unique<P_PointLight>();
        l.light->setName(target);
        l.light->setFalloffRange(l.Falloff);
        l.light->setHotspotRange(l.Hotspot);
        l.light->setBrightness(std::fabs(l.Brightness));
        // The sign of Brightness is carried by the colour: -0.5 gives a brightness of 0.5 with a
        // negated colour. driveLights negates again after each drive of the light.
        if (l.Brightness < 0) {
            G_FColor negated = l.light->getColor();
            negated *= -1.0f;
            l.light->setColor(negated);
        }
        l.light->addTo(item.scene.get());
        const M_Vector3Template<float> origin(0, 0, 0);
        const G_Color black(0, 0, 0, 255);
        // The effect receives the address of frameTime, not its value, so it sees the step that
        // updateFrame stores for each frame. The loader must therefore outlive the effect;
        // freeBuilt destroys it with the lights.
        if (l.LensReflection == 1)
            l.reflection = std::make_unique<LensReflection>(origin, black, 0, item.scene.get(), item.camera.get(),
                                                            LENS_FADE_DISTANCE, 2, 0.0f, &frameTime);
        else if (l.FlareReflection == 1)
            l.reflection = std::make_unique<LensReflection>(origin, black, 0, item.scene.get(), item.camera.get(),
                                                            LENS_FADE_DISTANCE, LensReflection::GLOW_BITMAP,
                                                            l.FlareReflectionScale, &frameTime);
        else if (l.GlowReflection == 1) {
            l.glow = std::make_unique<GlowReflection>();
            l.glow->create(l.GlowBitmap.c_str(), l.GlowScale, item.scene.get());
        }
    }
}

// Checks the remaining names and values after the objects exist. Sounds and fades keep the pointer
// they find, and updateFrame uses a fade's target without testing it, which relies on the refusal
// here. A fog target is only looked up.
void ScriptLoader::checkTargets(demoItem& item)
{
    for (stFog& f : item.fogs)
        if (!findObject(&item, f.Target.c_str()))
            configError("Fog target %s not found!", f.Target.c_str());
    for (stSound& s : item.sounds) {
        s.targetObject = findObject(&item, s.Target.c_str());
        if (!s.targetObject)
            configError("Sound target %s not found!", s.Target.c_str());
        if (s.Hotspot > s.Falloff)
            configError("Sound hotspot is larger than falloff in %s!", s.Target.c_str());
    }
    for (stFade& f : item.fades) {
        const char* target = f.Target.c_str();
        f.targetObject = findObject(&item, target);
        if (!f.targetObject)
            configError("Fade target %s not found!", target);
        // Equal start and end frames are allowed; updateFrame avoids the division by zero that
        // such a fade would cause.
        if (f.EndFrame < f.StartFrame)
            configError("Fade %s end frame (%u) must be higher or equal to start frame (%u)", target, f.EndFrame,
                        f.StartFrame);
        // Written as a negated range test so that NaN, for which each comparison is false, is
        // refused as well.
        if (!(f.StartVertexAlpha >= 0.0f && f.StartVertexAlpha <= 1.0f))
            configError("Fade %s StartVertexAlpha (%f) must be in range of 0-1", target,
                        static_cast<double>(f.StartVertexAlpha));
        if (!(f.EndVertexAlpha >= 0.0f && f.EndVertexAlpha <= 1.0f))
            configError("Fade %s EndVertexAlpha (%f) must be in range of 0-1", target,
                        static_cast<double>(f.EndVertexAlpha));
    }
}

void ScriptLoader::loadWorld(demoItem& item, const stProperties& p)
{
    item.world = std::make_unique<PortalWorld>();
    item.world->setFilterMode(P_Material::FILTER_TRILINEAR);
    item.world->setBitsPerTexel(textureColorMode);
    // A benchmark over an empty world would measure nothing: a world that cannot be read is a
    // refusal (its reason is in the log).
    if (!item.world->load(p.MPLevel.c_str()))
        configError("World file %s cannot be read", p.MPLevel.c_str());
    // Visits each texture layer of the rooms' polygons now, so that the textures are asked for
    // during loading and not when a room first comes into view.
    for (const auto& room : item.world->getRooms())
        for (const auto& mesh : room->meshes)
            for (P_PolygonIterator polygon = mesh->object->getFirstPolygon(); polygon.isValid(); ++polygon)
                if (P_Material* material = polygon->material)
                    for (int layer = 0; layer < material->getTextureLayerCount(); ++layer)
                        if (P_Map* map = material->getTexture(layer))
                            map->addToTextureMemory();
}

// Gives every mesh that matches an LOD's TargetMesh its own copies of the source levels and takes
// the original out of drawing. The original still serves as the carrier of position and
// visibility, which updateFrame reads for the copies. Own copies are needed because each is placed
// at its own target.
void ScriptLoader::buildLodSets(demoItem& item)
{
    // The first mesh of each name among the LOD objects' meshes, under its name in lower case
    // (how strcasecmp compares). Copies join the scene, not the LOD objects, so the index holds
    // for every set.
    const auto lowerCase = [](const char* name) {
        std::string key = name;
        std::transform(key.begin(), key.end(), key.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return key;
    };
    std::unordered_map<std::string, P_Mesh*> lodMeshes;
    // emplace leaves an existing entry alone, which is what makes the first mesh of a name win.
    for (stLodObject& lod : item.lodObjects)
        forEachMesh(*lod.object, [&](P_Mesh& mesh) { lodMeshes.emplace(lowerCase(mesh.getName()), &mesh); });
    const auto levelMesh = [&](const std::string& base, int level) -> P_Mesh* {
        const std::string name = base + "_" + std::to_string(level);
        const auto found = lodMeshes.find(lowerCase(name.c_str()));
        return found == lodMeshes.end() ? nullptr : found->second;
    };
    std::vector<std::vector<P_Mesh*>> sources;  // each LOD's levels
    for (stLod& lod : item.lods) {
        std::vector<P_Mesh*> levels;
        // Levels are numbered from 1 without gaps: for the source "tree", the meshes tree_1 and
        // tree_2 are taken, and if tree_3 is missing the search ends there even when tree_4
        // exists.
        for (int k = 1; P_Mesh* level = levelMesh(lod.SourceMesh, k); ++k)
            levels.push_back(level);
        // findObjectWildcard continues after its last hit, so this visits each match once. Running
        // on until it returns null also resets its cursor, so another LOD with the same pattern
        // starts from the first object again.
        while (P_Mesh* target = findObjectWildcard(&item, lod.TargetMesh.c_str())) {
            target->setScriptFlags(target->getScriptFlags() | SCRIPT_LOD_REPLACED | SCRIPT_SHOWN);
            target->setDrawn(false);
            stLodMesh set;
            set.target = target;
            set.levels.resize(levels.size());
            set.count = static_cast<uint32_t>(set.levels.size());
            // A set without levels is not kept, because updateFrame computes count - 1 on an
            // unsigned value and would wrap around at zero.
            if (set.count > 0)
                lod.meshSets.push_back(std::move(set));
        }
        sources.push_back(std::move(levels));
    }
    // Each copy reads its level and writes only itself, so the copies are made side by side;
    // they join the scene afterwards, in the order they were asked for.
    std::vector<std::pair<std::unique_ptr<P_Mesh>*, const P_Mesh*>> copies;
    for (size_t l = 0; l < item.lods.size(); ++l)
        for (stLodMesh& set : item.lods[l].meshSets)
            for (size_t k = 0; k < set.levels.size(); ++k)
                copies.emplace_back(&set.levels[k], sources[l][k]);
    KF::parallelFor(copies.size(), [&copies](size_t i) { *copies[i].first = std::make_unique<P_Mesh>(*copies[i].second); });
    for (const auto& [copy, level] : copies) {
        (*copy)->addTo(item.scene.get());
        (*copy)->setDrawn(false);
    }
}

// Covers this item's own objects only; children need their own call.
void ScriptLoader::uploadTextures(demoItem* item)
{
    if (!item)
        return;
    for (auto& record : item->objects)
        record->object->uploadTextures();
}

// Places the start of the fog between the camera's planes. With planes at 1 and 1000, a FogCoeff
// of 0.5 gives 500.5, and the default 1.0 puts it on the back plane. The item must be loaded,
// since its camera is read. Items share one fog object, so the item applied last decides.
void ScriptLoader::applyFog(demoItem* item)
{
    FogObject& fog = sceneFogObject();
    fog.nearPlane = item->camera->getFrontPlane();
    fog.farPlane = item->camera->getBackPlane();
    fog.fogStart = fog.nearPlane + (fog.farPlane - fog.nearPlane) * item->properties.front().FogCoeff;
}

// Rewinds a loaded item to its start without building anything again: mesh visibility, clocks,
// transitions, syncs, fades and script blocks return to their first state. Only this item is
// rewound; loadScene reaches the children by loading each of them.
void ScriptLoader::activate(demoItem* item)
{
    const stProperties& p = item->properties.front();
    applyFog(item);
    for (auto& record : item->objects) {
        forEachMesh(*record->object, [](P_Mesh& mesh) {
            const uint32_t flags = mesh.getScriptFlags();
            const bool visible = (flags & SCRIPT_VISIBLE_WHEN_LOADED) != 0;
            // A replaced mesh keeps its flag up to date but is not drawn, or it would appear on
            // top of its level of detail.
            if (!(flags & SCRIPT_LOD_REPLACED))
                mesh.setDrawn(visible);
            mesh.setScriptFlags(visible ? flags | SCRIPT_SHOWN : flags & ~SCRIPT_SHOWN);
        });
        record->animIndex = 0;
        record->animFrame = p.StartFrame;
        record->textureIndex = 0;
        record->textureFrame = p.StartFrame;
        std::fill(std::begin(record->textureClocks), std::end(record->textureClocks), 0.0f);
    }
    for (stTransition& t : item->transitionsIn)
        t.elapsed = 0;
    for (stTransition& t : item->transitionsOut)
        t.elapsed = 0;
    item->transitionInDone = false;
    item->ended = false;
    // Looked up again because a sync may have made another object the current camera during play.
    item->currentCamera = findObject(item, p.StartCamera.c_str());
    if (!item->currentCamera)
        configError("Camera path \"%s\" not declared in KF script.", p.StartCamera.c_str());
    item->currentCamera->animIndex = p.StartCameraIndex;
    for (stSync& s : item->syncs)
        s.fired = 0;
    for (stFade& f : item->fades)
        f.active = f.done = 0;
    if (item->particle)
        item->particle->reset();
    if (item->uvAnimator)
        item->uvAnimator->reset();
    if (item->flash)
        item->flash->reset();
    if (item->hider)
        item->hider->reset();
    if (P_Driver* driver = P_Driver::m_initializedDriver)
        driver->getTimer().sample();
}

// --- the frame loop -----------------------------------------------------------------------

int ScriptLoader::update(demoItem* item, float dt, int useCameraOverride)
{
    if (renderOnlyFlag && *renderOnlyFlag == 1) {
        renderOnly(*item, useCameraOverride);
        return 0;
    }
    // Syncs look at the clocks as the previous frame left them, and run first so that a switched
    // animation or camera already counts in this frame.
    fireSyncs(*item);
    if (!item->transitionInDone && item->topLevel) {
        if (item->transitionsIn.empty()) {
            item->transitionInDone = true;
            detachOverlay();
        } else {
            stTransition& t = item->transitionsIn.front();
            // Attached anew in each frame of the transition, which also moves the overlay when
            // overlayScene has changed in the meantime.
            attachOverlay(*item);
            t.elapsed += dt;
            const float progress = t.elapsed / t.Duration;
            if (progress < 1.0f) {
                drawTransition(t.Effect, progress);
            } else {
                item->transitionInDone = true;
                detachOverlay();
            }
        }
    }
    updateFrame(*item, dt, useCameraOverride);
    // Tested after the clocks have moved. During the closing transition the item keeps playing,
    // and isFinished has already brought the end forward by the transition's length to leave room
    // for it.
    if (isFinished(item) && item->topLevel && !item->ended) {
        if (item->transitionsOut.empty()) {
            item->ended = true;
            detachOverlay();
        } else {
            stTransition& t = item->transitionsOut.front();
            attachOverlay(*item);
            t.elapsed += dt;
            const float progress = t.elapsed / t.Duration;
            if (progress < 1.0f) {
                drawTransition(t.Effect, progress);
                return 0;
            }
            // The colour set here would reach the screen only with the next rendering, so a
            // further frame is rendered at full effect before the overlay is removed. That second
            // updateFrame also advances the clocks by another dt.
            drawTransition(t.Effect, 1.0f);
            updateFrame(*item, dt, useCameraOverride);
            item->ended = true;
            detachOverlay();
        }
    }
    return item->ended ? 1 : 0;
}

// Compares the current camera's frame with the point where the item should end, so a sync that
// switches cameras also switches the clock used here. An item that has no camera, such as an
// unloaded one, is not finished.
bool ScriptLoader::isFinished(demoItem* item)
{
    const stProperties& p = item->properties.front();
    stObject* camera = item->currentCamera;
    if (!camera)
        return false;
    const int slot = static_cast<int>(camera->animIndex);
    float end = static_cast<float>(p.EndFrame);
    // Without looping the camera path's length is a second limit and the smaller one counts:
    // EndFrame 500 with a path of 300 frames ends at 300.
    if (p.Looping == 0) {
        const auto frames = static_cast<float>(camera->object->getFrameCount(slot));
        if (frames < end)
            end = frames;
    }
    // Starts the closing transition early enough to be over at the end: an end of 300 at 30 frames
    // per second with a Duration of 1.0 becomes 270. A transition longer than the item begins at
    // frame 0.
    if (!item->transitionsOut.empty())
        end = std::max(end - camera->object->getFPS(slot) * item->transitionsOut.front().Duration, 0.0f);
    return camera->animFrame >= end;
}

// Puts the overlay where it is drawn late. Without an explicit overlayScene that is the last
// child's scene, because updateFrame renders children after their parent, or the item's own scene
// if it has no children. It is removed first, since it may still sit in another scene.
void ScriptLoader::attachOverlay(demoItem& item)
{
    if (!transitionOverlay)
        return;
    transitionOverlay->remove();
    P_Scene* scene = overlayScene ? overlayScene
                                  : item.children.empty() ? item.scene.get() : item.children.back()->scene.get();
    transitionOverlay->addTo(scene);
}

void ScriptLoader::detachOverlay()
{
    if (transitionOverlay)
        transitionOverlay->remove();
}

// Sets the overlay's grey for progress t from 0 to 1. The curve is close to 1 - cos(1.57t), so it
// starts gently: at t = 0.5, d is about 0.29, bright is 74 and dark is 180.
void ScriptLoader::drawTransition(uint32_t effect, float t)
{
    if (!transitionOverlay)
        return;
    const float d = std::clamp(1.0f - std::sin(1.57f * t + 1.5707964f), 0.0f, 1.0f);
    const auto bright = static_cast<uint8_t>(d * 255.0f);
    const auto dark = static_cast<uint8_t>((1.0f - d) * 255.0f);
    int blend;
    uint8_t grey;
    switch (effect) {
    // A multiplying overlay runs from black towards white in effects 1 and 3, which brings the
    // picture in from black, and the other way in 5 and 7. An adding overlay fades from white in 2
    // and 4 and towards white in 6 and 8. Other numbers leave the overlay as it was.
    case 1: case 3: blend = Glare::BLEND_MUL; grey = bright; break;
    case 2: case 4: blend = Glare::BLEND_ADD; grey = dark; break;
    case 5: case 7: blend = Glare::BLEND_MUL; grey = dark; break;
    case 6: case 8: blend = Glare::BLEND_ADD; grey = bright; break;
    default: return;
    }
    transitionOverlay->setBlend(blend);
    transitionOverlay->setColor(G_Color(grey, grey, grey, 255));
}

// Applies each sync whose source object has reached the sync's Frame, then does the same for the
// children. A sync that found no source is passed over. Since the test is "at or past", a frame
// that the clock jumps over still triggers.
void ScriptLoader::fireSyncs(demoItem& item)
{
    for (stSync& s : item.syncs) {
        if (s.fired || !s.sourceObject || s.sourceObject->animFrame < static_cast<float>(s.Frame))
            continue;
        // Lets only every second due update through. Odd is flipped before it is tested, so a sync
        // starting with FALSE is held back the first time and acts the second, while one starting
        // with TRUE acts at once. Being held back does not mark it as fired.
        if (s.UseOddEven == 1)
            s.Odd = s.Odd ? 0 : 1;
        if (s.UseOddEven == 1 && s.Odd != 0)
            continue;
        if (stObject* target = s.targetObject) {
            KF::KF_VirtualObject& object = *target->object;
            if (s.AnimIndex != NOT_SET)
                target->animIndex = s.AnimIndex;
            if (s.AnimTextureIndex != NOT_SET)
                target->textureIndex = s.AnimTextureIndex;
            stObject& source = *s.sourceObject;
            const float sourceFps = source.object->getFPS(static_cast<int>(source.animIndex));
            // Seconds by which the source has overshot the trigger, passed on so that the target
            // does not lag. A source at frame 102 for Frame 100 at 30 per second is 1/15 s late; a
            // target sent to frame 10 at 15 per second starts at 11. The target's indices are set
            // before this because its rate depends on them.
            const float late = sourceFps > 0 ? (source.animFrame - static_cast<float>(s.Frame)) / sourceFps : 0.0f;
            if (s.AnimFrame != NOT_SET)
                target->animFrame = static_cast<float>(s.AnimFrame) + object.getFPS(static_cast<int>(target->animIndex)) * late;
            if (s.AnimTextureFrame != NOT_SET)
                target->textureFrame = static_cast<float>(s.AnimTextureFrame)
                                       + object.getTextureFPS(static_cast<int>(target->textureIndex)) * late;
            if (s.ActivateCamera == 1)
                item.currentCamera = target;
        }
        // A recycled sync stays armed and acts on each update while its source is at or past
        // Frame. One that sends its own source back to an earlier frame thereby makes it loop.
        if (s.Recycle == 0)
            s.fired = 1;
    }
    for (auto& child : item.children)
        fireSyncs(*child);
}

// Advances one item by dt, poses and renders it, then does the same for its children. The order
// matters: clocks move first, the camera is driven next, and objects, lights and levels of detail
// follow because they use the camera's new position. An override camera changes the view of the
// top call only; children get 0 and use their own cameras.
void ScriptLoader::updateFrame(demoItem& item, float dt, int useCameraOverride)
{
    const stProperties& p = item.properties.front();
    P_Camera* camera = useCameraOverride == 1 && cameraOverride ? cameraOverride : item.camera.get();
    frameTime = dt;
    for (auto& record : item.objects) {
        KF::KF_VirtualObject& object = *record->object;
        record->animFrame += object.getFPS(static_cast<int>(record->animIndex)) * dt;
        record->textureFrame += object.getTextureFPS(static_cast<int>(record->textureIndex)) * dt;
        for (unsigned i = 0, n = textureClockCount(object); i < n; ++i)
            record->textureClocks[i] += object.getTextureFPS(static_cast<int>(i)) * dt;
    }
    stObject& driver = *item.currentCamera;
    // Drives the item's own camera even while an override is looking, so that it is in the right
    // place when the override ends.
    driver.object->driveCameraFrame(item.camera.get(), static_cast<int>(driver.animIndex), driver.animFrame);
    if (item.flash)
        item.flash->update(dt);
    if (item.particle)
        item.particle->update(dt);
    if (item.uvAnimator)
        item.uvAnimator->update(dt);
    if (item.hider)
        item.hider->update(dt);
    if (P_Driver* d = P_Driver::m_initializedDriver)
        d->getTimer().setStep(dt);
    unsigned placed = 0;
    for (auto& record : item.objects) {
        // The current camera's record is a path for the camera, already used above, so it is not
        // posed as an object. It does not count in placed either.
        if (record.get() == item.currentCamera)
            continue;
        KF::KF_VirtualObject& object = *record->object;
        object.setFrame(static_cast<int>(record->animIndex), record->animFrame);
        object.setTextureFrame(static_cast<int>(record->textureIndex), record->textureFrame);
        for (unsigned i = 0, n = textureClockCount(object); i < n; ++i)
            object.setTextureFrame(static_cast<int>(i), record->textureClocks[i]);
        if (record->world)
            object.setPosition(camera->getPosition());
        if (!object.isMatrixCurrent())
            object.calculateObjectToWorldMatrix();
        ++placed;
    }
    // The lights are driven once for every object placed. A pass reads nothing the objects'
    // placing writes, and leaves what any other does, but for the negation of a negative
    // brightness, which flips the colour's alpha each pass (and all of it for a light index the
    // key frames lack): two passes leave what any even number does.
    for (unsigned pass = 0, passes = placed == 0 ? 0 : 2 - placed % 2; pass < passes; ++pass)
        driveLights(item, camera);
    // Steers detail by speed: above 70 frames per second the added distance shrinks, below 50 it
    // grows, and in between it stays, which keeps levels from flickering to and fro. With a back
    // plane at 1000 and a frame time of 0.02 s the step is 2 units. Growth stops once the back
    // plane's distance is reached.
    if (frameRateSource) {
        const float k = 0.1f * (frameTimeSource ? *frameTimeSource : DEFAULT_FRAME_TIME);
        const float back = camera->getBackPlane();
        if (*frameRateSource > 70.0f && item.lodDistance > 0)
            item.lodDistance -= back * k;
        else if (*frameRateSource < 50.0f && back > item.lodDistance)
            item.lodDistance += back * k;
    }
    for (stLod& lod : item.lods)
        for (stLodMesh& set : lod.meshSets) {
            // The flag is asked instead of the drawn state, since a replaced target is not drawn
            // itself. showLevel keeps the current index and only hides it.
            if (!(set.target->getScriptFlags() & SCRIPT_SHOWN)) {
                set.showLevel(set.current, false);
                continue;
            }
            const float distance = fastDistance(camera->getPosition(), set.target->getPosition());
            // The cast drops the fraction: with four levels, halfway through the range gives 1.5
            // and so level 1. Level 0 is the nearest.
            const auto level = std::min(
                static_cast<uint32_t>(lodLevel(camera, distance + lod.LodBias + item.lodDistance, set.count)),
                set.count - 1);
            // showLevel goes first because place writes to whichever level is current.
            set.showLevel(level, true);
            set.place(set.target->getLocalMatrix());
        }
    // Fades run on the current camera's clock, not on the target's own frames. They come after the
    // LOD loop, so showing or hiding a replaced mesh reaches its level in the next frame.
    const float f = item.currentCamera->animFrame;
    for (stFade& fade : item.fades) {
        KF::KF_VirtualObject& target = *fade.targetObject->object;
        const auto start = static_cast<float>(fade.StartFrame), end = static_cast<float>(fade.EndFrame);
        if (!fade.active && !fade.done && start <= f) {
            fade.active = 1;
            forEachMesh(target, [](P_Mesh& mesh) {
                const P_PolygonIterator first = mesh.getFirstPolygon();
                if (first.isValid() && first->material)
                    showMesh(mesh, true);
            });
        }
        if (fade.active) {
            // With start equal to end the division is avoided: t is 0 on that very frame and 1
            // after it.
            const float t = end > start ? std::clamp((f - start) / (end - start), 0.0f, 1.0f) : (f > start ? 1.0f : 0.0f);
            const float alpha = std::clamp(
                (fade.StartVertexAlpha + (fade.EndVertexAlpha - fade.StartVertexAlpha) * t) * 255.0f, 0.0f, 255.0f);
            // The closing alpha decides whether the meshes are hidden. A fade from 1 to 0 over
            // frames 100 to 200 stands at 127.5 on frame 150; at 200 it reaches 0 and the meshes
            // go. An end alpha above 0 leaves them shown.
            if (f >= end) {
                fade.active = 0;
                fade.done = 1;
                if (alpha == 0.0f)
                    forEachMesh(target, [](P_Mesh& mesh) { showMesh(mesh, false); });
            }
        }
    }
    // With a world, rendering goes through it and the scene is handed to it; the render callbacks
    // belong to the other branch.
    if (item.world) {
        item.world->updateVisibility(*camera, WORLD_FLOOD_DEPTH);
        item.world->render(*item.scene, *camera, 0, 0, 1);
    } else {
        if (preRenderCallback && item.children.empty())
            preRenderCallback(item.scene.get(), camera);
        // Overlay 1 keeps the picture already there and clears depth only, so a child can be drawn
        // over its parent. 0 clears everything and other values clear nothing.
        const int clearing =
            p.Overlay == 1 ? P_Scene::CLEAR_DEPTH : p.Overlay == 0 ? P_Scene::CLEAR_ALL : P_Scene::CLEAR_NONE;
        item.scene->render(camera, clearing, 1, 1);
        if (postRenderCallback && item.children.empty())
            postRenderCallback(item.scene.get(), camera);
    }
    reportStatistics();
    for (auto& child : item.children)
        updateFrame(*child, dt, 0);
}

// Poses the lights from the key frames of their objects, then moves the attached effects to the
// new positions. The light has to be driven first, because both the negated colour and the effects
// read back what driveLightFrame leaves in it.
void ScriptLoader::driveLights(demoItem& item, P_Camera* camera)
{
    for (stLight& l : item.lights) {
        if (!l.lightObject)
            continue;
        l.lightObject->object->driveLightFrame(l.light.get(), static_cast<int>(l.lightIndex),
                                               static_cast<int>(l.lightObject->animIndex), l.lightObject->animFrame);
        if (l.Brightness < 0) {
            G_FColor negated = l.light->getColor();
            negated *= -1.0f;
            l.light->setColor(negated);
        }
        if (l.reflection) {
            l.reflection->setPosition(l.light->getPosition());
            l.reflection->setCamera(camera);
            l.reflection->addTo(item.scene.get());
        }
        if (l.glow)
            l.glow->setPosition(l.light->getPosition());
    }
}

// Draws the item and its children as they stand, without moving clocks, firing syncs or posing
// anything. As in updateFrame, the override applies to the top item only.
void ScriptLoader::renderOnly(demoItem& item, int useCameraOverride)
{
    P_Camera* camera = useCameraOverride == 1 && cameraOverride ? cameraOverride : item.camera.get();
    item.scene->render(camera, P_Scene::CLEAR_ALL, 1, 1);
    reportStatistics();
    for (auto& child : item.children)
        renderOnly(*child, 0);
}

// Copies the counters to whichever outputs are set. It runs after each item's rendering, so after
// an update the outputs hold the values read after the last child.
void ScriptLoader::reportStatistics()
{
    if (!statisticsDevice)
        return;
    if (objectsInViewVolumeOut)
        *objectsInViewVolumeOut = P_Statistics::m_objectsInViewVolume;
    if (polygonsRenderedOut)
        *polygonsRenderedOut = P_Statistics::m_polygonsRendered;
    if (polygonsInViewVolumeOut)
        *polygonsInViewVolumeOut = P_Statistics::m_polygonsInViewVolume;
}

// Maps a distance to a fractional level from 0 to count - 1. The range is the back plane less
// LOD_NEAR_RANGE: with the back plane at 1000 it is 500, so for three levels a distance of 250
// gives 1.0, and 500 or more gives 2.0. Without a camera, or with a back plane at 500 or nearer,
// the answer is 0, as it is for a count of 0 or 1.
float ScriptLoader::lodLevel(P_Camera* camera, float distance, uint32_t count)
{
    const float range = camera ? std::max(camera->getBackPlane() - LOD_NEAR_RANGE, 0.0f) : 0.0f;
    const float r = range > 0 ? std::clamp(std::min(std::max(distance, 0.0f), range) / range, 0.0f, 1.0f) : 0.0f;
    const float last = static_cast<float>(count) - 1.0f;
    return std::clamp(r * last, 0.0f, std::max(last, 0.0f));
}

// --- unloading and look-ups ---------------------------------------------------------------

void ScriptLoader::unloadScene(demoItem* item)
{
    if (!item)
        return;
    item->flash.reset();
    item->particle.reset();
    item->uvAnimator.reset();
    item->hider.reset();
    freeBuilt(*item);
    for (auto& child : item->children)
        unloadScene(child.get());
}

// Frees what build made, finished or not; members that were not reached are null or empty, and
// resetting them does nothing. Effects and lights go before the objects, and the scene goes last
// because the others were attached to it. Parsed values stay.
void ScriptLoader::freeBuilt(demoItem& item)
{
    item.loaded = false;
    // The overlay belongs to no item, so it is taken out before the scene that contains it is
    // destroyed. In any other scene it is left alone.
    if (transitionOverlay && item.scene && transitionOverlay->getOwnerContainer() == item.scene.get())
        detachOverlay();
    // Blocks still here belong to a refused load: they stay parsed for the next one.
    for (ScriptBlock* block : {static_cast<ScriptBlock*>(item.flash.get()), static_cast<ScriptBlock*>(item.particle.get()),
                               static_cast<ScriptBlock*>(item.uvAnimator.get()), static_cast<ScriptBlock*>(item.hider.get())})
        if (block)
            block->unbind();
    item.currentCamera = nullptr;
    for (stLight& l : item.lights) {
        l.reflection.reset();
        l.glow.reset();
        l.light.reset();
        l.lightObject = nullptr;
    }
    // The sets point at meshes inside the item's objects, so they go before those objects do.
    for (stLod& lod : item.lods)
        lod.meshSets.clear();
    item.lodObjects.clear();
    item.objects.clear();
    item.world.reset();
    item.camera.reset();
    item.scene.reset();
    // These pointed at records that have just been destroyed; clearing them makes fireSyncs pass
    // over the syncs of an unloaded item.
    for (stSync& s : item.syncs)
        s.sourceObject = s.targetObject = nullptr;
    for (stSound& s : item.sounds)
        s.targetObject = nullptr;
    for (stFade& f : item.fades)
        f.targetObject = nullptr;
}

// Compares names without case and returns the first match in load order, or null. The record
// belongs to the item and lives until freeBuilt, so callers must not keep the pointer beyond that.
ScriptLoader::stObject* ScriptLoader::findObject(demoItem* item, const char* name)
{
    if (!item || !name)
        return nullptr;
    for (auto& record : item->objects)
        if (strcasecmp(record->object->getName(), name) == 0)
            return record.get();
    return nullptr;
}

bool ScriptLoader::wildcardMatch(const char* pattern, const char* text)
{
    return wildcardMatches(pattern, text);
}

// Returns the next mesh that matches the pattern on each call, and null once after the last, which
// also resets the search. The place is remembered by the pattern's text and not by the item, so a
// search left halfway would go on from there even for another item. Call it until it returns null.
P_Mesh* ScriptLoader::findObjectWildcard(demoItem* item, const char* pattern)
{
    if (m_wildcard.pattern != pattern) {
        m_wildcard.pattern = pattern;
        m_wildcard.object = 0;
        m_wildcard.mesh = 0;
    }
    if (item) {
        for (; m_wildcard.object < item->objects.size(); ++m_wildcard.object, m_wildcard.mesh = 0) {
            int index = 0;
            P_Mesh* found = nullptr;
            forEachMesh(*item->objects[m_wildcard.object]->object, [&](P_Mesh& mesh) {
                // The walk cannot be broken off, so found stops both the matching and the
                // counting. If the hit is mesh 2, index is left at 3, and the next call skips
                // meshes 0 to 2 and resumes at 3.
                if (!found && index++ >= m_wildcard.mesh && wildcardMatch(pattern, mesh.getName()))
                    found = &mesh;
            });
            if (found) {
                m_wildcard.mesh = index;
                return found;
            }
        }
    }
    m_wildcard.pattern.clear();
    m_wildcard.object = 0;
    m_wildcard.mesh = 0;
    return nullptr;
}
