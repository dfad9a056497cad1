/*
 * Loads a keyframed object from a script block and poses its meshes, a camera or lights at a given
 * time. Loading reads the 3DS scene and a VUE track for each animation block, builds the mesh set
 * against one reference track and puts tracks, playback settings and original materials into
 * m_shared, which copies of the object share; meshes, skin data and cloned materials belong to
 * each object. Playing turns seconds into a frame by the slot's rate, splits it into two keys and
 * a weight, and writes the mesh matrices. Blends begin with a write that replaces, follow with
 * writes that add, and end in renormalize.
 */
#include "scene/keyframe/KF_ObjectAnimation.h"

#include "scene/keyframe/KF_Exception.h"
#include "scene/keyframe/MaterialScript.h"
#include "scene/keyframe/ParallelFor.h"

#include <qe_core/P_Camera.h>
#include <qe_core/P_Mesh.h>
#include <qe_core/P_SourceData.h>
#include <qe_core/P_VirtualLight.h>
#include <yr_core/R_Memory.h>
#include <yr_core/R_Script.h>

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace KF {

namespace {

using Matrix4x3 = M_Matrix4x3Template<float>;
// Counts the terminator, so a name holds at most 127 characters.
constexpr size_t kPathField = 128;
// Animation slots an object may number, as many as a materials block's texture animations.
constexpr int kLastAnimationIndex = 4095;

// The keys of one load; strings in fields of 128 bytes as the script's tables give them.
struct GeometryKeys {
    char file3ds[kPathField] = {};
    int transform = 1, translate = 1, smooth = 1;
    float scale = 1;
    char skindata[kPathField] = {};
    int flipfaces = 0;
    char crossmode[kPathField] = {};
};

// The keys of one animation block. The index picks the slot, so blocks may come in any order and
// leave slots empty between them.
struct AnimationKeys {
    int index = 0;
    char vue[kPathField] = {};
    int trOnly = 0;
    float scale = 1, fps = 35;
    char interpolation[kPathField] = {};
    int removeLights = 1, removeCamera = 1, looping = 1;
};

void parseGeometry(const R_Script& script, GeometryKeys& k)
{
    const R_Script::Variables table[] = {
        {"3ds", k.file3ds, nullptr, R_Script::t_string, sizeof k.file3ds},
        {"transform", &k.transform, "TRUE", R_Script::t_int},
        {"translate", &k.translate, "TRUE", R_Script::t_int},
        {"smooth", &k.smooth, "TRUE", R_Script::t_int},
        {"scale", &k.scale, "1.0", R_Script::t_float},
        {"skindata", k.skindata, "", R_Script::t_string, sizeof k.skindata},
        {"flipfaces", &k.flipfaces, "FALSE", R_Script::t_int},
        {"crossmode", k.crossmode, "normalized", R_Script::t_string, sizeof k.crossmode},
        {nullptr, nullptr, nullptr, R_Script::t_int},
    };
    script.parse(table, "geometry", 0, true);
}

// Called twice for each block, once to size the slots and once to load them, so it must do no more
// than read and check.
void parseAnimation(const R_Script& script, unsigned index, AnimationKeys& k)
{
    const R_Script::Variables table[] = {
        {"index", &k.index, nullptr, R_Script::t_int},
        {"vue", k.vue, nullptr, R_Script::t_string, sizeof k.vue},
        {"tr-only", &k.trOnly, "FALSE", R_Script::t_int},
        {"scale", &k.scale, "1.0", R_Script::t_float},
        {"fps", &k.fps, "35.0", R_Script::t_float},
        {"interpolation", k.interpolation, "linear", R_Script::t_string, sizeof k.interpolation},
        {"removelights", &k.removeLights, "TRUE", R_Script::t_int},
        {"removecamera", &k.removeCamera, "TRUE", R_Script::t_int},
        {"looping", &k.looping, "TRUE", R_Script::t_int},
        {nullptr, nullptr, nullptr, R_Script::t_int},
    };
    script.parse(table, "animation", index, true);
    // The index is later cast to size_t and used on the slot vectors, so a negative one has to be
    // stopped here.
    if (k.index < 0)
        throwInvalidParameter(script.staticNesting(), "\"Index\" must not be negative");
    // Bounds the vectors sized from the highest index: 4095 gives 4096 slots.
    if (k.index > kLastAnimationIndex)
        throwInvalidParameter(script.staticNesting(), R_STR("\"Index\" must not be above %d", kLastAnimationIndex));
}

// The file name with its extension, refused when it would not fit the 128-byte field.
std::string withExtension(const R_Script& script, const char* key, const char* value, const char* ext)
{
    // The length is checked after the extension is ensured, since the extension counts towards the
    // limit.
    std::string name = value;
    KF_VirtualObject::ensureExtension(name, ext);
    if (name.size() >= kPathField)
        throwInvalidParameter(script.staticNesting(), R_STR("\"%s\" names a file longer than 127 characters", key));
    return name;
}

// Scales a 4x3 matrix by w (all twelve values).
Matrix4x3 scaleMatrix(const Matrix4x3& m, float w)
{
    Matrix4x3 out;
    for (int r = 0; r < 3; ++r)
        out.row[r] = m.row[r] * w;
    out.translation = m.translation * w;
    return out;
}

// Adds all twelve values. Weighted rotations added this way are in general no longer a rotation:
// half of row (1,0,0) plus half of (0,1,0) is (0.5,0.5,0), about 0.71 long. That is why the blends
// finish with renormalize.
Matrix4x3 addMatrix(const Matrix4x3& a, const Matrix4x3& b)
{
    Matrix4x3 out;
    for (int r = 0; r < 3; ++r)
        out.row[r] = a.row[r] + b.row[r];
    out.translation = a.translation + b.translation;
    return out;
}

// A followed by B for row vectors.
Matrix4x3 followedBy(const Matrix4x3& a, const Matrix4x3& b)
{
    Matrix4x3 out;
    for (int r = 0; r < 3; ++r)
        out.row[r] = M_Matrix3Template<float>::transform(a.row[r], b.row);
    // The offset of a passes through b's rows before b's own offset is added, as a point moved by
    // a and then by b would.
    out.translation = M_Matrix3Template<float>::transform(a.translation, b.row) + b.translation;
    return out;
}

void normalizeRow(Vector3& row)
{
    row.normalize();
}

// Gram-Schmidt over the three rows in order.
void orthonormalize(Vector3 (&row)[3])
{
    // The part of v that lies along onto. Dividing by onto's squared length makes it right for
    // rows that are not of unit length, and a zero row takes nothing away instead of dividing by
    // zero.
    const auto project = [](const Vector3& v, const Vector3& onto) {
        const float d = Vector3::dot(onto, onto);
        return onto * (d != 0.0f ? Vector3::dot(v, onto) / d : 0.0f);
    };
    // The order decides what survives: row 0 keeps its direction, row 1 loses its part along row
    // 0, and row 2 loses its parts along both.
    normalizeRow(row[0]);
    row[1] = row[1] - project(row[1], row[0]);
    normalizeRow(row[1]);
    row[2] = row[2] - project(row[2], row[0]) - project(row[2], row[1]);
    normalizeRow(row[2]);
}

} // namespace

KF_ObjectAnimation::KF_ObjectAnimation() = default;

KF_ObjectAnimation::KF_ObjectAnimation(const char* kfFile, const char* blockName)
{
    load(kfFile, blockName);
}

// The copy shares tracks and settings with the source but gets its own meshes, skin data and
// materials. It starts at time 0 of the first filled slot, not in the source's current pose,
// because attachMeshes sets that pose. The base is built afresh, so name and flags are set by
// hand.
KF_ObjectAnimation::KF_ObjectAnimation(const KF_ObjectAnimation& source) : KF_VirtualObject()
{
    m_shared = source.m_shared;
    if (source.m_meshSet)
        m_meshSet = cloneMeshSet(*source.m_meshSet);
    if (source.m_skin)
        m_skin = copySkinData(*source.m_skin);
    if (m_meshSet && source.m_materials)
        attachMeshes(*source.m_materials);
    setName(*source.getName() ? R_STR("Clone of %s", source.getName()) : "KF_ObjectAnimation clone");
    setFlags(source.getFlags());
}

KF_ObjectAnimation::~KF_ObjectAnimation()
{
    release();
}

const char* KF_ObjectAnimation::getObjectType() const
{
    return "KF_ObjectAnimation";
}

// Leaves the object empty and ready for another load. The mesh set keeps plain pointers to the
// keyframes and placements in m_shared, so it goes before this object lets go of the shared data;
// copies that hold the same data keep it alive.
void KF_ObjectAnimation::release()
{
    if (m_meshSet)
        removeMeshSet(*m_meshSet);
    m_meshSet.reset();
    m_materials.reset();
    m_shared.reset();
    m_skin.reset();
}

// The old contents go before the script is opened, so a script that fails to load leaves the
// object empty and not in its former state.
void KF_ObjectAnimation::load(const char* kfFile, const char* blockName)
{
    release();
    R_Script script(kfFile);
    loadScript(script, blockName);
}

void KF_ObjectAnimation::loadFromScript(R_Script& script, const char* blockName)
{
    release();
    loadScript(script, blockName);
}

// Builds everything in locals and moves it into the members near the end, so an error while
// reading files or checking keys leaves the object without meshes or tracks, though already named.
void KF_ObjectAnimation::loadScript(R_Script& script, const char* blockName)
{
    setName(blockName);
    const R_Script::BlockCount top[] = {{blockName, 1, 1}, {nullptr, 0, 0}};
    script.blockCheck(top, true);
    script.lock(blockName, 0);
    // Leaves the object block however loading ends.
    struct Unlock {
        R_Script& script;
        ~Unlock() { script.unlock(); }
    } unlock{script};
    const R_Script::BlockCount nested[] = {{"geometry", 1, 1}, {"animation", 0, -1}, {"materials", 0, 1}, {nullptr, 0, 0}};
    script.blockCheck(nested, false);

    GeometryKeys geometry;
    parseGeometry(script, geometry);
    // First pass, only to find the highest index. Blocks numbered 0 and 3 give four slots with 1
    // and 2 empty; no blocks at all still give one slot.
    const unsigned blocks = script.count("animation");
    int slots = 1;
    for (unsigned i = 0; i < blocks; ++i) {
        AnimationKeys keys;
        parseAnimation(script, i, keys);
        slots = std::max(slots, keys.index + 1);
    }

    auto shared = std::make_shared<stSharedAnimation>();
    shared->slots.resize(static_cast<size_t>(slots));
    shared->params.resize(static_cast<size_t>(slots));
    const std::string file3ds = withExtension(script, "3ds", geometry.file3ds, ".3ds");
    // The axes are converted once, before the scene is handed to the track readers and the mesh
    // builder; each track gets its own conversion after reading.
    shared->scene = read3DS(file3ds.c_str());
    convert3DSAxes(*shared->scene);

    // The spelling must match exactly, case included. The number chosen steers renormalize: 0
    // leaves blended matrices as they are, 1 brings each row to unit length, 2 also makes the rows
    // perpendicular.
    if (!std::strcmp(geometry.crossmode, "linear"))
        shared->crossMode = 0;
    else if (!std::strcmp(geometry.crossmode, "normalized"))
        shared->crossMode = 1;
    else if (!std::strcmp(geometry.crossmode, "orthonormalized"))
        shared->crossMode = 2;
    else
        throwInvalidParameter(script.staticNesting(),
                              "\"CrossMode\" can only take values \"linear\", \"normalized\" and \"orthonormalized\"!");

    // Stays null when the script names no skin file.
    std::unique_ptr<stSkinData> skin;
    if (*geometry.skindata)
        skin = readSkinData(withExtension(script, "skindata", geometry.skindata, ".skd").c_str());

    // The track of the block before, in script order and not in slot order. As each track must
    // agree with the one before it, all of them end up with the same object names and counts.
    const stVUEData* previous = nullptr;
    for (unsigned i = 0; i < blocks; ++i) {
        AnimationKeys keys;
        parseAnimation(script, i, keys);
        const std::string vue = withExtension(script, "vue", keys.vue, ".vue");
        auto data = readVUE(*shared->scene, vue.c_str(), keys.trOnly, keys.removeLights, keys.removeCamera);
        convertKeyframeAxes(*data);
        if (previous) {
            // Names are compared over the shorter of the two lists first, so the error can name
            // the first pair that differs. The whole field is compared, bytes after the terminator
            // included.
            const int common = std::min(data->transformCount(), previous->transformCount());
            for (int j = 0; j < common; ++j)
                if (std::memcmp(data->transformNames[static_cast<size_t>(j)].data(),
                                previous->transformNames[static_cast<size_t>(j)].data(), VUE_NAME_FIELD) != 0)
                    throwInvalidGeometry(R_STR("VUE objects \"%s\" and \"%s\"\ndiffer when loading \"%s\"\n%s",
                                               data->transformNames[static_cast<size_t>(j)].data(),
                                               previous->transformNames[static_cast<size_t>(j)].data(), vue.c_str(),
                                               script.staticNesting()));
            // Catches tracks whose shared names agree but whose lengths differ, such as 3
            // transforms against 4.
            if (data->transformCount() != previous->transformCount() || data->morphCount() != previous->morphCount())
                throwInvalidGeometry(
                    R_STR("VUE \"%s\" differs from previously loaded one\n%s", vue.c_str(), script.staticNesting()));
        }
        // Settings lie at the same index as their track, so a later block with the same index
        // overwrites both.
        stAnimationParams& params = shared->params[static_cast<size_t>(keys.index)];
        params.fps = keys.fps;
        if (!std::strcmp(keys.interpolation, "none"))
            params.interpolation = 0;
        else if (!std::strcmp(keys.interpolation, "linear"))
            params.interpolation = 1;
        else
            throwInvalidParameter(script.staticNesting(), "\"Interpolation\" can only take values \"none\" and \"linear\"");
        params.scale = keys.scale;
        params.looping = keys.looping;
        // A slot named twice keeps the later block's data; the earlier data goes now.
        shared->slots[static_cast<size_t>(keys.index)] = std::move(data);
        // Taken from the slot because data is empty after the move. The track stays alive there
        // until the next comparison is done, even when the next block replaces it.
        previous = shared->slots[static_cast<size_t>(keys.index)].get();
        // The last block wins, not the highest index: blocks numbered 5 and then 2 make six slots
        // with slot 2 as the reference.
        shared->referenceSlot = keys.index;
    }
    // Without animation blocks a track made from the scene itself fills slot 0, so the steps below
    // and later playback have a track to work with.
    if (blocks == 0) {
        shared->slots[0] = newStaticVUE(*shared->scene);
        convertKeyframeAxes(*shared->slots[0]);
    }

    stVUEData& reference = *shared->slots[static_cast<size_t>(shared->referenceSlot)];
    auto meshSet = buildMeshSet(*shared->scene, reference, geometry.smooth, file3ds.c_str());
    // The meshes were built from the reference alone, so each other filled slot is checked against
    // them before it can be played.
    for (int s = 0; s < slots; ++s)
        if (s != shared->referenceSlot && shared->slots[static_cast<size_t>(s)])
            checkMorphTargets(*meshSet, *shared->slots[static_cast<size_t>(s)], file3ds.c_str());
    if (script.isParent("materials", 0)) {
        script.lock("materials", 0);
        // Leaves the materials block at the end of this branch, before the outer guard leaves the
        // object block; the two locks have to be undone in reverse order.
        struct UnlockMaterials {
            R_Script& script;
            ~UnlockMaterials() { script.unlock(); }
        } unlockMaterials{script};
        applyMaterialScript(*this, shared->materialSet, *meshSet, script);
    } else {
        hideUnmaterialedMeshes(*meshSet);
    }
    prepareMeshSet(*meshSet, *shared->scene, reference, geometry.transform, geometry.translate, geometry.scale);
    if (geometry.flipfaces)
        flipMeshSetWinding(*meshSet);
    // The reference has already gone through prepareMeshSet with the geometry scale. The other
    // filled slots are scaled by the geometry scale times their own: 0.5 and 4 give 2.
    for (int s = 0; s < slots; ++s)
        if (s != shared->referenceSlot && shared->slots[static_cast<size_t>(s)])
            scaleKeyframePositions(*shared->slots[static_cast<size_t>(s)],
                                   geometry.scale * shared->params[static_cast<size_t>(s)].scale);

    // One entry for each slot, left as it was created where the slot is empty. Playback hands out
    // the address of an entry, so this vector must not be resized once the object is in use.
    shared->placements.resize(static_cast<size_t>(slots));
    for (int s = 0; s < slots; ++s)
        if (const stVUEData* data = shared->slots[static_cast<size_t>(s)].get())
            shared->placements[static_cast<size_t>(s)] = transformPlacements(*meshSet, *data);
    // Members are set before attachMeshes runs, since it reads the mesh set, the slot count and
    // the tracks through them.
    m_shared = std::move(shared);
    m_meshSet = std::move(meshSet);
    m_skin = std::move(skin);
    attachMeshes(m_shared->materialSet);
    // Each mesh's own buffers only: the meshes are done side by side.
    std::vector<P_Mesh*>& meshes = m_meshSet->meshes;
    parallelFor(meshes.size(), [&meshes](size_t i) {
        P_Mesh* mesh = meshes[i];
        // The normals mark the planes over the sorted chain, so the sort does not mark them first.
        if (P_SourceData* source = mesh->getSourceData())
            source->getPolygonBuffer().groupByMaterial();
        mesh->calculateNormals();
        mesh->calculateBoundingVolumes();
    });
}

// Puts the meshes under this object, gives them their own clone of the materials and sets a first
// pose. Loading passes the shared material set, copying passes the source object's own. Needs
// m_meshSet and m_shared to be in place.
void KF_ObjectAnimation::attachMeshes(const stMaterialSet& source)
{
    addMeshSetTo(*m_meshSet, this);
    m_materials = cloneMaterialSet(source);
    for (P_Mesh* mesh : m_meshSet->meshes)
        bindClonedMaterials(*mesh, source, *m_materials);
    // Slot 0 can be empty: if the only block is numbered 3, the object starts at time 0 of slot 3.
    for (int s = 0; s < getAnimationCount(); ++s)
        if (slotData(s)) {
            setTime(s, 0);
            break;
        }
}

// The one gate to a slot's track. Null stands for nothing loaded, an index out of range, or a slot
// that no block filled, so callers need just this test.
const stVUEData* KF_ObjectAnimation::slotData(int slot) const
{
    if (!m_shared || slot < 0 || slot >= m_shared->slotCount())
        return nullptr;
    return m_shared->slots[static_cast<size_t>(slot)].get();
}

// Turns a frame time into two neighbouring keys and the share t of the second. The slot must be
// filled, because slotData is dereferenced without a test.
void KF_ObjectAnimation::splitFrame(int slot, float frame, int& k0, int& k1, float& t) const
{
    const stVUEData& d = *slotData(slot);
    const stAnimationParams& params = m_shared->params[static_cast<size_t>(slot)];
    const int n = d.frameCount;
    float f = wrapFrameTime(frame, static_cast<float>(n));
    // A NaN or infinite time would make the casts to int below undefined, so it plays as frame 0.
    if (!std::isfinite(f))
        f = 0;
    // Without looping, the last key must not blend into the first. Squeezing the time keeps it
    // below the last key: with 10 frames, 9.5 becomes 8.55, which lies between keys 8 and 9, while
    // a looping slot blends 9 with 0.
    if (!params.looping && params.interpolation == 1)
        f = f * static_cast<float>(n - 1) / static_cast<float>(n);
    const float k = std::floor(f);
    t = f - k;
    k0 = wrapFrameIndex(static_cast<int>(k), n);
    // One past the last key comes back to the start, so with 10 frames key 9 is followed by key 0.
    k1 = wrapFrameIndex(static_cast<int>(k) + 1, n);
}

// Writes one slot's pose into the meshes with the given weight, replacing what is there or, with
// accumulate set, adding to it. Returns 0 and leaves the meshes alone if the slot is not filled.
// It does not renormalize; the blends do so once, after their last write.
int KF_ObjectAnimation::applyAnimationFrame(int slot, float frame, float weight, int accumulate)
{
    const stVUEData* data = slotData(slot);
    if (!data || !m_meshSet)
        return 0;
    int k0, k1;
    float t;
    splitFrame(slot, frame, k0, k1, t);
    // The mesh set plays whichever track it points to, so both pointers are switched to this slot
    // before the frame is set.
    m_meshSet->keyframes = data;
    m_meshSet->placements = &m_shared->placements[static_cast<size_t>(slot)];
    const int interpolation = m_shared->params[static_cast<size_t>(slot)].interpolation;
    if (interpolation == 0) {
        setMeshSetFrame(*m_meshSet, k0, weight, accumulate);
    } else if (interpolation == 1) {
        // The two weights add up to the weight asked for: t of 0.25 and a weight of 0.5 give 0.375
        // and 0.125.
        setMeshSetFrames(*m_meshSet, k0, (1.0f - t) * weight, k1, t * weight, accumulate);
    }
    return 1;
}

// Repairs the rows of every mesh matrix after a weighted sum, in the way the crossmode key chose;
// translations stay as summed. Both repairs also drop any scale held in the rows.
void KF_ObjectAnimation::renormalize()
{
    if (!m_meshSet || !m_shared || m_shared->crossMode == 0)
        return;
    for (P_Mesh* mesh : m_meshSet->meshes) {
        Matrix4x3& m = mesh->accessLocalMatrix();
        if (m_shared->crossMode == 1)
            for (Vector3& row : m.row)
                normalizeRow(row);
        else
            orthonormalize(m.row);
        // The rows were changed in place through accessLocalMatrix, so the mesh has to be told.
        mesh->invalidateMatrices();
    }
}

int KF_ObjectAnimation::uploadTextures()
{
    return m_materials ? uploadMaterialTextures(*m_materials) : 0;
}

int KF_ObjectAnimation::getMeshCount()
{
    return m_meshSet ? m_meshSet->objectCount() : 0;
}

// Restarts the walk that getNextMesh continues. The cursor lies in the shared data, so walks over
// an object and its copies must not be interleaved.
P_VirtualObject* KF_ObjectAnimation::getFirstMesh()
{
    if (!m_shared)
        return nullptr;
    m_shared->meshCursor = 0;
    return getNextMesh();
}

P_VirtualObject* KF_ObjectAnimation::getNextMesh()
{
    if (!m_shared || !m_meshSet)
        return nullptr;
    return meshSetItem(*m_meshSet, m_shared->meshCursor++);
}

int KF_ObjectAnimation::getAnimationCount()
{
    return m_shared ? m_shared->slotCount() : 0;
}

int KF_ObjectAnimation::getFrameCount(int slot)
{
    const stVUEData* data = slotData(slot);
    return data ? data->frameCount : 0;
}

// An fps of 0 gives a duration of 0 instead of a division by zero. 70 frames at 35 fps last 2
// seconds.
float KF_ObjectAnimation::getDuration(int slot)
{
    const float fps = getFPS(slot);
    return fps != 0.0f ? static_cast<float>(getFrameCount(slot)) * (1.0f / fps) : 0.0f;
}

float KF_ObjectAnimation::getFPS(int slot)
{
    return m_shared && slot >= 0 && slot < m_shared->slotCount() ? m_shared->params[static_cast<size_t>(slot)].fps : 0.0f;
}

// The rate belongs to the shared settings, so it changes for every copy of this object as well.
void KF_ObjectAnimation::setFPS(int slot, float fps)
{
    if (m_shared && slot >= 0 && slot < m_shared->slotCount())
        m_shared->params[static_cast<size_t>(slot)].fps = fps;
}

// Seconds become frames by the slot's own rate: 2 seconds at 35 fps is frame 70.
int KF_ObjectAnimation::setTime(int slot, float seconds)
{
    return setFrame(slot, seconds * getFPS(slot));
}

int KF_ObjectAnimation::setFrame(int slot, float frame)
{
    return applyAnimationFrame(slot, frame, 1.0f, 0);
}

// Stores the local matrices in mesh order and nothing else. A pose knows its meshes by position
// alone, so it fits objects whose meshes come in the same order.
void KF_ObjectAnimation::savePose(stPose& pose)
{
    pose.matrices.clear();
    if (m_meshSet)
        for (const P_Mesh* mesh : m_meshSet->meshes)
            pose.matrices.push_back(mesh->getLocalMatrix());
}

void KF_ObjectAnimation::applyPose(const stPose& pose)
{
    KF::applyPose(pose, *this, 1.0f, 0);
}

// Writes a saved pose, weighted, over the current matrices or on top of them. Leaves renormalizing
// to the caller, since more poses may still be added.
void applyPose(const stPose& pose, KF_ObjectAnimation& object, float weight, int accumulate)
{
    const stMeshSet* set = object.getMeshSet();
    if (!set)
        return;
    // A pose of another length is applied as far as both lists reach; meshes beyond it keep their
    // matrices.
    const size_t count = std::min(pose.matrices.size(), set->meshes.size());
    for (size_t i = 0; i < count; ++i) {
        P_Mesh& mesh = *set->meshes[i];
        const Matrix4x3& entry = pose.matrices[i];
        if (accumulate)
            mesh.accessLocalMatrix() = addMatrix(mesh.getLocalMatrix(), scaleMatrix(entry, weight));
        else
            mesh.accessLocalMatrix() = weight == 1.0f ? entry : scaleMatrix(entry, weight);
        mesh.invalidateMatrices();
    }
}

// Ignores case and does not stop at a match, so the last of several meshes with the same name is
// returned. With no match the reference comes back as constructed.
stMeshRef KF_ObjectAnimation::findMesh(const char* name)
{
    stMeshRef ref;
    if (!m_meshSet || !name)
        return ref;
    for (int i = 0; i < m_meshSet->objectCount(); ++i)
        if (!strcasecmp(m_meshSet->meshes[static_cast<size_t>(i)]->getName(), name)) {
            ref.mesh = m_meshSet->meshes[static_cast<size_t>(i)];
            ref.object = this;
            ref.meshNumber = i;
        }
    return ref;
}

// Blends pose2 into pose after moving pose2 so that the reference mesh lies where pose has it.
// Only the listed meshes are blended; the rest take pose as it is, and a null list means all of
// them do. The weight is pose's share.
int KF_ObjectAnimation::blendAlignedPose(const stPose* pose, float weight, const stPose* pose2, stMeshRef reference,
                                         const stMeshRefList* meshes)
{
    if (!pose || !pose2 || !m_meshSet)
        return 0;
    const auto inRange = [&](int k) {
        return k >= 0 && static_cast<size_t>(k) < pose->matrices.size() && static_cast<size_t>(k) < pose2->matrices.size()
            && k < m_meshSet->objectCount();
    };
    const int b = reference.meshNumber;
    if (!inRange(b))
        return 0;
    // Every number is checked before anything is written, so a return of 0 leaves the meshes
    // untouched.
    if (meshes)
        for (const stMeshRef& ref : meshes->refs)
            if (!inRange(ref.meshNumber))
                return 0;
    const Matrix4x3& p2 = pose2->matrices[static_cast<size_t>(b)];
    Matrix4x3 a;
    // A true inverse and not a transpose, so rows that carry scale are undone too.
    M_Matrix3Template<float> inverse(p2.row[0], p2.row[1], p2.row[2]);
    inverse.invert();
    for (int r = 0; r < 3; ++r)
        a.row[r] = inverse.row[r];
    // Undoing x*R + T means subtracting T first, which leaves -T times the inverse rows as the
    // offset.
    a.translation = M_Matrix3Template<float>::transform(p2.translation, inverse.row) * -1.0f;
    // Undoes the reference's place in pose2, then applies its place in pose. For the reference
    // itself, pose2 followed by m is exactly its matrix in pose, so it stays put whatever the
    // weight.
    const Matrix4x3 m = followedBy(a, pose->matrices[static_cast<size_t>(b)]);
    KF::applyPose(*pose, *this, 1.0f, 0);
    if (meshes)
        for (const stMeshRef& ref : meshes->refs) {
            const auto k = static_cast<size_t>(ref.meshNumber);
            P_Mesh& mesh = *m_meshSet->meshes[k];
            // Both sides come from the saved poses and not from the mesh, so a mesh listed twice
            // gets the same result as one listed once.
            mesh.accessLocalMatrix() = addMatrix(scaleMatrix(pose->matrices[k], weight),
                                                 scaleMatrix(followedBy(pose2->matrices[k], m), 1.0f - weight));
            mesh.invalidateMatrices();
        }
    renormalize();
    return 1;
}

// The first pose replaces and the second adds with the remaining weight. If pose is null, pose2 is
// added to whatever the meshes hold, so the caller must have put a fitting weighted pose there.
int KF_ObjectAnimation::blendPoses(const stPose* pose, float weight, const stPose* pose2)
{
    if (pose)
        KF::applyPose(*pose, *this, weight, 0);
    if (pose2)
        KF::applyPose(*pose2, *this, 1.0f - weight, 1);
    renormalize();
    return 1;
}

int KF_ObjectAnimation::blendPoseTime(const stPose* pose, float weight, int slot, float seconds)
{
    return blendPoseFrame(pose, weight, slot, seconds * getFPS(slot));
}

// Goes from a saved pose into a playing slot, which gets 1 - weight. A null pose adds the slot to
// the current matrices. If the slot is not filled, 0 is returned with only the weighted pose
// applied.
int KF_ObjectAnimation::blendPoseFrame(const stPose* pose, float weight, int slot, float frame)
{
    if (pose)
        KF::applyPose(*pose, *this, weight, 0);
    const int ok = applyAnimationFrame(slot, frame, 1.0f - weight, 1);
    renormalize();
    return ok;
}

// Each time is converted by its own slot's rate, so slots with different rates can be mixed.
int KF_ObjectAnimation::blendThreeTimes(int slot1, float seconds1, float weight1, int slot2, float seconds2,
                                        float weight2, int slot3, float seconds3)
{
    return blendThreeFrames(slot1, seconds1 * getFPS(slot1), weight1, slot2, seconds2 * getFPS(slot2), weight2, slot3,
                            seconds3 * getFPS(slot3));
}

int KF_ObjectAnimation::blendTwoTimes(int slot1, float seconds1, float weight1, int slot2, float seconds2)
{
    return blendTwoFrames(slot1, seconds1 * getFPS(slot1), weight1, slot2, seconds2 * getFPS(slot2));
}

// The third slot gets what the others leave: 0.5 and 0.3 leave 0.2. The chain stops at the first
// slot that fails, and what has been written by then is still renormalized.
int KF_ObjectAnimation::blendThreeFrames(int slot1, float frame1, float weight1, int slot2, float frame2, float weight2,
                                         int slot3, float frame3)
{
    const int ok = applyAnimationFrame(slot1, frame1, weight1, 0) && applyAnimationFrame(slot2, frame2, weight2, 1)
        && applyAnimationFrame(slot3, frame3, 1.0f - (weight1 + weight2), 1);
    renormalize();
    return ok;
}

int KF_ObjectAnimation::blendTwoFrames(int slot1, float frame1, float weight1, int slot2, float frame2)
{
    // The first write must replace and the second add; a first weight of 0.7 leaves 0.3 for the
    // second slot.
    const int ok = applyAnimationFrame(slot1, frame1, weight1, 0) && applyAnimationFrame(slot2, frame2, 1.0f - weight1, 1);
    renormalize();
    return ok;
}

int KF_ObjectAnimation::getTextureAnimationCount()
{
    return m_materials ? textureAnimationCount(*m_materials) : 0;
}

int KF_ObjectAnimation::getTextureFrameCount(int animation)
{
    return m_materials ? textureAnimationFrames(*m_materials, animation) : 0;
}

float KF_ObjectAnimation::getTextureDuration(int animation)
{
    const float fps = getTextureFPS(animation);
    return fps != 0.0f ? static_cast<float>(getTextureFrameCount(animation)) * (1.0f / fps) : 0.0f;
}

float KF_ObjectAnimation::getTextureFPS(int animation)
{
    return m_materials ? textureAnimationFPS(*m_materials, animation) : 0.0f;
}

// Unlike setFPS, this acts on the object's own cloned materials.
void KF_ObjectAnimation::setTextureFPS(int animation, float fps)
{
    if (m_materials)
        setTextureAnimationFPS(*m_materials, animation, fps);
}

int KF_ObjectAnimation::setTextureTime(int animation, float seconds)
{
    return setTextureFrame(animation, seconds * getTextureFPS(animation));
}

int KF_ObjectAnimation::setTextureFrame(int animation, float frame)
{
    return m_materials ? KF::setTextureFrame(*m_materials, animation, frame) : 0;
}

int KF_ObjectAnimation::hasCamera(int slot)
{
    const stVUEData* data = slotData(slot);
    return data && data->hasCamera() ? 1 : 0;
}

int KF_ObjectAnimation::driveCameraTime(P_Camera* camera, int slot, float seconds)
{
    if (!slotData(slot))
        return 0;
    return driveCameraFrame(camera, slot, seconds * getFPS(slot));
}

// Returns 0 without a camera object or a camera track in the slot, and 1 otherwise.
int KF_ObjectAnimation::driveCameraFrame(P_Camera* camera, int slot, float frame)
{
    if (!camera || !hasCamera(slot))
        return 0;
    const stVUEData& d = *slotData(slot);
    const bool blended = playTrack(slot, frame, [&](int k, float weight, int accumulate) {
        setCameraFrame(*camera, d, k, weight, accumulate);
    });
    if (blended) {
        // Two blended keys leave rows that are no longer unit length or perpendicular, so they are
        // repaired here whatever the crossmode; a single key is used as it was set.
        orthonormalize(camera->accessLocalMatrix().row);
        camera->invalidateMatrices();
    }
    return 1;
}

int KF_ObjectAnimation::getLightCount(int slot)
{
    const stVUEData* data = slotData(slot);
    return data ? data->lightCount() : 0;
}

// The name points into the slot's track, so it must not be used after the shared data is gone.
const char* KF_ObjectAnimation::getLightName(int light, int slot)
{
    // An unfilled slot counts 0 lights, so this test also ensures that slotData below is not null.
    if (light < 0 || light >= getLightCount(slot))
        return nullptr;
    return slotData(slot)->lightNames[static_cast<size_t>(light)].data();
}

int KF_ObjectAnimation::driveLightTime(P_VirtualLight* lightObject, int light, int slot, float seconds)
{
    if (!slotData(slot))
        return 0;
    return driveLightFrame(lightObject, light, slot, seconds * getFPS(slot));
}

int KF_ObjectAnimation::driveLightFrame(P_VirtualLight* lightObject, int light, int slot, float frame)
{
    if (!lightObject || light < 0 || light >= getLightCount(slot))
        return 0;
    const stVUEData& d = *slotData(slot);
    playTrack(slot, frame, [&](int k, float weight, int accumulate) {
        setLightFrame(*lightObject, light, d, k, weight, accumulate);
    });
    return 1;
}

// Plays a camera or light track through a callback that takes key, weight and accumulate. The slot
// must be filled. Returns true only if two keys were blended, which tells the caller that the
// result needs repair.
template <class Set>
bool KF_ObjectAnimation::playTrack(int slot, float frame, Set set) const
{
    int k0, k1;
    float t;
    splitFrame(slot, frame, k0, k1, t);
    switch (m_shared->params[static_cast<size_t>(slot)].interpolation) {
    case 0: set(k0, 1.0f, 0); return false;
    // The first key replaces and the second adds, with weights that sum to 1: t of 0.25 gives 0.75
    // and 0.25.
    case 1:
        set(k0, 1.0f - t, 0);
        set(k1, t, 1);
        return true;
    default: return false;  // another interpolation value changes nothing
    }
}

} // namespace KF
