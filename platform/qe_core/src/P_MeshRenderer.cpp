#include "qe_core/P_MeshRenderer.h"

#include "qe_core/P_Statistics.h"

#include "qe_core/P_DirectionalLight.h"
#include "qe_core/P_Driver.h"
#include "qe_core/P_ExecuteBuffer.h"
#include "qe_core/P_FastSpotLight.h"
#include "qe_core/P_Material.h"
#include "qe_core/P_MatrixMath.h"
#include "qe_core/P_MultiPassPipeline.h"
#include "qe_core/P_PipelineContainer.h"
#include "qe_core/P_PolygonClipper.h"
#include "qe_core/P_Prefetch.h"
#include "qe_core/P_SinglePassPipeline.h"
#include "qe_core/P_SourceData.h"
#include "qe_core/P_StaticBuffers.h"
#include "qe_core/P_VertexHooks.h"
#include "qe_core/P_VirtualObject.h"

#include <algorithm>

namespace {
using Vec3 = M_Vector3Template<float>;

constexpr int MAX_OBJECT_INDICES = 65536;
constexpr int SINGLE_PASS_PLANES = 16;

struct ViewPlane {
    Vec3 n;
    float d;
};

// The view volume in view space scaled to pixels (x / z + cx is the screen x), outside positive.
std::vector<ViewPlane> viewPlanes(const P_Camera::Projection& p, float nearZ, float farZ)
{
    const float cx = p.centreX, cy = p.centreY;
    const float left = p.screen.x, right = p.screen.x + p.screen.width;
    const float top = p.screen.y, bottom = p.screen.y + p.screen.height;
    return {{{0, 0, -1}, nearZ},          {{0, 0, 1}, -farZ},
            {{-1, 0, left - cx}, 0},      {{1, 0, cx - right}, 0},
            {{0, 1, top - cy}, 0},        {{0, -1, cy - bottom}, 0}};
}

// The materials of the runs after the one being drawn, nearest first. Every run drawn takes each
// of them one link further along its records (P_Material::prefetchForDraw): a frame's drawing
// pushes the records of a material out of the caches before it is drawn again, and with one
// material a run (a grid of textures) its draw would otherwise wait on each record in turn.
// The runs come from the polygon buffer's run list, so looking ahead reads no polygon record;
// where that list no longer matches the chain, the rest of the object goes without.
class RunLookahead {
public:
    explicit RunLookahead(P_PolygonBuffer& polygons) : m_polygons(polygons), m_runs(&polygons.getRuns())
    {
        // Nothing is drawn before the first runs: they take all their links at once.
        for (int step = 0; step < DEPTH; ++step)
            for (int run = 0; run <= step; ++run)
                prefetch(size_t(run), step - run);
    }

    // Call as the run of `material` from `first` on is drawn.
    void advance(const P_PolygonBuffer::Polygon* first, const P_Material* material)
    {
        if (!m_runs)
            return;
        const std::vector<P_PolygonBuffer::Run>& runs = *m_runs;
        // Runs of materials that draw nothing are passed over; a pipeline may leave part of a
        // run for a further one, which has nothing new to fetch.
        size_t at = m_next;
        while (at < runs.size() && runs[at].first != first)
            ++at;
        if (at == runs.size()) {
            if (m_next == 0 || runs[m_next - 1].material != material)
                forget();
            return;
        }
        if (runs[at].material != material) {
            forget();
            return;
        }
        m_next = at + 1;
        for (int ahead = 1; ahead <= DEPTH; ++ahead)
            prefetch(at + size_t(ahead), DEPTH - ahead);
    }

private:
    static constexpr int DEPTH = P_Material::PREFETCH_LINKS;

    // A material whose run's first polygon no longer names it (set through a record after the
    // list was made) may be gone: only its address is used then, never what it holds. The first
    // link reads nothing through the material, and fetches that polygon for the later check.
    void prefetch(size_t run, int link) const
    {
        if (run >= m_runs->size())
            return;
        const P_PolygonBuffer::Run& r = (*m_runs)[run];
        if (!r.material)
            return;
        if (link == 0)
            __builtin_prefetch(r.first);
        else if (r.first->material != r.material)
            return;
        r.material->prefetchForDraw(link);
    }

    void forget()
    {
        m_polygons.forgetRuns();
        m_runs = nullptr;
    }

    P_PolygonBuffer& m_polygons;
    const std::vector<P_PolygonBuffer::Run>* m_runs;  // none once they were found not to match
    size_t m_next = 0;                                // the first run not drawn yet
};

// What the engine calls for one kind of light: the driver's preparations and the pipelines'
// operations of that kind.
template <class LightClass, class Data>
struct LightKind {
    void (P_CPUDriver::*prepareFrame)(Data*, LightClass*);
    int (P_CPUDriver::*prepareObject)(Data*, LightClass*, P_VirtualObject*, int);
    void (P_BasePipeline::*prepareMaterial)(Data*, P_Material*, unsigned);
    void (P_BasePipeline::*light)(const Data*, unsigned);
    void (P_SinglePassPipeline::*add)(const Data*);
};

constexpr LightKind<P_DirectionalLight, P_CPUDriver::DirectionalLightData> directionalKind{
    &P_CPUDriver::prepareFrameDirectionalLight, &P_CPUDriver::prepareObjectDirectionalLight,
    &P_BasePipeline::prepareMaterialDirectionalLight, &P_BasePipeline::lightDirectional,
    &P_SinglePassPipeline::addDirectionalLight};
constexpr LightKind<P_PointLight, P_CPUDriver::PointLightData> pointKind{
    &P_CPUDriver::prepareFramePointLight, &P_CPUDriver::prepareObjectPointLight,
    &P_BasePipeline::prepareMaterialPointLight, &P_BasePipeline::lightPoint, &P_SinglePassPipeline::addPointLight};
constexpr LightKind<P_SpotLight, P_CPUDriver::SpotLightData> spotKind{
    &P_CPUDriver::prepareFrameSpotLight, &P_CPUDriver::prepareObjectSpotLight,
    &P_BasePipeline::prepareMaterialSpotLight, &P_BasePipeline::lightSpot, &P_SinglePassPipeline::addSpotLight};
constexpr LightKind<P_FastSpotLight, P_CPUDriver::FastSpotLightData> fastSpotKind{
    &P_CPUDriver::prepareFrameFastSpotLight, &P_CPUDriver::prepareObjectFastSpotLight,
    &P_BasePipeline::prepareMaterialFastSpotLight, &P_BasePipeline::lightFastSpot,
    &P_SinglePassPipeline::addFastSpotLight};

// The one place that tells the kinds apart: f(the kind's operations, the light's record, the light).
template <class F>
void withKind(P_MeshRenderer::Light& l, F&& f)
{
    switch (l.kind) {
    case P_MeshRenderer::Light::DIRECTIONAL:
        f(directionalKind, l.directional, static_cast<P_DirectionalLight*>(l.light));
        break;
    case P_MeshRenderer::Light::POINT:
        f(pointKind, l.point, static_cast<P_PointLight*>(l.light));
        break;
    case P_MeshRenderer::Light::SPOT:
        f(spotKind, l.spot, static_cast<P_SpotLight*>(l.light));
        break;
    case P_MeshRenderer::Light::FAST_SPOT:
        f(fastSpotKind, l.fastSpot, static_cast<P_FastSpotLight*>(l.light));
        break;
    }
}

}  // namespace

P_MeshRenderer::P_MeshRenderer(P_CPUDriver& driver, P_PipelineContainer& container, P_Driver* materialDriver)
    : m_driver(driver), m_container(container), m_materialDriver(materialDriver)
{
}

// ---- Materials ----

P_MeshRenderer::MaterialSetUp P_MeshRenderer::setUpOf(const P_Material& material)
{
    const P_MaterialInfo& info = material.getMaterialInfo();
    const unsigned usage = info.getVertexUsage();
    int stages = 0;
    for (int pass = 0; pass < info.passCount; ++pass) {
        const P_MaterialInfo::Pass& p = info.passes[pass];
        for (int s = 0; s < p.texCoordCount && s < P_MaterialInfo::MAX_COORDINATE_SETS; ++s)
            stages = std::max(stages, p.uvIndex[s] + 1);
    }
    const bool lit = (usage & (P_MaterialInfo::VERTEX_DIFFUSE | P_MaterialInfo::VERTEX_SPECULAR)) != 0;
    unsigned fill = P_BasePipeline::FILL_OUTCODE | P_BasePipeline::FILL_DIFFUSE | P_BasePipeline::FILL_SPECULAR;
    unsigned clip = 0;
    if (stages > 0) {
        fill |= P_BasePipeline::FILL_UV;
        clip |= P_BasePipeline::CLIP_UV;
    }
    // Lighting and the mapping objects (coordinates from the normal) read the vertex normals.
    bool mapped = false;
    for (int layer = 0; layer < material.getTextureLayerCount() && !mapped; ++layer)
        mapped = material.getMappingObject(layer) != nullptr;
    if (lit || mapped)
        fill |= P_BasePipeline::FILL_NORMAL;
    if (usage & (P_MaterialInfo::VERTEX_DIFFUSE | P_MaterialInfo::VERTEX_ALPHA))
        clip |= P_BasePipeline::CLIP_DIFFUSE;
    if (usage & (P_MaterialInfo::VERTEX_SPECULAR | P_MaterialInfo::VERTEX_FOG))
        clip |= P_BasePipeline::CLIP_SPECULAR;
    return {lit, stages, fill, clip};
}

bool P_MeshRenderer::prepareMaterial(P_Material& material)
{
    if (m_materialDriver && material.getValidatedDriver() != m_materialDriver)
        material.validate();
    return material.getMaterialInfo().passCount > 0;
}

P_Material* P_MeshRenderer::nextDrawnRun(P_PolygonBuffer::Polygon*& p)
{
    while (p) {
        P_Material* material = p->material;
        if (material && prepareMaterial(*material))
            return material;
        while (p && p->material == material)
            p = p->next;
    }
    return nullptr;
}

// ---- Frame and object ----

void P_MeshRenderer::setView(const Matrix& cameraToWorld, const P_Camera::Projection& projection, float nearZ,
                             float farZ, const P_Camera::Plane* userPlanes, int userPlaneCount)
{
    m_cameraToWorld = cameraToWorld;
    m_worldToCamera = P_invert(cameraToWorld);
    m_projection = projection;
    std::vector<ViewPlane> planes = viewPlanes(projection, nearZ, farZ);
    // A world plane n.p + d (d = -n.point) in the scaled view space: p = (x / fx, y / fy, z) R + T.
    const Matrix& r = cameraToWorld;
    for (int i = 0; i < userPlaneCount && planes.size() < size_t(P_Camera::MAX_CLIPPING_PLANES); ++i) {
        const Vec3& n = userPlanes[i].normal;
        planes.push_back({Vec3(Vec3::dot(r.row[0], n) / projection.focalX, Vec3::dot(r.row[1], n) / projection.focalY,
                               Vec3::dot(r.row[2], n)),
                          Vec3::dot(n, r.translation) - Vec3::dot(n, userPlanes[i].point)});
    }
    const int count = static_cast<int>(planes.size());
    m_driver.getViewPlaneNormal().setSize(count);
    m_driver.getViewPlaneD().setSize(count);
    for (int j = 0; j < count; ++j) {
        m_driver.getViewPlaneNormal().set(j, planes[size_t(j)].n);
        m_driver.getViewPlaneD().set(j, planes[size_t(j)].d);
    }
    m_viewPlaneCount = count;
    for (int j = 0; j < count; ++j) {
        m_viewNormals[j] = m_driver.getViewPlaneNormal().get(j);
        m_viewD[j] = m_driver.getViewPlaneD().get(j);
    }
    m_driver.setCenterPoint({projection.centreX, projection.centreY});
    m_driver.setDepthConstants(projection.zg, projection.zh);
}

void P_MeshRenderer::setLights(const std::vector<P_VirtualLight*>& lights)
{
    m_lights.clear();
    m_lights.reserve(lights.size());
    for (P_VirtualLight* light : lights) {
        Light entry;
        entry.light = light;
        // The most derived kind first: a fast spot light is a spot light, a spot light a point light.
        if (dynamic_cast<P_FastSpotLight*>(light))
            entry.kind = Light::FAST_SPOT;
        else if (dynamic_cast<P_SpotLight*>(light))
            entry.kind = Light::SPOT;
        else if (dynamic_cast<P_PointLight*>(light))
            entry.kind = Light::POINT;
        else if (dynamic_cast<P_DirectionalLight*>(light))
            entry.kind = Light::DIRECTIONAL;
        else
            continue;
        withKind(entry, [this](const auto& kind, auto& record, auto* typed) {
            (m_driver.*kind.prepareFrame)(&record, typed);
        });
        m_lights.push_back(entry);
    }
}

void P_MeshRenderer::setUpObject(P_VirtualObject& object)
{
    setUpSpace(object, object.getObjectToWorldMatrix(), object.getWorldToObjectMatrix());
}

void P_MeshRenderer::setUpWorld(P_VirtualObject& object)
{
    const Matrix identity;
    setUpSpace(object, identity, identity);
}

void P_MeshRenderer::setUpSpace(P_VirtualObject& object, const Matrix& toWorld, const Matrix& toObject)
{
    m_driver.setObjectToViewMatrix(objectToView(toWorld));
    setUpObjectSpace(object, toObject);
}

P_MeshRenderer::Matrix P_MeshRenderer::objectToView(const Matrix& toWorld) const
{
    const Matrix pixels(m_projection.focalX, 0, 0, 0, m_projection.focalY, 0, 0, 0, 1, 0, 0, 0);
    return P_multiply(P_multiply(toWorld, m_worldToCamera), pixels);
}

void P_MeshRenderer::setUpObjectSpace(P_VirtualObject& object, const Matrix& toObject)
{
    const Matrix& objectToView = m_driver.getObjectToViewMatrix();
    m_driver.setCameraInObjectSpace(P_multiply(m_cameraToWorld, toObject));
    // Plane n.p + d in view space is (R n).q + (n.T + d) for the object point q.
    const int count = m_viewPlaneCount;
    m_driver.getObjectPlaneNormal().setSize(count);
    m_driver.getObjectPlaneD().setSize(count);
    for (int j = 0; j < count; ++j) {
        const Vec3& n = m_viewNormals[j];
        const float d = m_viewD[j];
        m_driver.getObjectPlaneNormal().set(j, Vec3(Vec3::dot(objectToView.row[0], n), Vec3::dot(objectToView.row[1], n),
                                                    Vec3::dot(objectToView.row[2], n)));
        m_driver.getObjectPlaneD().set(j, Vec3::dot(n, objectToView.translation) + d);
    }

    for (Light& l : m_lights)
        withKind(l, [&](const auto& kind, auto& record, auto* typed) {
            l.reaches = (m_driver.*kind.prepareObject)(&record, typed, &object, 1) != 0;
        });
}

G_FColor P_MeshRenderer::startColour(const P_Material& material, bool lit) const
{
    const G_FColor& c = material.getColor();
    if (!lit)
        return c;
    constexpr float inverse255 = 1.0f / 255.0f;
    return G_FColor(c.r * m_ambient.r * inverse255, c.g * m_ambient.g * inverse255, c.b * m_ambient.b * inverse255, c.a);
}

void P_MeshRenderer::draw(P_VirtualObject& object, P_ExecuteBuffer& buffer)
{
    ViewTest test;
    if (testView(object, test))
        drawInView(object, test, buffer);
}

bool P_MeshRenderer::testView(P_VirtualObject& object, ViewTest& test)
{
    const P_SourceData* source = object.getSourceData();
    if (!source)
        return false;
    test.toView = objectToView(object.getObjectToWorldMatrix());
    test.outcode = 0;
    return m_driver.boundingBoxCheck(test.outcode, object.getBoundingBoxMin(), object.getBoundingBoxMax(), test.toView,
                                     m_viewNormals, m_viewD, m_viewPlaneCount)
           && source->getPolygonCount() != 0;
}

void P_MeshRenderer::drawInView(P_VirtualObject& object, const ViewTest& test, P_ExecuteBuffer& buffer)
{
    P_SourceData* source = object.getSourceData();
    // What the draw reads first comes in a stage at a time, each while the renderer works on the
    // object: the drawing of the meshes before has pushed it out. The counts and the polygon
    // chain first, the run list during the object's set-up, its first polygons after.
    prefetchBytes(source, sizeof(P_SourceData));
    m_driver.setObjectToViewMatrix(test.toView);
    const std::vector<P_PolygonBuffer::Run>& runs = source->getPolygonBuffer().getKnownRuns();
    const size_t fetched = std::min(runs.size(), size_t(P_Material::PREFETCH_LINKS));
    prefetchRange(runs.data(), runs.data() + fetched);
    setUpObjectSpace(object, object.getWorldToObjectMatrix());
    for (size_t k = 0; k < fetched; ++k)
        __builtin_prefetch(runs[k].first);
    ++P_Statistics::m_objectsInViewVolume;
    P_Statistics::m_polygonsInViewVolume += source->getPolygonCount();
    P_Statistics::m_verticesInViewVolume += source->getVertexCount();
    object.executeVisible();
    // The single-pass pipeline numbers an object's device vertices in one slot and lights from
    // tables of 100 lights a kind.
    const int vertices = source->getVertexCount();
    if (m_driver.usesSinglePass(m_container, vertices) && vertices <= P_ExecuteBuffer::MAX_SLOT_VERTICES / 2
        && m_viewPlaneCount <= SINGLE_PASS_PLANES && lightsFitSinglePass())
        singlePass(object, buffer, 0);
    else
        multiPass(object, buffer, test.outcode);
}

bool P_MeshRenderer::lightsFitSinglePass() const
{
    int perKind[4] = {};
    for (const Light& l : m_lights)
        if (l.reaches && ++perKind[l.kind] > P_SinglePassPipeline::MAX_LIGHTS)
            return false;
    return true;
}

void P_MeshRenderer::drawMultiPass(P_VirtualObject& object, P_ExecuteBuffer& buffer)
{
    setUpObject(object);
    multiPass(object, buffer, 0xFFFFFFFFu);
}

void P_MeshRenderer::drawSinglePass(P_VirtualObject& object, P_ExecuteBuffer& buffer, unsigned cullMode)
{
    setUpObject(object);
    singlePass(object, buffer, cullMode);
}

// ---- Multi-pass ----

void P_MeshRenderer::lightBatch(P_Material& material, unsigned lighting)
{
    P_MultiPassPipeline& mp = *m_container.getMultiPassPipeline();
    for (Light& l : m_lights)
        if (l.reaches)
            withKind(l, [&](const auto& kind, auto& record, auto*) {
                (mp.*kind.prepareMaterial)(&record, &material, lighting);
                (mp.*kind.light)(&record, lighting);
            });
}

// The clipper over pipeline indices: a polygon inside goes out whole, one beyond a plane is
// dropped, one across planes is cut into fan triangles clipped plane by plane. The drawn
// polygons are appended to `out` one after another, their corner counts to `counts`.
void P_MeshRenderer::clipPolygon(const int* corners, int n, std::vector<int>& out, std::vector<int>& counts)
{
    P_MultiPassPipeline& mp = *m_container.getMultiPassPipeline();
    std::vector<ClipCorner>& polygon = m_clipCorners;
    polygon.clear();
    unsigned orCode = 0, andCode = 0xFFFFFFFFu;
    for (int k = 0; k < n; ++k) {
        polygon.push_back({corners[k], mp.getVertexOutcode(corners[k])});
        orCode |= polygon.back().outcode;
        andCode &= polygon.back().outcode;
    }
    if (orCode == 0) {
        out.insert(out.end(), corners, corners + n);
        counts.push_back(n);
        return;
    }
    if (andCode != 0)
        return;
    const int planeCount = m_driver.getViewPlaneNormal().getCurrentSize();
    auto outcodeOf = [](const ClipCorner& c) { return c.outcode; };
    auto cut = [&mp, planeCount](const ClipCorner& inside, const ClipCorner& outside, int plane) {
        const int made = mp.clip(inside.index, outside.index, plane);
        return ClipCorner{made, mp.calculateOutcodeClipper(made, planeCount)};
    };
    for (int j = 1; j + 1 < n; ++j) {
        m_clipList = {polygon[0], polygon[size_t(j)], polygon[size_t(j + 1)]};
        P_clipPolygon(m_clipList, m_clipScratch, orCode, planeCount, outcodeOf, cut);
        for (const ClipCorner& c : m_clipList)
            out.push_back(c.index);
        if (!m_clipList.empty())
            counts.push_back(int(m_clipList.size()));
    }
}

void P_MeshRenderer::drawMaterialRun(P_VirtualObject& object, P_Material& material, P_ExecuteBuffer& buffer,
                                     P_PolygonBuffer::Polygon*& p, unsigned planes)
{
    P_MultiPassPipeline& mp = *m_container.getMultiPassPipeline();
    P_SourceData& source = *object.getSourceData();
    P_VertexBuffer& vertices = source.getVertexBuffer();
    const auto [lit, stages, fill, clip] = setUpOf(material);
    const unsigned lighting = object.getMaterialLightingFlags();
    const int planeCount = m_driver.getViewPlaneNormal().getCurrentSize();

    mp.startMaterial(lit, startColour(material, lit), stages, fill, clip);
    // The batch's corners (engine vertices, then pipeline indices) one polygon after another,
    // and the drawn polygons' pipeline indices with their corner counts.
    std::vector<int> corners, indices, drawn, counts;
    while (p && p->material == &material) {
        int visible = 0, walked = 0;
        // A double-sided material keeps the polygons that face away as well.
        p = material.isDoubleSided() ? mp.backfaceCullDualSided(visible, walked, p, &material)
                                     : mp.backfaceCull(visible, walked, p, &material);
        if (visible == 0)
            continue;
        P_PolygonBuffer::Polygon** polygons = mp.getVisiblePolygons();
        corners.clear();
        for (int i = 0; i < visible; ++i)
            corners.insert(corners.end(), polygons[i]->vertices, polygons[i]->vertices + polygons[i]->getCornerCount());
        // Pipeline indices share the stamp word with the stamp: the object starts over when the
        // batch's corners and what clipping them could make might pass 65536. Clipping a fan
        // triangle makes at most two vertices per plane.
        const int bound = int(corners.size()) * (1 + 2 * planeCount);
        if (mp.getCurrentIndex() + bound >= MAX_OBJECT_INDICES) {
            mp.startObject(source.getPolygonCount(), source.getVertexCount());
            mp.startMaterial(lit, startColour(material, lit), stages, fill, clip);
        }
        mp.startBatch();
        unsigned outcodeStamp, appendStamp;
        vertices.nextBatchStamps(outcodeStamp, appendStamp);
        // A plane the whole object lies inside of gives no vertex its bit.
        unsigned andCode = 0, orCode = planes;
        mp.calculateOutcode(andCode, orCode, m_driver.getObjectPlaneNormal(), m_driver.getObjectPlaneD(),
                            corners.data(), int(corners.size()), outcodeStamp);
        indices.resize(corners.size());
        mp.appendVertices(indices.data(), corners.data(), int(corners.size()), appendStamp);
        mp.appendVerticesFlush();
        if (lit)
            lightBatch(material, lighting);
        P_runVertexHooks(material, object, mp, mp.getFirstIndex(), mp.getCurrentIndex());
        mp.rotation();
        drawn.clear();
        counts.clear();
        for (int i = 0, at = 0; i < visible; at += polygons[i]->getCornerCount(), ++i)
            clipPolygon(indices.data() + at, polygons[i]->getCornerCount(), drawn, counts);
        const int spare = mp.round();
        const int first = mp.getFirstIndex();
        const int count = mp.getCurrentIndex() - first;
        float** writePointers = nullptr;
        int sets = 0;
        buffer.begin(&material, count + spare, writePointers, sets);
        mp.convertToVertexBuffer(writePointers, &material, unsigned(2 * sets));
        buffer.appendVertices(count);
        for (int& c : drawn)
            c -= first;
        for (size_t k = 0, at = 0; k < counts.size(); at += size_t(counts[k]), ++k)
            buffer.appendPolygon(drawn.data() + at, unsigned(counts[k]));
        buffer.end();
        P_StaticBuffers::reset();
    }
}

void P_MeshRenderer::multiPass(P_VirtualObject& object, P_ExecuteBuffer& buffer, unsigned planes)
{
    P_SourceData& source = *object.getSourceData();
    P_MultiPassPipeline& mp = *m_container.getMultiPassPipeline();
    mp.setVertexBuffer(&source.getVertexBuffer());
    mp.startObject(source.getPolygonCount(), source.getVertexCount());
    P_PolygonBuffer::Polygon* p = source.getPolygonBuffer().getFirst();
    while (P_Material* material = nextDrawnRun(p))
        drawMaterialRun(object, *material, buffer, p, planes);
}

// ---- Single-pass ----

void P_MeshRenderer::singlePass(P_VirtualObject& object, P_ExecuteBuffer& buffer, unsigned cullMode)
{
    P_SinglePassPipeline& sp = *m_container.getSinglePassPipeline();
    P_SourceData& source = *object.getSourceData();
    sp.resetLights();
    for (Light& l : m_lights)
        if (l.reaches)
            withKind(l, [&sp](const auto& kind, auto& record, auto*) { (sp.*kind.add)(&record); });
    const unsigned lighting = object.getMaterialLightingFlags();
    P_PolygonBuffer::Polygon* p = source.getPolygonBuffer().getFirst();
    sp.startRunTests(object);
    RunLookahead ahead(source.getPolygonBuffer());
    while (P_Material* material = nextDrawnRun(p)) {
        ahead.advance(p, material);
        const unsigned facing = material->isDoubleSided() ? P_SinglePassPipeline::CULL_NONE : cullMode;
        // Through a portal or at the edge of the view most runs lie wholly outside: their
        // set-up (lights, colours, a locked buffer) would outweigh the test.
        if (sp.drawsNothing(p, facing)) {
            while (p && p->material == material)
                p = p->next;
            continue;
        }
        // A run of its own per material, which the pipeline starts as an object: the run's
        // device vertices carry this material's passes and colours, also those of vertices
        // that another material's polygons share. A pipeline may leave part of the material's
        // polygons for a further run.
        sp.startObject(source.getPolygonCount(), source.getVertexCount());
        // In add order.
        for (Light& l : m_lights)
            if (l.reaches)
                withKind(l, [&](const auto& kind, auto& record, auto*) {
                    (sp.*kind.prepareMaterial)(&record, material, lighting);
                });
        const MaterialSetUp setUp = setUpOf(*material);
        sp.startMaterial(setUp.lit, startColour(*material, setUp.lit), setUp.stages, setUp.fill, setUp.clip);
        buffer.setAppendMaterial(material);
        sp.appendPolygons(&p, &object, &buffer, facing);
        sp.processPolygonClip(&object, &buffer, facing);
        buffer.end();
        P_StaticBuffers::reset();
    }
}
