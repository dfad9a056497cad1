#pragma once
// Scene scripts turned into running scenes. The constructor parses a script into a tree of
// scene items ([Animation] blocks with their records); loadScene builds an item's engine scene,
// camera, keyframe objects, lights with their reflections, script blocks, world and
// level-of-detail sets and checks them against each other; update advances, drives and renders
// one frame of it.

#include <px_core/G_FColor.h>
#include <yr_core/M_Matrix.h>
#include <yr_core/M_Vector.h>
#include <yr_core/R_Exception.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Glare;
class GlowReflection;
class LensReflection;
class P_Camera;
class P_Device;
class P_Mesh;
class P_PointLight;
class P_Scene;
class PortalWorld;
class R_Script;
class ScriptFlash;
class ScriptHider;
class ScriptParticle;
class ScriptUVAnimator;

namespace KF {
class KF_ObjectAnimation;
class KF_VirtualObject;
}  // namespace KF

class ScriptLoaderException : public R_Exception {
public:
    ~ScriptLoaderException() override;
};

// A scene script whose blocks do not fit together.
class ScriptLoaderException_ConfigError : public ScriptLoaderException {
public:
    ~ScriptLoaderException_ConfigError() override;
};

R_THROW_EXTERN(ScriptLoaderException_ConfigError);

// Mesh script flags: the loader's, the fades' and the hide blocks' showing state of a mesh.
enum MeshScriptFlags : uint32_t {
    SCRIPT_VISIBLE_WHEN_LOADED = 0x2,
    SCRIPT_LOD_REPLACED = 0x4,
    SCRIPT_SHOWN = 0x8,
};

// Shows or hides a mesh: its shown flag, and its drawn flag unless level-of-detail copies stand
// in for it.
void showMesh(P_Mesh& mesh, bool shown);

// "-1" of an unsigned key: not set.
inline constexpr uint32_t NOT_SET = 0xFFFFFFFFu;

class ScriptLoader {
public:
    struct stProperties {
        std::string ObjectDirectory;
        uint32_t Overlay = 0;
        uint32_t Fogging = 0;
        M_Vector3Template<float> FogColor;
        float FogCoeff = 1.0f, FrontPlane = 1.0f, BackPlane = 1000.0f;
        M_Vector3Template<float> AmbientLight, ClearingColor, ShadowColor;
        float FOV = 60.0f;
        std::string StartCamera;
        uint32_t StartCameraIndex = 0;
        float StartFrame = 0;
        uint32_t Looping = 1;
        uint32_t EndFrame = NOT_SET;
        std::string EndTag;
        uint32_t CreateAVI = 0, AVIWidth = 320, AVIHeight = 240, AVIFrameRate = 30, FadeOut = 0;
        std::string MPLevel;
    };

    struct stObject {
        std::unique_ptr<KF::KF_VirtualObject> object;
        bool world = false;
        uint32_t animIndex = 0;
        float animFrame = 0;
        uint32_t textureIndex = 0;
        float textureFrame = 0;
        float textureClocks[8] = {};
    };

    struct stLodObject {
        std::unique_ptr<KF::KF_ObjectAnimation> object;
    };

    struct stSync {
        std::string FrameSourceObject;
        stObject* sourceObject = nullptr;
        uint32_t Frame = NOT_SET;
        std::string Tag;
        std::string Target;
        stObject* targetObject = nullptr;
        uint32_t AnimIndex = NOT_SET, AnimTextureIndex = NOT_SET, AnimFrame = NOT_SET, AnimTextureFrame = NOT_SET;
        std::string SoundFile;
        uint32_t ActivateCamera = 1, UseOddEven = 0, Odd = 0, Recycle = 0;
        uint32_t fired = 0;
    };

    struct stLight {
        stLight();
        ~stLight();
        stLight(stLight&&) noexcept;
        std::string Target;
        float Falloff = 400.0f, Hotspot = 100.0f, Brightness = 1.0f;
        uint32_t LensReflection = 0, GlowReflection = 0;
        std::string GlowBitmap;
        float GlowScale = 1.0f;
        uint32_t FlareReflection = 0;
        float FlareReflectionScale = 1.0f;
        uint32_t CastShadows = 0;
        std::unique_ptr<P_PointLight> light;
        std::unique_ptr<::LensReflection> reflection;
        std::unique_ptr<::GlowReflection> glow;
        stObject* lightObject = nullptr;
        uint32_t lightIndex = 0;
    };

    struct stFog {
        std::string Target;
        float Fog = -1000.0f;
    };

    struct stLodMesh {
        stLodMesh();
        ~stLodMesh();
        stLodMesh(stLodMesh&&) noexcept;
        std::vector<std::unique_ptr<P_Mesh>> levels;
        P_Mesh* target = nullptr;
        uint32_t count = 0;
        uint32_t current = 0;

        // Draws level `level` when shown, and no other. Only these calls show the levels or place
        // them, so what the set last gave its current level is known without fetching the mesh.
        void showLevel(uint32_t level, bool shown);
        // Places the current level where the target stands.
        void place(const M_Matrix4x3Template<float>& placement);

    private:
        bool m_currentDrawn = false;
        bool m_currentPlaced = false;  // m_placement is the current level's local matrix
        M_Matrix4x3Template<float> m_placement;
    };

    struct stLod {
        std::string TargetMesh, SourceMesh;
        float LodBias = 0.5f;
        std::vector<stLodMesh> meshSets;
    };

    struct stSound {
        std::string Target;
        stObject* targetObject = nullptr;
        std::string SoundFile;
        float Falloff = 400.0f, Hotspot = 100.0f;
    };

    struct stFade {
        std::string Target;
        stObject* targetObject = nullptr;
        uint32_t StartFrame = 0, EndFrame = 0;
        float StartVertexAlpha = 0, EndVertexAlpha = 0;
        uint32_t active = 0, done = 0;
    };

    struct stTransition {
        float Duration = 1.0f;
        uint32_t Effect = 0;
        float elapsed = 0;
    };

    struct demoItem {
        demoItem();
        ~demoItem();
        demoItem(const demoItem&) = delete;
        demoItem& operator=(const demoItem&) = delete;

        std::string name;  // at most 255 characters of the block name
        bool loaded = false;
        bool topLevel = false;
        std::unique_ptr<P_Scene> scene;
        std::unique_ptr<P_Camera> camera;
        std::unique_ptr<PortalWorld> world;
        std::vector<std::unique_ptr<demoItem>> children;
        std::vector<std::unique_ptr<stObject>> objects;
        std::vector<stLight> lights;
        std::vector<stLodObject> lodObjects;
        std::vector<stProperties> properties;
        std::vector<stTransition> transitionsIn, transitionsOut;
        std::vector<stSync> syncs;
        std::vector<stFog> fogs;
        std::vector<stLod> lods;
        std::vector<stSound> sounds;
        std::vector<stFade> fades;
        std::unique_ptr<ScriptFlash> flash;
        std::unique_ptr<ScriptParticle> particle;
        std::unique_ptr<ScriptUVAnimator> uvAnimator;
        std::unique_ptr<ScriptHider> hider;
        stObject* currentCamera = nullptr;
        bool transitionInDone = false;
        bool ended = false;
        float lodDistance = 0;
    };

    // Opens and parses the script; what it throws leaves nothing behind.
    explicit ScriptLoader(const char* scriptFile);
    // A script held in memory; `name` names it in messages.
    ScriptLoader(const char* text, size_t length, const char* name);
    ~ScriptLoader();
    ScriptLoader(const ScriptLoader&) = delete;
    ScriptLoader& operator=(const ScriptLoader&) = delete;

    // Builds the item and its children, then activates it. A refusal (config error, memory
    // running out, or what the keyframe library, the world or the blocks throw) restores the
    // current folder, frees what was built and leaves the item parsed, its script blocks
    // included, ready to be loaded again.
    void loadScene(demoItem* item);
    void uploadTextures(demoItem* item);
    // Ready to run from its start frame: shown flags, clocks, transitions, syncs, fades, blocks.
    void activate(demoItem* item);
    // Sets the scene fog to the item's planes, as activating it does: the fog is one for all
    // scripts, so an item that goes on after another script was activated sets it back.
    void applyFog(demoItem* item);
    // One frame of a top-level item; 1 from the frame in which it has ended.
    int update(demoItem* item, float dt, int useCameraOverride);
    void unloadScene(demoItem* item);
    bool isFinished(demoItem* item);

    static stObject* findObject(demoItem* item, const char* name);
    static bool wildcardMatch(const char* pattern, const char* text);
    P_Mesh* findObjectWildcard(demoItem* item, const char* pattern);
    // The level shown at a distance: 0 at the camera, count - 1 from back plane - 500 on.
    static float lodLevel(P_Camera* camera, float distance, uint32_t count);
    // The overlay's blend word and grey for a transition effect at progress t (0 to 1).
    void drawTransition(uint32_t effect, float t);

    const std::vector<std::unique_ptr<demoItem>>& getItems() const { return items; }
    float getFrameTime() const { return frameTime; }

    // Set by the owner.
    P_Camera* cameraOverride = nullptr;
    int32_t* objectsInViewVolumeOut = nullptr;
    int32_t* polygonsRenderedOut = nullptr;
    int32_t* polygonsInViewVolumeOut = nullptr;
    Glare* transitionOverlay = nullptr;
    P_Scene* overlayScene = nullptr;
    int32_t* renderOnlyFlag = nullptr;
    float* frameTimeSource = nullptr;
    P_Device* statisticsDevice = nullptr;
    void (*preRenderCallback)(P_Scene*, P_Camera*) = nullptr;
    void (*postRenderCallback)(P_Scene*, P_Camera*) = nullptr;
    float* frameRateSource = nullptr;
    int32_t textureColorMode = 1;

private:
    // repeating: the walk is inside a block that repeats a same-named sibling's walk;
    // repeatedVisits counts the blocks visited so, against a budget.
    void parse(demoItem* parent, bool repeating, unsigned& repeatedVisits);
    void parseItemBlock(demoItem& item, const char* blockName);
    void build(demoItem& item);
    void loadObjects(demoItem& item, const stProperties& p);
    void loadObjectFile(demoItem& item, const stProperties& p, const char* file);
    void checkSyncs(demoItem& item);
    void buildLights(demoItem& item);
    void checkTargets(demoItem& item);
    void buildLodSets(demoItem& item);
    void loadWorld(demoItem& item, const stProperties& p);
    void fireSyncs(demoItem& item);
    void updateFrame(demoItem& item, float dt, int useCameraOverride);
    // One pass of the item's lights at their light objects' frames.
    void driveLights(demoItem& item, P_Camera* camera);
    void renderOnly(demoItem& item, int useCameraOverride);
    void reportStatistics();
    void attachOverlay(demoItem& item);
    void detachOverlay();
    void freeBuilt(demoItem& item);

    std::vector<std::unique_ptr<demoItem>> items;
    std::unique_ptr<R_Script> script;
    float frameTime = 0;
    // findObjectWildcard's place between calls.
    struct {
        std::string pattern;
        size_t object = 0;
        int mesh = 0;
    } m_wildcard;
};
