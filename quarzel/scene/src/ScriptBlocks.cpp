/*
 * Runs the script-driven effects of a demo item: colour flashes, hiding and showing meshes,
 * scrolling texture coordinates, and particle systems attached to objects. Each block goes through
 * the same life: parse adds one entry per script block, bind resolves names to objects of the
 * item, update acts on the entries, and unbind drops those pointers again. Flashes and hides are
 * timed by the current camera's animation frame and fire once until reset, while scrolling and
 * particles run on the time step. Targets are borrowed from the item, so they are valid only
 * between bind and unbind.
 */
#include "scene/ScriptBlocks.h"

#include "scene/LensEffects.h"
#include "scene/keyframe/KF_ObjectAnimation.h"
#include "scene/keyframe/KF_VertexAnimation.h"
#include "scene/particles/PS_ParticleSystem.h"

#include <qe_core/P_Mesh.h>
#include <qe_core/P_Scene.h>
#include <yr_core/R_Script.h>
#include <yr_core/R_System.h>

#include <algorithm>
#include <cstring>
#include <strings.h>

ScriptBlock::~ScriptBlock() = default;

void ScriptBlock::bind(ScriptLoader::demoItem* item)
{
    m_item = item;
}

void ScriptBlock::update(float) {}

void ScriptBlock::unbind()
{
    m_item = nullptr;
}

// Stores the item even when a check fails, so update can still read its camera. The checks run in
// order and only the first problem is logged: the scene is not touched without an item. True means
// item, scene and entries are all there.
bool ScriptBlock::bindTo(ScriptLoader::demoItem* item, bool empty, const char* noItem, const char* noScene,
                         const char* noEntries)
{
    m_item = item;
    const char* problem = !item ? noItem : !item->scene ? noScene : empty ? noEntries : nullptr;
    if (problem)
        Sys->verbose("%s", problem);
    return !problem;
}

// Compares without regard to case and stops at the first match; if that match is not a P_Mesh the
// result is null. The walk uses the object's own cursor, so it must not run inside another walk
// over the same object.
P_Mesh* ScriptBlock::meshNamed(KF::KF_VirtualObject& object, const std::string& name)
{
    for (P_VirtualObject* mesh = object.getFirstMesh(); mesh; mesh = object.getNextMesh())
        if (strcasecmp(mesh->getName(), name.c_str()) == 0)
            return dynamic_cast<P_Mesh*>(mesh);
    return nullptr;
}

// Gives 0 without an item or camera, so entries that start at frame 0 or below are due even then.
float ScriptBlock::cameraFrame() const
{
    return m_item && m_item->currentCamera ? m_item->currentCamera->animFrame : 0.0f;
}

Glare* newGlare()
{
    return new Glare();
}

// The object leaves its container before it is deleted, so the container keeps no pointer to freed
// memory. Null is accepted.
void removeAndDelete(P_BaseObject* object)
{
    if (!object)
        return;
    object->remove();
    delete object;
}

// --- [Flash] ------------------------------------------------------------------------------

ScriptFlash::~ScriptFlash()
{
    // Only an active flash holds a glare; a finished one has deleted it and set the pointer to
    // null.
    for (stFlash& flash : m_entries)
        if (flash.active)
            removeAndDelete(flash.glare);
}

void ScriptFlash::parse(R_Script* script, const char* blockName)
{
    Sys->verbose("Adding Flash-block.\n");
    m_entries.emplace_back();
    stFlash& flash = m_entries.back();
    // -1 stands for a key that the script left out.
    float start = -1.0f, middle = -1.0f, end = -1.0f;
    M_Vector3Template<float> colour;
    char alphaMode[64] = "";
    const R_Script::Variables keys[] = {
        {"StartFrame", &start, "-1.0", R_Script::t_float},
        {"MiddleFrame", &middle, "-1.0", R_Script::t_float},
        {"EndFrame", &end, "-1.0", R_Script::t_float},
        {"Color", &colour, "(0.0,0.0,0.0)", R_Script::t_float3},
        {"AlphaMode", alphaMode, "", R_Script::t_string, sizeof alphaMode},
        {nullptr, nullptr, nullptr, R_Script::t_string},
    };
    script->parse(keys, blockName, 0, true);
    if (alphaMode[0]) {
        if (strcasecmp(alphaMode, "ADD") == 0)
            flash.alphaMode = 0;
        else if (strcasecmp(alphaMode, "MUL") == 0)
            flash.alphaMode = 1;
        else
            Sys->verbose("Flash : Invalid Alpha Mode ( %s )", alphaMode);
    }
    flash.StartFrame = start;
    flash.MiddleFrame = middle;
    flash.EndFrame = end;
    // A bad frame is only logged, and the entry stays in the list with the values it has.
    if (start < 0)
        Sys->verbose("Flash : Invalid start frame : %.2f.", static_cast<double>(start));
    if (end < 0)
        Sys->verbose("Flash : Invalid end frame : %.2f.", static_cast<double>(end));
    // Without a middle frame the peak lies halfway: start 100 and end 140 give 120. The exact
    // comparison works because -1 is the default itself, not a computed value.
    if (middle == -1.0f)
        flash.MiddleFrame = start + (end - start) * 0.5f;
    flash.colour = G_FColor(colour.x, colour.y, colour.z, 255.0f);
    Sys->verbose("Flash color:%.0f %.0f %.0f\n", static_cast<double>(flash.colour.r),
                 static_cast<double>(flash.colour.g), static_cast<double>(flash.colour.b));
}

void ScriptFlash::bind(ScriptLoader::demoItem* item)
{
    bindTo(item, m_entries.empty(), "Flash:demoItem is null.\n", "Flash:scene is NULL.\n", "Flash:list is empty!\n");
}

// Rises from StartFrame to the full colour at MiddleFrame and falls to nothing at EndFrame. For
// frames 100, 120 and 140, frame 110 gives a weight of 0.5, so a channel of 200 becomes 100, and
// frame 130 gives the same on the way down.
G_Color ScriptFlash::colourAt(const stFlash& flash, float f)
{
    // A rise or fall of no length is a step; frames outside the flash give no colour.
    float w;
    if (f < flash.MiddleFrame) {
        const float span = flash.MiddleFrame - flash.StartFrame;
        w = span > 0 ? (f - flash.StartFrame) / span : 1.0f;
    } else {
        const float span = flash.EndFrame - flash.MiddleFrame;
        w = span > 0 ? (flash.EndFrame - f) / span : (f < flash.EndFrame ? 1.0f : 0.0f);
    }
    // Frames before the start or after the end give weights outside 0 to 1, which would wrap
    // around in the cast to a byte below.
    w = std::clamp(w, 0.0f, 1.0f);
    const auto scaled = [w](uint8_t c) { return static_cast<uint8_t>(static_cast<int>(c * w) & 0xFF); };
    return G_Color(scaled(flash.colour.r), scaled(flash.colour.g), scaled(flash.colour.b), scaled(flash.colour.a));
}

// Each entry waits, then is active with a glare of its own, then is done. An entry leaves the done
// state only through reset or unbind, so a camera that runs back does not fire it again.
void ScriptFlash::update(float)
{
    const float f = cameraFrame();
    for (stFlash& flash : m_entries) {
        if (flash.active) {
            // The end is tested only for a flash already active. If the camera jumps past a whole
            // flash, the glare is still made, gets weight 0 for one update and is removed in the
            // next.
            if (f >= flash.EndFrame) {
                flash.done = true;
                flash.active = false;
                removeAndDelete(flash.glare);
                flash.glare = nullptr;
                // The glare is gone, so the colour step at the end of the loop must be skipped.
                continue;
            }
        } else if (!flash.done && f >= flash.StartFrame) {
            flash.active = true;
            flash.glare = newGlare();
            // Any mode other than 1 counts as additive.
            flash.glare->setBlend(flash.alphaMode == 1 ? Glare::BLEND_MUL : Glare::BLEND_ADD);
            if (m_item && m_item->scene)
                flash.glare->addTo(m_item->scene.get());
        } else {
            continue;
        }
        flash.glare->setColor(colourAt(flash, f));
    }
}

// Only finished flashes are rearmed; one still running keeps its glare and ends by its own frame.
void ScriptFlash::reset()
{
    for (stFlash& flash : m_entries)
        flash.done = false;
}

void ScriptFlash::unbind()
{
    for (stFlash& flash : m_entries) {
        // The glare must leave the scene while the item is still bound. Clearing both flags lets
        // the flash fire again after the next bind.
        if (flash.active)
            removeAndDelete(flash.glare);
        flash.glare = nullptr;
        flash.active = flash.done = false;
    }
    ScriptBlock::unbind();
}

// --- [Hide] -------------------------------------------------------------------------------

ScriptHider::ScriptHider(ScriptLoader* loader) : ScriptBlock(loader)
{
    Sys->verbose("constucting Hide-block.\n");
}

ScriptHider::~ScriptHider() = default;

void ScriptHider::parse(R_Script* script, const char* blockName)
{
    Sys->verbose("Adding hide-block.\n");
    float frame = 0;
    uint32_t visible = 0;
    char target[64] = "", meshName[64] = "";
    const R_Script::Variables keys[] = {
        {"Frame", &frame, "0.0", R_Script::t_float},
        {"Visible", &visible, "FALSE", R_Script::t_unsigned},
        {"Target", target, "", R_Script::t_string, sizeof target},
        {"MeshName", meshName, "", R_Script::t_string, sizeof meshName},
        {nullptr, nullptr, nullptr, R_Script::t_string},
    };
    script->parse(keys, blockName, 0, true);
    // Parsed whole before the entry joins the list, so a refused block leaves nothing behind.
    stHide hide;
    hide.Frame = frame;
    hide.Visible = visible;
    hide.Target = target;
    hide.MeshName = meshName;
    m_entries.push_back(std::move(hide));
}

void ScriptHider::bind(ScriptLoader::demoItem* item)
{
    if (!bindTo(item, m_entries.empty(), "Hider's demoItem is null.\n", "Hider's scene is NULL.\n",
                "Hider list is empty!\n"))
        return;
    for (stHide& entry : m_entries) {
        // Cleared first, so a name that is not found now cannot leave a pointer from an earlier
        // bind.
        entry.targetObject = nullptr;
        entry.mesh = nullptr;
        if (entry.Target.empty())
            continue;
        entry.targetObject = ScriptLoader::findObject(item, entry.Target.c_str());
        if (!entry.targetObject) {
            Sys->verbose("Hider:kf-Object not found.\n");
            continue;
        }
        // A null mesh beside a found object stands for all the object's meshes in forTargetMeshes.
        if (entry.MeshName.empty())
            continue;
        entry.mesh = meshNamed(*entry.targetObject->object, entry.MeshName);
        if (!entry.mesh)
            Sys->verbose("Hider:Object %s:Mesh %s not found.\n", entry.Target.c_str(), entry.MeshName.c_str());
    }
}

// Applies act to the entry's one mesh, or to every P_Mesh of the target when no mesh is set.
// Entries without a resolved target are passed over, so update and reset need no test of their
// own. act must not walk the same object's meshes, since the walk keeps its place in the object.
template <class Act>
void ScriptHider::forTargetMeshes(stHide& entry, Act act)
{
    if (!entry.targetObject || !entry.targetObject->object)
        return;
    if (entry.mesh) {
        act(*entry.mesh);
        return;
    }
    KF::KF_VirtualObject& object = *entry.targetObject->object;
    for (P_VirtualObject* mesh = object.getFirstMesh(); mesh; mesh = object.getNextMesh())
        if (auto* m = dynamic_cast<P_Mesh*>(mesh))
            act(*m);
}

void ScriptHider::update(float)
{
    const float f = cameraFrame();
    for (stHide& entry : m_entries) {
        // Anything at or past its frame is due, so a jump over several frames loses nothing.
        // Entries due together act in list order, not frame order: the later one in the script
        // decides.
        if (entry.done || f < entry.Frame)
            continue;
        entry.done = true;
        // Only the value 1 shows the mesh; any other number hides it.
        forTargetMeshes(entry, [&entry](P_Mesh& mesh) { showMesh(mesh, entry.Visible == 1); });
    }
}

// Undoes the entries by returning each mesh to its state at load, not to its state before the
// entry fired. Several entries on one mesh therefore give the same result in any order.
void ScriptHider::reset()
{
    for (stHide& entry : m_entries) {
        entry.done = false;
        forTargetMeshes(entry, [](P_Mesh& mesh) {
            const uint32_t flags = mesh.getScriptFlags();
            mesh.setScriptFlags(flags & SCRIPT_VISIBLE_WHEN_LOADED ? flags | SCRIPT_SHOWN : flags & ~SCRIPT_SHOWN);
        });
    }
}

void ScriptHider::unbind()
{
    for (stHide& entry : m_entries) {
        entry.targetObject = nullptr;
        entry.mesh = nullptr;
        // Lets the entry fire again on the next bind; the meshes keep the visibility they have.
        entry.done = false;
    }
    ScriptBlock::unbind();
}

// --- [UVAnimation] ------------------------------------------------------------------------

ScriptUVAnimator::~ScriptUVAnimator() = default;

void ScriptUVAnimator::parse(R_Script* script, const char* blockName)
{
    Sys->verbose("UVAnimator parser start.\n");
    stAnimate entry;
    char target[64] = "", meshName[64] = "";
    const R_Script::Variables keys[] = {
        {"USpeed", &entry.uSpeed, "0.0", R_Script::t_float},
        {"VSpeed", &entry.vSpeed, "0.0", R_Script::t_float},
        {"Target", target, "", R_Script::t_string, sizeof target},
        {"MeshName", meshName, "", R_Script::t_string, sizeof meshName},
        {"Layer", &entry.layer, "2", R_Script::t_unsigned},
        {nullptr, nullptr, nullptr, R_Script::t_string},
    };
    // Layer 0 scrolls the first coordinate set, 1 the second, and the default 2 both.
    script->parse(keys, blockName, 0, true);
    // Parsed whole before the entry joins the list, so a refused block leaves nothing behind.
    entry.Target = target;
    entry.MeshName = meshName;
    m_entries.push_back(std::move(entry));
    Sys->verbose("UVnimator parser end.\n");
}

void ScriptUVAnimator::bind(ScriptLoader::demoItem* item)
{
    if (!bindTo(item, m_entries.empty(), "UVAnimation's demoItem is null.\n", "UVAnimation's scene is NULL.\n",
                "UVAnimation list is empty!\n"))
        return;
    for (stAnimate& entry : m_entries) {
        entry.target = nullptr;
        entry.mesh = nullptr;
        if (entry.Target.empty())
            continue;
        entry.target = ScriptLoader::findObject(item, entry.Target.c_str());
        if (!entry.target) {
            Sys->verbose("UVAnimate:kf-Object not found.\n");
            continue;
        }
        // Without a mesh name the entry scrolls every mesh of its target.
        if (entry.MeshName.empty())
            continue;
        entry.mesh = meshNamed(*entry.target->object, entry.MeshName);
        if (!entry.mesh)
            Sys->verbose("UVAnimate:Object %s:Mesh %s not found.\n", entry.Target.c_str(), entry.MeshName.c_str());
    }
}

void ScriptUVAnimator::update(float dt)
{
    for (stAnimate& entry : m_entries) {
        if (!entry.target)
            continue;
        // Speeds are in texture widths and heights per unit of dt: 0.5 over a step of 0.1 moves
        // the picture by 0.05.
        const float du = dt * entry.uSpeed, dv = dt * entry.vSpeed;
        if (entry.mesh) {
            scroll(*entry.mesh, entry.layer, du, dv);
            continue;
        }
        // A skinned character shows its skin, not its bones.
        KF::KF_VirtualObject* object = entry.target->object.get();
        if (auto* skinned = dynamic_cast<KF::KF_VertexAnimation*>(object); skinned && skinned->getSkin())
            object = skinned->getSkin();
        for (P_VirtualObject* mesh = object->getFirstMesh(); mesh; mesh = object->getNextMesh())
            if (auto* m = dynamic_cast<P_Mesh*>(mesh))
                scroll(*m, entry.layer, du, dv);
    }
}

// Adds the step straight into the vertex buffer, so the change stays and builds up from call to
// call. Once a whole set has left the unit square, it is moved back by one, which keeps the
// numbers small without changing how a repeating texture looks.
void ScriptUVAnimator::scroll(P_Mesh& mesh, uint32_t layer, float du, float dv)
{
    P_SourceData* source = mesh.getSourceData();
    if (!source)
        return;
    P_VertexBuffer& buffer = source->getVertexBuffer();
    // How many of a set's coordinates lie beyond each edge of the unit square; kept in
    // registers, one per set, as the walk runs.
    struct Beyond {
        int uLow = 0, uHigh = 0, vLow = 0, vHigh = 0;
        void count(const P_VertexBuffer::UV& uv)
        {
            uLow += uv.u < 0.0f, uHigh += uv.u > 1.0f, vLow += uv.v < 0.0f, vHigh += uv.v > 1.0f;
        }
    };
    // One walk scrolls and counts what lies beyond the unit square: a vertex's coordinate
    // records are its own, so counting each as it is scrolled sees what a later walk would.
    // The first set is scrolled (and so in use) unless only the second is asked for; the
    // second only where a vertex has it. The object's vertices are the buffer's, chained in
    // index order: walked by index, the loop does not wait on each link; a count already at
    // one or more is not written back.
    const bool scrollFirst = layer != 1, scrollSecond = layer != 0;
    const int vertices = buffer.getCount();
    // The counts and the records are indexed alike: entry i of both belongs to vertex i.
    int* const counts = buffer.m_pUVCount.data();
    P_VertexBuffer::UV* const* const records = buffer.m_pUVPointer.data();
    Beyond beyond[2];
    for (int i = 0; i < vertices; ++i) {
        int& sets = counts[i];
        P_VertexBuffer::UV* uvs = records[i];
        if (scrollFirst) {
            uvs[0] = P_VertexBuffer::UV(uvs[0].u + du, uvs[0].v + dv);
            // A vertex without coordinates now has its first set, which the test below must
            // already see in order to count it.
            if (sets < 1)
                sets = 1;
        }
        if (sets > 0)
            beyond[0].count(uvs[0]);
        if (sets > 1) {
            if (scrollSecond)
                uvs[1] = P_VertexBuffer::UV(uvs[1].u + du, uvs[1].v + dv);
            // The second set is counted even when it is not scrolled, so the shift below can apply
            // to it too.
            beyond[1].count(uvs[1]);
        }
    }
    for (int set = 0; set < 2; ++set) {
        const Beyond& b = beyond[set];
        // A set moves only when all vertices lie beyond the same edge. With u from 1.02 to 1.98
        // all are above 1 and become 0.02 to 0.98; a single vertex at 1.0 or less holds the shift
        // back. Moving some vertices alone would stretch the picture across the triangles between
        // them. A set that some vertex lacks cannot reach the full count and stays put.
        const float uShift = b.uLow == vertices ? 1.0f : b.uHigh == vertices ? -1.0f : 0.0f;
        const float vShift = b.vLow == vertices ? 1.0f : b.vHigh == vertices ? -1.0f : 0.0f;
        // In an empty buffer a count of 0 equals the number of vertices and would pass for a
        // shift, so that case is ruled out by itself.
        if (vertices == 0 || (uShift == 0.0f && vShift == 0.0f))
            continue;
        for (int i = 0; i < vertices; ++i) {
            if (counts[i] <= set)
                continue;
            P_VertexBuffer::UV& uv = records[i][set];
            uv = P_VertexBuffer::UV(uv.u + uShift, uv.v + vShift);
        }
    }
}

// Only the pointers are dropped; the coordinates stay where scrolling left them.
void ScriptUVAnimator::unbind()
{
    for (stAnimate& entry : m_entries) {
        entry.target = nullptr;
        entry.mesh = nullptr;
    }
    ScriptBlock::unbind();
}

// --- [Particle] ---------------------------------------------------------------------------

ScriptParticle::stParticle::stParticle() = default;
ScriptParticle::stParticle::~stParticle() = default;
ScriptParticle::stParticle::stParticle(stParticle&&) noexcept = default;

// Only reports systems that are in no scene or in another item's scene; the systems themselves are
// freed with the entries.
ScriptParticle::~ScriptParticle()
{
    for (stParticle& entry : m_entries) {
        PS_ParticleSystem& system = *entry.system;
        if (!system.getOwnerContainer())
            Sys->verbose(" Particle:Scene is NULL!\n");
        else if (m_item && system.getOwnerContainer() != m_item->scene.get())
            Sys->verbose("Particle:Scene is different from DemoItem!\n");
    }
}

void ScriptParticle::parse(R_Script* script, const char* blockName)
{
    Sys->verbose("Particle parser start.\n");
    stParticle entry;
    char file[64] = "", target[64] = "", meshName[64] = "";
    const R_Script::Variables keys[] = {
        {"File", file, "", R_Script::t_string, sizeof file},
        {"Target", target, "", R_Script::t_string, sizeof target},
        {"MeshName", meshName, "", R_Script::t_string, sizeof meshName},
        {"Position", &entry.position, "(0.0,0.0,0.0)", R_Script::t_float3},
        {"Scale", &entry.scale, "1.0", R_Script::t_float},
        {"ResetTimeOut", &entry.resetTimeOut, "100000.0", R_Script::t_float},
        {"Delay", &entry.delay, "0.0", R_Script::t_float},
        {"Repeat", &entry.repeatCount, "-1", R_Script::t_unsigned},
        {"Looping", &entry.looping, "FALSE", R_Script::t_unsigned},
        {"AllMeshes", &entry.allMeshes, "FALSE", R_Script::t_unsigned},
        {"Tag", &entry.tag, "0", R_Script::t_unsigned},
        {nullptr, nullptr, nullptr, R_Script::t_string},
    };
    script->parse(keys, blockName, 0, true);
    entry.Target = target;
    entry.repeatsLeft = entry.repeatCount;
    // Only a positive delay makes the entry wait; 0 or a negative number starts it at once.
    entry.waiting = entry.delay > 0;
    entry.delayTimer = entry.waiting ? entry.delay : 0.0f;
    try {
        entry.system = std::make_unique<PS_ParticleSystem>();
        entry.system->loadFile(file, PS_ParticleSystem::DEFAULT_GRAVITY);
        entry.system->scale(entry.scale, entry.scale, entry.scale);
        entry.system->setPosition(entry.position);
    } catch (R_Exception* e) {
        Sys->verbose("Particle::Error::%s\n", e->getErrorMessage());
        throw;
    }
    entry.MeshName = meshName;
    // Only a whole entry joins the list, so a refused one leaves nothing behind.
    m_entries.push_back(std::move(entry));
    Sys->verbose("Particle parser end.\n");
}

void ScriptParticle::bind(ScriptLoader::demoItem* item)
{
    if (!bindTo(item, m_entries.empty(), "Particle's demoItem is null.\n", "Particle's scene is NULL.\n",
                "Particle list is empty!\n"))
        return;
    for (stParticle& entry : m_entries) {
        entry.target = nullptr;
        entry.mesh = nullptr;
        if (!entry.Target.empty()) {
            entry.target = ScriptLoader::findObject(item, entry.Target.c_str());
            if (!entry.target)
                Sys->verbose("Particle's target %s not found.\n", entry.Target.c_str());
            // The mesh can be looked up only on a target that was found; without one the system
            // stays at its own position from the script.
            if (entry.target && !entry.MeshName.empty())
                entry.mesh = meshNamed(*entry.target->object, entry.MeshName);
            place(entry);
        }
        entry.system->addTo(item->scene.get());
        place(entry);
        // The restart follows the placing, so the system begins at its target and not where it
        // stood before.
        entry.system->restart();
        entry.timeSinceRestart = 0;
    }
}

void ScriptParticle::unbind()
{
    for (stParticle& entry : m_entries) {
        // An entry that used up its repeats has already left the scene, so it must not be removed
        // a second time.
        if (entry.system->getOwnerContainer())
            entry.system->remove();
        entry.target = nullptr;
        entry.mesh = nullptr;
    }
    ScriptBlock::unbind();
}

// Runs again on each update so that the system follows a moving target. It does nothing for an
// entry that has ended or has no target.
void ScriptParticle::place(stParticle& entry)
{
    if (!entry.active || !entry.target)
        return;
    P_Mesh* mesh = entry.mesh;
    // Without a named mesh the object's first mesh serves as the anchor.
    if (!mesh) {
        KF::KF_VirtualObject& object = *entry.target->object;
        mesh = dynamic_cast<P_Mesh*>(object.getFirstMesh());
    }
    if (!mesh) {
        Sys->verbose("Particle's target object:%s's has no meshes.\n", entry.Target.c_str());
        return;
    }
    PS_ParticleSystem& system = *entry.system;
    const P_BaseObject::Matrix& local = mesh->getLocalMatrix();
    P_BaseObject::Matrix& placed = system.accessLocalMatrix();
    // The mesh's matrix is copied afresh each time, so the offset does not add up over the frames.
    // The offset is turned by the mesh's rows and so follows its axes: a mesh at (10,0,0) without
    // rotation and a position of (0,2,0) put the system at (10,2,0).
    placed = local;
    placed.translation = placed.translation + M_Matrix3Template<float>::transform(entry.position, local.row);
    // The local matrix was written in place, so the matrices derived from it have to be marked as
    // out of date.
    system.invalidateMatrices();
}

void ScriptParticle::update(float dt)
{
    for (stParticle& entry : m_entries) {
        if (!entry.active)
            continue;
        float used = dt;
        if (entry.waiting) {
            entry.delayTimer -= dt;
            if (entry.delayTimer <= 0) {
                used = dt + entry.delayTimer;
                entry.delayTimer = 0;
                entry.system->setPaused(false);
                entry.waiting = false;
            } else {
                // Set on every update while the delay runs, so a restart in between cannot leave
                // the system running early.
                entry.system->setPaused(true);
            }
        }
        // The time is compared before this step is added, so the restart comes in the update after
        // the limit was passed.
        if (entry.timeSinceRestart > entry.resetTimeOut) {
            entry.timeSinceRestart = 0;
            entry.system->restart();
            // A count of 0 means no limit. With 3, the first two timeouts restart the system and
            // leave 2 and then 1; the third brings the count to 0 and takes it out of the scene.
            if (entry.repeatsLeft != 0 && --entry.repeatsLeft == 0) {
                entry.active = false;
                entry.system->remove();
            }
        }
        place(entry);
        entry.timeSinceRestart += used;
    }
}

void ScriptParticle::reset()
{
    for (stParticle& entry : m_entries) {
        // An ended entry was taken out of the scene, so it has to be added again; the others are
        // still in it and must not be added twice.
        if (!entry.active) {
            entry.active = true;
            if (m_item && m_item->scene)
                entry.system->addTo(m_item->scene.get());
        }
        // The count and the delay start again from the values in the script, not from what the
        // last run left.
        entry.repeatsLeft = entry.repeatCount;
        if (entry.delay > 0) {
            entry.waiting = true;
            entry.delayTimer = entry.delay;
        }
        entry.timeSinceRestart = 0;
        entry.system->restart();
        place(entry);
    }
}
