/*
 * Plays a scripted scene in which a moving light casts shadows from the objects named "Shadows".
 * Each frame renderFrame resets the shadow tree to the light, feeds it the casters' trees and then
 * updates the loader, which calls the two render callbacks around its own drawing. The first
 * callback draws a dark copy of the casters and adds the lit fragments on top; the second restores
 * the render settings. The callbacks are plain functions without access to the part, so they find
 * their objects in g_pass, which build fills and freeAll clears. As there is one g_pass, one part
 * can be loaded at a time.
 */
#include "quarzel_demo/DemoElement_Shadows.h"

#include "quarzel_demo/ShadowRenderObjects.h"

#include "MeshBSP.h"
#include "ShadowBSP.h"
#include "quarzel/Allocation.h"
#include "quarzel_tests/DataFolderScope.h"
#include "scene/LensEffects.h"
#include "scene/keyframe/KF_ObjectAnimation.h"

#include "dx6/Direct3D.h"
#include "qe_core/P_Camera.h"
#include "qe_core/P_Driver.h"
#include "qe_core/P_ExecuteBuffer.h"
#include "qe_core/P_Map.h"
#include "qe_core/P_Material.h"
#include "qe_core/P_Mesh.h"
#include "qe_core/P_Scene.h"
#include "yr_core/R_System.h"

#include <strings.h>

#include <algorithm>

namespace {

// What the render callbacks work on; set while a part is loaded.
struct ShadowPass {
    std::unique_ptr<KF::KF_ObjectAnimation> casterClone;  // owned by the loaded part
    P_Scene* scene = nullptr;
    ShadowBSP* shadowBSP = nullptr;
    P_Material* litMaterial = nullptr;
    int savedSortMethod = P_ExecuteBuffer::SORT_SUBMISSION;
    // Tells the post-render whether there is a sort method to put back; it stays false when the
    // pre-render left early.
    bool sortMethodSaved = false;
    DWORD savedDepthTest = D3DCMP_LESSEQUAL;
    IDirect3DDevice3* depthTestDevice = nullptr;  // the device whose depth test waits to be restored
};

ShadowPass g_pass;

constexpr float FADE_START = 24.0f;  // seconds of the part before the darkness fades out
constexpr float START_AMBIENT = 75.0f;

bool isNamed(const ScriptLoader::stObject& object, const char* name)
{
    // Case is ignored, and an entry without an object matches no name.
    return object.object && strcasecmp(object.object->getName(), name) == 0;
}

ScriptLoader::stObject* firstNamed(ScriptLoader::demoItem& item, const char* name)
{
    // The pointer returned belongs to the item and is good only while the item keeps that entry.
    for (const auto& object : item.objects)
        if (isNamed(*object, name))
            return object.get();
    return nullptr;
}

// The scene's lights leave the casters alone (the engine flag the part clears): the dark copy
// takes its grey from the shadow colour caster, the lit fragments from the flat light.
void unlight(KF::KF_VirtualObject& object)
{
    object.setMaterialLightingFlags(0);
    // getNextMesh takes no argument, so the object itself remembers the place in the walk; two
    // walks over one object can't be nested.
    for (P_VirtualObject* mesh = object.getFirstMesh(); mesh; mesh = object.getNextMesh())
        mesh->setMaterialLightingFlags(0);
}

// The item's camera is drawn into the shadow scene for the length of the shadow pass and goes
// back to the scripted scene however the pass ends.
class BorrowedCamera {
public:
    BorrowedCamera(P_Camera* camera, P_Scene* into, P_Scene* back) : m_camera(camera), m_back(back)
    {
        // The camera is taken out of its present scene first, then added to the one about to be
        // rendered.
        m_camera->remove();
        m_camera->addTo(into);
    }
    ~BorrowedCamera()
    {
        m_camera->remove();
        m_camera->addTo(m_back);
    }
    BorrowedCamera(const BorrowedCamera&) = delete;
    BorrowedCamera& operator=(const BorrowedCamera&) = delete;

private:
    P_Camera* m_camera;
    P_Scene* m_back;
};

// An object in the shadow scene for one render.
class DrawnOnce {
public:
    DrawnOnce(P_BaseObject& object, P_Scene* scene) : m_object(object) { m_object.addTo(scene); }
    ~DrawnOnce() { m_object.remove(); }
    DrawnOnce(const DrawnOnce&) = delete;
    DrawnOnce& operator=(const DrawnOnce&) = delete;

private:
    P_BaseObject& m_object;
};

void shadowPreRender(P_Scene* scene, P_Camera* camera)
{
    // A null tree means that no part is fully loaded, and the scene is then drawn without a shadow
    // pass.
    if (!g_pass.shadowBSP)
        return;
    // The matrix's translation is the eye position handed to buildLitMesh, so a stale matrix would
    // give fragments for an earlier camera position.
    if (!camera->isMatrixCurrent())
        camera->calculateObjectToWorldMatrix();
    const std::unique_ptr<P_Mesh> lit =
        g_pass.shadowBSP->buildLitMesh(g_pass.litMaterial, camera->getObjectToWorldMatrix().translation);
    // Saved and changed before the test for lit fragments, so the scripted scene is drawn in
    // submission order even when nothing is lit and the post-render has a value to restore.
    g_pass.savedSortMethod = P_ExecuteBuffer::getSortMethod();
    g_pass.sortMethodSaved = true;
    P_ExecuteBuffer::setSortMethod(P_ExecuteBuffer::SORT_SUBMISSION);
    // Without lit fragments there is nothing to draw the dark copy under.
    if (!lit)
        return;
    BorrowedCamera borrowed(camera, g_pass.scene, scene);
    if (g_pass.casterClone) {
        // The dark copy clears the target and lays down colour and depth for the fragments to be
        // drawn on.
        DrawnOnce clone(*g_pass.casterClone, g_pass.scene);
        g_pass.scene->render(camera, P_Scene::CLEAR_ALL, 1, 1);
    }
    {
        DrawnOnce fragments(*lit, g_pass.scene);
        // Nothing is cleared here: the fragments add their light to the dark copy's colour and are
        // tested against its depth.
        g_pass.scene->render(camera, P_Scene::CLEAR_NONE, 1, 1);
    }
    // The scripted scene draws the casters again at exactly the depth of the dark copy; a
    // strict depth test keeps the shadow pass in front of them until the post-render.
    if (IDirect3DDevice3* device = BaseElement::getD3DDevice()) {
        // The old comparison is read from the device rather than assumed, so the post-render can
        // put back whatever was set.
        device->GetRenderState(D3DRENDERSTATE_ZFUNC, &g_pass.savedDepthTest);
        device->SetRenderState(D3DRENDERSTATE_ZFUNC, D3DCMP_LESS);
        g_pass.depthTestDevice = device;
    }
}

void shadowPostRender(P_Scene*, P_Camera*)
{
    // If the device has changed since the pre-render, the saved state belongs to the old one and
    // is not written to the new one.
    if (g_pass.depthTestDevice && g_pass.depthTestDevice == BaseElement::getD3DDevice())
        g_pass.depthTestDevice->SetRenderState(D3DRENDERSTATE_ZFUNC, g_pass.savedDepthTest);
    g_pass.depthTestDevice = nullptr;
    if (!g_pass.sortMethodSaved)
        return;
    P_ExecuteBuffer::setSortMethod(g_pass.savedSortMethod);
    g_pass.sortMethodSaved = false;
}

}  // namespace

DemoElement_Shadows::DemoElement_Shadows()
{
    setSamplePeriod(9999.0f);
}

DemoElement_Shadows::~DemoElement_Shadows()
{
    release();
}

void DemoElement_Shadows::init()
{
    // build comes before restart, which needs the loader and the current item, and the loaded mark
    // comes last, so an exception from either skips it.
    rebuild([this] { orOutOfMemory([this] { build(); }); }, [this] { freeAll(); });
    restart();
    setLoaded(true);
}

void DemoElement_Shadows::build()
{
    // The folder is given back however loading ends.
    DataFolderScope folder("data\\demo\\shadows");

    g_pass.casterClone.reset();
    m_overlay = std::make_unique<Glare>();
    m_camera.reset(newCamera());
    m_loader = std::make_unique<ScriptLoader>("shadows.txt");
    // The loader reads the frame time through this address, so the zero that renderFrame stores
    // while priming reaches it too.
    m_loader->frameTimeSource = &m_frameTime;
    m_loader->statisticsDevice = getDevice();
    m_loader->transitionOverlay = m_overlay.get();
    m_loader->cameraOverride = m_camera.get();
    m_loader->preRenderCallback = shadowPreRender;
    m_loader->postRenderCallback = shadowPostRender;

    for (const auto& item : m_loader->getItems())
        m_loader->loadScene(item.get());
    // front() below needs at least one item, so an empty script has to stop the loading here.
    if (m_loader->getItems().empty())
        R_raise("The shadows script shadows.txt holds no scene");
    m_currentItem = m_loader->getItems().front().get();
    m_loader->uploadTextures(m_currentItem);

    m_shadowScene.reset(newScene());
    // This ambient light lasts until the first renderFrame, which replaces it with the fading
    // grey.
    m_shadowScene->setAmbientLight(G_FColor(80.0f, 80.0f, 80.0f, 255.0f));

    m_flatLight = std::make_unique<P_FlatLight>();
    m_lightMap = std::make_unique<P_Map>("light.jpg", nullptr);
    m_lightMap->setBitsPerTexel(P_Map::BITS_16);
    m_lightMap->validate();

    m_litMaterial = std::make_unique<P_Material>();
    m_litMaterial->init(1, 1, 0);
    // Additive blending is what turns the fragments into light: the light map is added to the dark
    // copy beneath them.
    m_litMaterial->addTextureLayer(0, 0, P_Material::BLEND_ADD, 0, P_Map::BITS_16_ALPHA, 0);
    m_litMaterial->addShadingLayer(P_Material::SHADING_DIFFUSE_MULTIPLY, 1);
    m_litMaterial->setDiffuseObject(m_flatLight.get());
    m_litMaterial->setTexture(0, m_lightMap.get());
    m_litMaterial->validate();

    m_casterMaterial = std::make_unique<P_Material>();
    m_casterMaterial->init(0, 0, 0);
    m_casterMaterial->addShadingLayer(P_Material::SHADING_DIFFUSE, 0);
    // The caster is a shared object that the part does not own; renderFrame writes the current
    // grey into it.
    m_casterMaterial->setDiffuseObject(&shadowColorCaster());
    m_casterMaterial->validate();

    ScriptLoader::stObject* spy = firstNamed(*m_currentItem, "Spycam");
    // Borrowed from the item, so freeAll has to clear it when the loader goes. Without a "Spycam"
    // the light matrix keeps its value.
    m_spyCamera = spy ? spy->object.get() : nullptr;

    if (ScriptLoader::stObject* caster = firstNamed(*m_currentItem, "Shadows")) {
        if (auto* animation = dynamic_cast<KF::KF_ObjectAnimation*>(caster->object.get())) {
            // The copy gets the dark material so that the scripted object can keep its own. Only
            // the first object named "Shadows" is copied, while the loop further down makes trees
            // for every object of that name.
            g_pass.casterClone = std::make_unique<KF::KF_ObjectAnimation>(*animation);
            KF::KF_ObjectAnimation& clone = *g_pass.casterClone;
            unlight(clone);
            for (P_VirtualObject* mesh = clone.getFirstMesh(); mesh; mesh = clone.getNextMesh())
                for (P_PolygonIterator p = mesh->getFirstPolygon(); p.isValid(); ++p)
                    P_PolygonBuffer::setMaterial(p.get(), m_casterMaterial.get());
        }
    }

    m_shadowBSP = std::make_unique<ShadowBSP>(M_Matrix4x3Template<float>());
    for (const auto& object : m_currentItem->objects) {
        if (!isNamed(*object, "Shadows"))
            continue;
        unlight(*object->object);
        for (P_VirtualObject* mesh = object->object->getFirstMesh(); mesh; mesh = object->object->getNextMesh()) {
            auto* polygons = dynamic_cast<P_Mesh*>(mesh);
            // Only P_Mesh objects can be turned into trees; other kinds cast no shadow.
            if (!polygons)
                continue;
            m_meshBSPs.push_back(std::make_unique<MeshBSP>(*polygons));
            m_bspMeshes.push_back(m_meshBSPs.back()->createMesh());
        }
    }

    attachToScene(m_currentItem->scene.get());
    // Set last, so the callbacks already installed in the loader find a null tree until everything
    // they use exists.
    g_pass.scene = m_shadowScene.get();
    g_pass.shadowBSP = m_shadowBSP.get();
    g_pass.litMaterial = m_litMaterial.get();
}

void DemoElement_Shadows::release()
{
    if (!isLoaded())
        return;
    freeAll();
    // The two maxima come from static functions, so they can still be read after the tree is gone.
    Sys->verbose("Max nodes: %d, max ngons: %d\n", ShadowBSP::getMaxNodeCount(), ShadowBSP::getMaxNgonsInUse());
    setLoaded(false);
}

void DemoElement_Shadows::freeAll()
{
    // Cleared first, so that a callback would find no tree and return instead of using objects
    // that are being freed.
    g_pass.scene = nullptr;
    g_pass.shadowBSP = nullptr;
    g_pass.litMaterial = nullptr;
    m_casterMaterial.reset();
    g_pass.casterClone.reset();
    m_overlay.reset();
    // The loader outlives the overlay here and must not keep its address while the scenes are
    // unloaded. After a build that stopped early there may be no loader at all.
    if (m_loader)
        m_loader->transitionOverlay = nullptr;
    m_camera.reset();  // leaves its container as it goes
    m_shadowScene.reset();
    while (!m_meshBSPs.empty())
        m_meshBSPs.pop_back();
    while (!m_bspMeshes.empty())
        m_bspMeshes.pop_back();
    m_shadowBSP.reset();
    m_flatLight.reset();
    m_lightMap.reset();
    m_litMaterial.reset();
    // Scenes are unloaded through the loader while it still exists, and only those that were
    // actually loaded.
    if (m_loader)
        for (const auto& item : m_loader->getItems())
            if (item->loaded)
                m_loader->unloadScene(item.get());
    m_loader.reset();
    m_currentItem = nullptr;
    m_spyCamera = nullptr;
}

bool DemoElement_Shadows::step()
{
    return renderFrame(false);
}

void DemoElement_Shadows::restart()
{
    m_partTimer.reset();
    m_partTimer.sample();
    m_frameTime = 0.0f;
    setDone(false);
    if (m_loader && m_currentItem)
        m_loader->activate(m_currentItem);
    // Level and rate are equal, so once the fade begins the darkness takes one second to reach
    // zero.
    m_fadeRate = START_AMBIENT;
    m_ambientLevel = START_AMBIENT;
}

bool DemoElement_Shadows::prime()
{
    return renderFrame(true);
}

bool DemoElement_Shadows::renderFrame(bool prime)
{
    // With nothing loaded the part reports itself finished, so a caller waiting for the end is not
    // held up.
    if (!m_loader || !m_currentItem)
        return true;
    // The timer is sampled while priming as well, so the time spent up to then is dropped instead
    // of landing in the next frame.
    float dt = m_partTimer.sample();
    m_frameTime = dt;
    if (prime)
        m_frameTime = dt = 0.0f;

    // The light stands where the loader's previous update left "Spycam".
    if (m_spyCamera)
        if (P_VirtualObject* lamp = m_spyCamera->getFirstMesh())
            m_lightMatrix = lamp->getObjectToWorldMatrix();

    // Half a second into the fade the level is about 37.5, which the cast below cuts to a grey of
    // 37.
    if (m_partTimer.getAge() > FADE_START)
        m_ambientLevel = std::max(m_ambientLevel - m_fadeRate * m_frameTime, 0.0f);
    const float grey = std::clamp(static_cast<float>(static_cast<int>(m_ambientLevel)), 0.0f, 255.0f);
    m_shadowScene->setAmbientLight(G_FColor(grey, grey, grey, 0.0f));
    ShadowColorCaster& caster = shadowColorCaster();
    // The dark copy takes the same grey as the scene's ambient light, so the two darken together.
    caster.colour[0] = caster.colour[1] = caster.colour[2] = grey;

    // The tree has to be reset to the light and fed before the update, because the pre-render
    // called from there builds the lit mesh from it.
    m_shadowBSP->reset(m_lightMatrix);
    for (const auto& tree : m_meshBSPs)
        tree->feed(*m_shadowBSP);

    const bool done = m_loader->update(m_currentItem, dt, 0) == 1;
    // A primed frame is drawn but not shown.
    if (!prime)
        getDriver()->swapScreen();
    return done;
}

void DemoElement_Shadows::attachToScene(P_ObjectContainer* scene)
{
    m_camera->remove();
    m_camera->addTo(scene);
}
