#pragma once
// The per-item components of a scene script that parse their own blocks: each kind is created
// on an item's first block of the kind, parses every such block, is bound to the item once it
// is loaded, updated in each of its frames and reset whenever it is activated. Events are timed
// by the camera frame (the animation frame of the item's current camera object).

#include "scene/ScriptLoader.h"

#include <px_core/G_Color.h>

#include <memory>
#include <string>
#include <vector>

class P_BaseObject;
class P_Mesh;
class PS_ParticleSystem;

namespace KF {
class KF_VirtualObject;
}

class ScriptBlock {
public:
    explicit ScriptBlock(ScriptLoader* loader) : m_loader(loader) {}
    virtual ~ScriptBlock();
    ScriptBlock(const ScriptBlock&) = delete;
    ScriptBlock& operator=(const ScriptBlock&) = delete;

    virtual void parse(R_Script* script, const char* blockName) = 0;
    virtual void bind(ScriptLoader::demoItem* item);
    virtual void update(float dt);
    virtual void reset() = 0;
    // Lets go of the item's scene and objects (a load that was refused frees them) and keeps the
    // parsed entries for the next bind.
    virtual void unbind();

protected:
    // The bound item's camera frame; 0 before binding or without a camera object.
    float cameraFrame() const;
    // Remembers the item; false, with the matching text logged, when there is no item, the item
    // has no scene or the block has no entries.
    bool bindTo(ScriptLoader::demoItem* item, bool empty, const char* noItem, const char* noScene, const char* noEntries);
    // The first mesh of the object whose name equals name without regard to case; none.
    static P_Mesh* meshNamed(KF::KF_VirtualObject& object, const std::string& name);

    ScriptLoader* m_loader;
    ScriptLoader::demoItem* m_item = nullptr;
};

// [Flash]: a full-screen colour rising from nothing at StartFrame to full at MiddleFrame and
// falling back by EndFrame.
class ScriptFlash : public ScriptBlock {
public:
    struct stFlash {
        float StartFrame = 0, MiddleFrame = 0, EndFrame = 0;
        bool done = false, active = false;
        G_Color colour;
        Glare* glare = nullptr;
        uint32_t alphaMode = 0;  // 0 added, 1 multiplied
    };

    explicit ScriptFlash(ScriptLoader* loader) : ScriptBlock(loader) {}
    ~ScriptFlash() override;

    void parse(R_Script* script, const char* blockName) override;
    void bind(ScriptLoader::demoItem* item) override;
    void update(float dt) override;
    void reset() override;
    void unbind() override;

    const std::vector<stFlash>& entries() const { return m_entries; }
    // The colour at camera frame f: 0 at StartFrame, full at MiddleFrame, 0 at EndFrame.
    static G_Color colourAt(const stFlash& flash, float f);

private:
    std::vector<stFlash> m_entries;
};

// [Hide]: shows or hides an object, or one mesh of it, once per activation at a camera frame.
class ScriptHider : public ScriptBlock {
public:
    struct stHide {
        float Frame = 0;
        uint32_t Visible = 0;
        std::string Target;
        ScriptLoader::stObject* targetObject = nullptr;
        bool done = false;
        P_Mesh* mesh = nullptr;
        std::string MeshName;
    };

    explicit ScriptHider(ScriptLoader* loader);
    ~ScriptHider() override;

    void parse(R_Script* script, const char* blockName) override;
    void bind(ScriptLoader::demoItem* item) override;
    void update(float dt) override;
    void reset() override;
    void unbind() override;

    const std::vector<stHide>& entries() const { return m_entries; }

private:
    // Calls act for the entry's mesh, or every mesh of its object without one.
    template <class Act>
    void forTargetMeshes(stHide& entry, Act act);

    std::vector<stHide> m_entries;
};

// [UVAnimation]: scrolls the texture coordinates of an object's meshes (or one of them) at a
// constant speed, on the first, the second or both coordinate sets; coordinates are moved back
// by a whole unit once every vertex of the mesh has left 0 to 1 on the same side.
class ScriptUVAnimator : public ScriptBlock {
public:
    struct stAnimate {
        std::string Target;
        ScriptLoader::stObject* target = nullptr;
        P_Mesh* mesh = nullptr;
        std::string MeshName;
        uint32_t layer = 2;  // 0 first set, 1 second, other both
        float uSpeed = 0, vSpeed = 0;
    };

    explicit ScriptUVAnimator(ScriptLoader* loader) : ScriptBlock(loader) {}
    ~ScriptUVAnimator() override;

    void parse(R_Script* script, const char* blockName) override;
    void bind(ScriptLoader::demoItem* item) override;
    void update(float dt) override;
    void reset() override {}
    void unbind() override;

    const std::vector<stAnimate>& entries() const { return m_entries; }
    static void scroll(P_Mesh& mesh, uint32_t layer, float du, float dv);

private:
    std::vector<stAnimate> m_entries;
};

// [Particle]: a particle system loaded from its file at parse time, put into the item's scene
// at bind and kept on a mesh of a keyframe object; it can wait a delay after each reset, restart
// after a time-out and stop after a number of runs.
class ScriptParticle : public ScriptBlock {
public:
    struct stParticle {
        stParticle();
        ~stParticle();
        stParticle(stParticle&&) noexcept;
        M_Vector3Template<float> position;
        float scale = 1.0f;
        float resetTimeOut = 100000.0f;
        uint32_t looping = 0;
        float timeSinceRestart = 0;
        std::string Target;
        P_Mesh* mesh = nullptr;
        std::string MeshName;
        ScriptLoader::stObject* target = nullptr;
        uint32_t allMeshes = 0, tag = 0;
        float delay = 0;
        bool waiting = false;
        bool active = true;
        float delayTimer = 0;
        uint32_t repeatsLeft = NOT_SET, repeatCount = NOT_SET;
        std::unique_ptr<PS_ParticleSystem> system;
    };

    explicit ScriptParticle(ScriptLoader* loader) : ScriptBlock(loader) {}
    ~ScriptParticle() override;

    void parse(R_Script* script, const char* blockName) override;
    void bind(ScriptLoader::demoItem* item) override;
    void update(float dt) override;
    void reset() override;
    void unbind() override;

    const std::vector<stParticle>& entries() const { return m_entries; }

private:
    void place(stParticle& entry);

    std::vector<stParticle> m_entries;
};

Glare* newGlare();
// Takes the object out of its container or scene, then deletes it; none does nothing.
void removeAndDelete(P_BaseObject* object);
