// The render path of a scene: the per-frame walk, clearing, the meshes (through the active
// geometry driver, P_MeshRenderer), and the screen-space objects, which need no geometry
// driver: their rectangles are already in pixels and go straight into the execute buffer, one
// material run each.
#include "qe_core/P_ActionObject.h"
#include "qe_core/P_BasePipeline.h"
#include "qe_core/P_Bitmap.h"
#include "qe_core/P_Camera.h"
#include "qe_core/P_DeviceVertex.h"
#include "qe_core/P_Driver.h"
#include "qe_core/P_ExecuteBuffer.h"
#include "qe_core/P_FrameObserver.h"
#include "qe_core/P_Font.h"
#include "qe_core/P_Material.h"
#include "qe_core/P_MeshRenderer.h"
#include "qe_core/P_PipelineContainer.h"
#include "qe_core/P_Scene.h"
#include "qe_core/P_SourceData.h"
#include "qe_core/P_VirtualLight.h"
#include "qe_core/P_Text.h"

#include "dx6/Types.h"
#include "yr_core/R_Exception.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// The corners of the screen objects being drawn, as a pipeline, so that a material's lighting,
// alpha and fog objects colour them as they colour mesh vertices.
class ScreenVertices : public P_BasePipeline {
public:
    struct Vertex {
        M_Vector3Template<float> position;
        M_Vector3Template<float> normal;
        G_FColor diffuse;
        G_FColor specular;  // alpha: fog
        unsigned outcode = 0;
        P_VertexBuffer::UV* uv = nullptr;
    };

    ScreenVertices() : P_BasePipeline(nullptr) {}

    std::vector<Vertex> vertices;

    void startObject(int, int) override {}
    void startMaterial(bool, const G_FColor&, int, unsigned, unsigned) override {}
    int getFirstIndex() override { return 0; }
    int getCurrentIndex() override { return static_cast<int>(vertices.size()); }
    float* getVertexPointer(int i) override { return &at(i).position.x; }
    void getVertexPosition(M_Vector3Template<float>& out, int i) override { out = at(i).position; }
    void getVertexNormal(M_Vector3Template<float>& out, int i) override { out = at(i).normal; }
    unsigned getVertexOutcode(int i) override { return at(i).outcode; }
    P_VertexBuffer::UV* getVertexUVPointer(int i) override { return at(i).uv; }
    void getVertexDiffuseAndAlpha(G_FColor& out, int i) override { out = at(i).diffuse; }
    void getVertexSpecularAndFog(G_FColor& out, int i) override { out = at(i).specular; }
    void getVertexDiffuse(M_Vector3Template<float>& out, int i) override
    {
        out = M_Vector3Template<float>(at(i).diffuse.r, at(i).diffuse.g, at(i).diffuse.b);
    }
    void getVertexSpecular(M_Vector3Template<float>& out, int i) override
    {
        out = M_Vector3Template<float>(at(i).specular.r, at(i).specular.g, at(i).specular.b);
    }
    float getVertexAlpha(int i) override { return at(i).diffuse.a; }
    float getVertexFog(int i) override { return at(i).specular.a; }
    void setVertexNormal(int i, const M_Vector3Template<float>& v) override { at(i).normal = v; }
    void setVertexPosition(int i, const M_Vector3Template<float>& v) override { at(i).position = v; }
    void setVertexOutcode(int i, unsigned outcode) override { at(i).outcode = outcode; }
    void setVertexUVPointer(int i, P_VertexBuffer::UV* uv) override { at(i).uv = uv; }
    void setVertexDiffuseAndAlpha(int i, const G_FColor& c) override { at(i).diffuse = c; }
    void setVertexSpecularAndFog(int i, const G_FColor& c) override { at(i).specular = c; }
    void setVertexDiffuse(int i, const M_Vector3Template<float>& v) override
    {
        at(i).diffuse = G_FColor(v.x, v.y, v.z, at(i).diffuse.a);
    }
    void setVertexSpecular(int i, const M_Vector3Template<float>& v) override
    {
        at(i).specular = G_FColor(v.x, v.y, v.z, at(i).specular.a);
    }
    void setVertexAlpha(int i, float alpha) override { at(i).diffuse.a = alpha; }
    void setVertexFog(int i, float fog) override { at(i).specular.a = fog; }
    // Screen objects are not lit.
    void prepareMaterialDirectionalLight(P_CPUDriver::DirectionalLightData*, P_Material*, unsigned) override {}
    void lightDirectional(const P_CPUDriver::DirectionalLightData*, unsigned) override {}
    void prepareMaterialPointLight(P_CPUDriver::PointLightData*, P_Material*, unsigned) override {}
    void lightPoint(const P_CPUDriver::PointLightData*, unsigned) override {}
    void prepareMaterialSpotLight(P_CPUDriver::SpotLightData*, P_Material*, unsigned) override {}
    void lightSpot(const P_CPUDriver::SpotLightData*, unsigned) override {}
    void prepareMaterialFastSpotLight(P_CPUDriver::FastSpotLightData*, P_Material*, unsigned) override {}
    void lightFastSpot(const P_CPUDriver::FastSpotLightData*, unsigned) override {}
    int round() override { return 0; }

private:
    Vertex& at(int i) { return vertices[static_cast<size_t>(i)]; }
};

// The execute buffer of one render: the one the driver keeps between renders, so that its
// vertex buffers are not made and grown again every render, or, for a render inside another,
// one of its own that lives no longer than the render.
class RenderBuffer {
public:
    explicit RenderBuffer(P_Driver& driver) : m_driver(driver), m_buffer(driver.takeRenderBuffer())
    {
        if (!m_buffer) {
            m_buffer = driver.newExecuteBuffer();
            m_own = true;
        }
    }
    ~RenderBuffer()
    {
        if (m_own)
            m_buffer->deallocate();
        else
            m_driver.keepRenderBuffer(std::move(m_buffer));
    }
    RenderBuffer(const RenderBuffer&) = delete;
    RenderBuffer& operator=(const RenderBuffer&) = delete;
    P_ExecuteBuffer& get() { return *m_buffer; }

private:
    P_Driver& m_driver;
    std::unique_ptr<P_ExecuteBuffer> m_buffer;
    bool m_own = false;
};

// The corners of a run of screen quads and their coordinates, which the corners point into.
struct ScreenCorners {
    ScreenVertices vertices;
    std::vector<P_VertexBuffer::UV> uvs;
};

// A drawn mesh after the frame's bounding tests: one whose box lies in view, or one that
// draws itself (its own test comes when it is drawn).
struct MeshInView {
    P_VirtualObject* mesh;
    bool drawsItself;
    P_MeshRenderer::ViewTest test;
};

struct MeshObjects {
    std::vector<P_VirtualObject*> meshes;
    std::vector<P_VirtualLight*> lights;
    std::vector<MeshInView> inView;  // drawMeshes' own, kept for the next render
};

struct ScreenObject {
    P_Sprite* sprite;
    int layer;
};

// The lists of a render, kept from one render to the next so that a frame does not allocate
// them anew; a render inside another takes lists of its own.
class RenderLists {
public:
    RenderLists()
    {
        if (s_depth == s_kept.size())
            s_kept.push_back(std::make_unique<Lists>());
        m_lists = s_kept[s_depth++].get();
        m_lists->meshObjects.meshes.clear();
        m_lists->meshObjects.lights.clear();
        m_lists->screen.clear();
    }
    ~RenderLists() { --s_depth; }
    RenderLists(const RenderLists&) = delete;
    RenderLists& operator=(const RenderLists&) = delete;

    MeshObjects& meshObjects() { return m_lists->meshObjects; }
    std::vector<ScreenObject>& screen() { return m_lists->screen; }
    ScreenCorners& corners() { return m_lists->corners; }
    std::vector<P_ScreenQuad>& quads() { return m_lists->quads; }

private:
    struct Lists {
        MeshObjects meshObjects;
        std::vector<ScreenObject> screen;
        ScreenCorners corners;
        std::vector<P_ScreenQuad> quads;
    };
    static thread_local std::vector<std::unique_ptr<Lists>> s_kept;
    static thread_local size_t s_depth;
    Lists* m_lists;
};

thread_local std::vector<std::unique_ptr<RenderLists::Lists>> RenderLists::s_kept;
thread_local size_t RenderLists::s_depth = 0;

// The drawn objects of a render in one walk of the tree, each list in walk order; `screen` is
// null when the render leaves the screen-space objects out. It walks the containers' kept lists
// of drawn children, so the hidden objects are not read. It fetches nothing ahead: a frame's
// first render has just walked most of the same objects in executeObjects, and the further
// renders of a frame walk a few objects, so the fetches only cost.
void collectDrawnObjects(P_ObjectContainer& container, MeshObjects& out, std::vector<ScreenObject>* screen)
{
    for (P_BaseObject* object : container.getDrawnObjects()) {
        P_Sprite* sprite = object->asSprite();
        if (auto* light = object->asVirtualLight())
            out.lights.push_back(light);
        else if (auto* mesh = object->asVirtualObject(); mesh && !sprite
                 && (mesh->hasGeometryPipeline()
                     || (mesh->getSourceData() && mesh->getSourceData()->getPolygonCount() > 0)))
            out.meshes.push_back(mesh);
        if (sprite && screen)
            screen->push_back({sprite, sprite->getLayer()});
        if (object->getObjectCount() != 0)
            collectDrawnObjects(*object, out, screen);
    }
}

// The active geometry driver's pipelines, made once per plug-in.
P_PipelineContainer& requirePipelines()
{
    P_CPUDriver* geometry = P_CPUDriver::m_activeDriver;
    if (!geometry)
        R_raise("P_Scene::render: meshes need a geometry driver (P_Device::initMatchingCPUDriver)");
    P_PipelineContainer* pipelines = geometry->getPipelineContainer();
    if (!pipelines || !pipelines->getMultiPassPipeline())
        R_raise("P_Scene::render: the geometry driver \"%s\" has no pipelines", geometry->getName());
    return *pipelines;
}

void drawMeshes(P_Driver& driver, P_PipelineContainer& pipelines, P_ExecuteBuffer& buffer, P_Camera& camera,
                MeshObjects& objects, const G_FColor& ambient)
{
    P_MeshRenderer renderer(*P_CPUDriver::m_activeDriver, pipelines, &driver);
    renderer.setAmbient(ambient);
    P_Camera::Planes planes;
    const int planeCount = camera.getSystemClippingPlanes(planes);
    renderer.setView(camera.getObjectToWorldMatrix(), camera.getProjection(driver.getWidth(), driver.getHeight()),
                     camera.getFrontPlane(), camera.getBackPlane(), planes + P_Camera::SYSTEM_PLANES,
                     planeCount - P_Camera::SYSTEM_PLANES);
    renderer.setLights(objects.lights);
    struct RendererOfBuffer {
        RendererOfBuffer(P_ExecuteBuffer& b, P_MeshRenderer* r) : buffer(b) { buffer.setRenderer(r); }
        ~RendererOfBuffer() { buffer.setRenderer(nullptr); }
        P_ExecuteBuffer& buffer;
    } rendererOfBuffer(buffer, &renderer);
    // Every bounding test before the first draw: the walks have just read the objects, and the
    // tests' misses overlap one another, where between draws the geometry and GL work pushed
    // out each object before its test. An object outside is not read again. The hooks a draw
    // runs (executeVisible, vertex and material-switch hooks, particle systems) move or reshape
    // no other object, so each test finds what it would have found right before its draw.
    std::vector<MeshInView>& inView = objects.inView;
    inView.clear();
    for (P_VirtualObject* mesh : objects.meshes) {
        MeshInView entry{mesh, mesh->hasGeometryPipeline(), {}};
        if (entry.drawsItself || renderer.testView(*mesh, entry.test))
            inView.push_back(entry);
    }
    // Nothing is fetched ahead of the draws: each draw's geometry and GL work pushes out what
    // was fetched for the next one. The renderer fetches an object's first reads within its draw.
    for (const MeshInView& entry : inView) {
        P_VirtualObject* mesh = entry.mesh;
        if (!entry.drawsItself) {
            renderer.drawInView(*mesh, entry.test, buffer);
        } else if (mesh->isInsideViewVolume(camera)) {
            mesh->executeVisible();
            mesh->geometryPipeline(buffer);
        }
    }
}

// Draws rectangles of one material: corners coloured by `colour` and the material's hooks.
// `kept` holds the corners from one call to the next, so that they are not allocated per call.
void drawQuads(P_Driver& driver, P_ExecuteBuffer& buffer, P_Material& material,
               const std::vector<P_ScreenQuad>& quads, const G_FColor& colour, ScreenCorners& kept)
{
    if (quads.empty())
        return;
    if (material.getValidatedDriver() != &driver)
        material.validate();
    const P_MaterialInfo& info = material.getMaterialInfo();
    if (info.passCount == 0)
        return;

    ScreenVertices& corners = kept.vertices;
    std::vector<P_VertexBuffer::UV>& uvs = kept.uvs;
    corners.vertices.clear();
    uvs.clear();
    // Reserved before the first corner points into it.
    uvs.reserve(quads.size() * 4);
    corners.vertices.reserve(quads.size() * 4);
    for (const P_ScreenQuad& q : quads) {
        const float xs[4] = {q.x0, q.x1, q.x1, q.x0}, ys[4] = {q.y0, q.y0, q.y1, q.y1};
        for (int k = 0; k < 4; ++k) {
            uvs.emplace_back(q.u[k], q.v[k]);
            ScreenVertices::Vertex v;
            v.position = M_Vector3Template<float>(xs[k], ys[k], q.z);
            v.diffuse = colour;
            v.uv = &uvs.back();
            corners.vertices.push_back(v);
        }
    }
    const int count = static_cast<int>(corners.vertices.size());
    if (P_ActionObject* hook = material.getDiffuseObject())
        hook->execute(0, count, corners);
    if (P_ActionObject* hook = material.getVertexAlphaObject())
        hook->execute(0, count, corners);
    if (P_ActionObject* hook = material.getVertexFogObject())
        hook->execute(0, count, corners);

    float** streams = nullptr;
    int sets = 0;
    buffer.begin(&material, count, streams, sets);
    const int stride = P_DeviceVertex::fieldsFor(sets);
    for (int pass = 0; pass < info.passCount && pass < P_ExecuteBuffer::MAX_BUFFERS; ++pass) {
        const P_MaterialInfo::Pass& p = info.passes[pass];
        float* out = streams[pass];
        if (!out)
            continue;
        for (const ScreenVertices::Vertex& v : corners.vertices) {
            P_MaterialInfo::VertexColors colours{v.diffuse, v.specular};
            const G_Color diffuse = P_MaterialInfo::evaluate(&material, p.diffuse, p.alpha, colours);
            const G_Color specular = P_MaterialInfo::evaluate(&material, p.specular, p.fog, colours);
            out[P_DeviceVertex::X] = v.position.x;
            out[P_DeviceVertex::Y] = v.position.y;
            out[P_DeviceVertex::DEPTH] = v.position.z;
            out[P_DeviceVertex::RHW] = 1.0f;
            P_DeviceVertex::setColorWord(out, P_DeviceVertex::DIFFUSE, P_DeviceVertex::colorWord(diffuse));
            P_DeviceVertex::setColorWord(out, P_DeviceVertex::SPECULAR, P_DeviceVertex::colorWord(specular));
            for (int s = 0; s < sets; ++s) {
                const bool carried = s < P_MaterialInfo::MAX_COORDINATE_SETS && p.uvIndex[s] >= 0;
                out[P_DeviceVertex::u(s)] = carried ? v.uv->u : 0.0f;
                out[P_DeviceVertex::v(s)] = carried ? v.uv->v : 0.0f;
            }
            out += stride;
        }
    }
    buffer.appendVertices(count);
    for (int q = 0; q < count; q += 4) {
        const int quad[4] = {q, q + 1, q + 2, q + 3};
        buffer.appendPolygon(quad, 4);
    }
    buffer.end();
}

G_Color toColor(const G_FColor& c)
{
    return G_Color(P_DeviceVertex::colorChannel(c.r), P_DeviceVertex::colorChannel(c.g),
                   P_DeviceVertex::colorChannel(c.b), P_DeviceVertex::colorChannel(c.a));
}

}  // namespace

void P_Scene::render(P_Camera* camera, int clearingMode, int executeMode, int screenMode)
{
    P_Driver* driver = P_Driver::m_initializedDriver;
    if (!driver || !driver->isModeSet() || !camera) {
        R_raise("P_Scene::render needs a camera and an initialised driver with a display mode");
    }
    // The render's camera for the objects' hooks, for as long as the render runs.
    struct RenderCamera {
        explicit RenderCamera(P_Camera* camera) { P_BaseObject::s_renderCamera = camera; }
        ~RenderCamera() { P_BaseObject::s_renderCamera = nullptr; }
    } renderCamera(camera);
    if (executeMode)
        executeObjects();
    const unsigned width = driver->getWidth(), height = driver->getHeight();
    if (clearingMode != CLEAR_NONE) {
        const P_Camera::Rect area = camera->getScreenRect(width, height);
        RECT rect{static_cast<int32_t>(std::lrint(area.x)), static_cast<int32_t>(std::lrint(area.y)),
                  static_cast<int32_t>(std::lrint(area.x + area.width)),
                  static_cast<int32_t>(std::lrint(area.y + area.height))};
        driver->DRV_clearBuffer(toColor(m_clearing), rect, static_cast<ClearingMode>(clearingMode));
        if (P_FrameObserver* observer = P_FrameObserver::current())
            observer->cleared(rect, toColor(m_clearing), clearingMode);
    }
    RenderLists lists;
    MeshObjects& meshObjects = lists.meshObjects();
    std::vector<ScreenObject>& objects = lists.screen();
    collectDrawnObjects(*this, meshObjects, screenMode ? &objects : nullptr);
    std::stable_sort(objects.begin(), objects.end(),
                     [](const ScreenObject& a, const ScreenObject& b) { return a.layer < b.layer; });
    if (objects.empty() && meshObjects.meshes.empty())
        return;
    // Before the scene is begun.
    P_PipelineContainer* pipelines = meshObjects.meshes.empty() ? nullptr : &requirePipelines();
    RenderBuffer renderBuffer(*driver);
    P_ExecuteBuffer& buffer = renderBuffer.get();
    driver->DRV_beginScene();
    if (pipelines)
        drawMeshes(*driver, *pipelines, buffer, *camera, meshObjects, m_ambient);
    for (const ScreenObject& object : objects) {
        P_Sprite* sprite = object.sprite;
        if (auto* text = dynamic_cast<P_Text*>(sprite)) {
            const G_Color& c = text->getColor();
            drawQuads(*driver, buffer, text->getFont()->getMaterial(), text->getGlyphQuads(width, height),
                      G_FColor(c.r, c.g, c.b, c.a), lists.corners());
            continue;
        }
        P_Material* material = sprite->getMaterial();
        if (!material)
            continue;
        std::vector<P_ScreenQuad>& quads = lists.quads();
        quads.resize(1);
        if (auto* bitmap = dynamic_cast<P_Bitmap*>(sprite)) {
            if (!bitmap->getScreenQuad(*camera, width, height, quads[0]))
                continue;
        } else {
            quads[0] = sprite->getScreenQuad(width, height);
        }
        drawQuads(*driver, buffer, *material, quads, material->getColor(), lists.corners());
    }
    driver->DRV_endScene();
}
