// The scalar single-pass pipeline's polygon runs: facing tests, the vertex cache, vertex
// processing and output, and the clipping of polygons that cross a view plane.

#include "P_ScalarSinglePassPipeline.h"

#include "BoundingChecks.h"
#include "ClipInterpolation.h"
#include "Culling.h"
#include "DeviceOutput.h"
#include "MaterialInputs.h"
#include "ObjectInputs.h"
#include "VertexFill.h"

#include "qe_core/P_ExecuteBuffer.h"
#include "qe_core/P_Material.h"
#include "qe_core/P_PolygonClipper.h"
#include "qe_core/P_VirtualObject.h"

#include <algorithm>

using namespace scalar_geometry;

namespace {
// Room asked of the buffer beyond the object's vertices for what clipping makes.
constexpr int clipReserve = 100;
}

// ---- Facing tests ----

P_PolygonBuffer::Polygon* P_ScalarSinglePassPipeline::backfaceCull(int& visible, int& walked,
                                                                  P_PolygonBuffer::Polygon* first, P_Material* material)
{
    // The camera is read from the driver because m_cameraPosition is refreshed only when
    // setUpObject runs inside appendPolygons.
    return cullPolygons(FacingTest::StoredPlaneSharedBySamePlane, m_driver->getCameraInObjectSpace().translation,
                        nullptr, {m_visible, m_visibleCapacity}, visible, walked, first, material);
}

P_PolygonBuffer::Polygon* P_ScalarSinglePassPipeline::backfaceCullWithNormalCalculation(
    int& visible, int& walked, P_PolygonBuffer::Polygon* first, P_Material* material)
{
    // This test works from corner positions, so it is the one cull here that passes vertices.
    return cullPolygons(FacingTest::CornerNormal, m_driver->getCameraInObjectSpace().translation,
                        requireVertexBuffer(m_vertexBuffer, "P_ScalarSinglePassPipeline").m_pVertex.data(),
                        {m_visible, m_visibleCapacity}, visible, walked, first,
                        material);
}

P_PolygonBuffer::Polygon* P_ScalarSinglePassPipeline::backfaceCullDualSided(int& visible, int& walked,
                                                                           P_PolygonBuffer::Polygon* first,
                                                                           P_Material* material)
{
    // No real camera or vertices are supplied, so the result cannot depend on the viewpoint.
    return cullPolygons(FacingTest::DualSided, M_Vector3Template<float>(), nullptr, {m_visible, m_visibleCapacity},
                        visible, walked, first, material);
}

void P_ScalarSinglePassPipeline::processPolygonClip(P_VirtualObject*, P_ExecuteBuffer*, unsigned) {}

void P_ScalarSinglePassPipeline::processPolygonNoClip(P_VirtualObject*, P_ExecuteBuffer*, unsigned) {}

// Cull mode 0: the stored plane, strictly in front. 2 and above: the corner normal on the same
// side as backfaceCullWithNormalCalculation keeps, a polygon in the plane of the one before
// sharing its answer.
bool P_ScalarSinglePassPipeline::facesCamera(const P_PolygonBuffer::Polygon& p, unsigned cullMode,
                                             bool& previousTested, bool& previousFaces)
{
    if (cullMode == 1)
        return true;
    if (cullMode == 0)
        return facesCameraStrictly(p, m_cameraPosition);
    // The two flags carry the last answer from polygon to polygon. The caller owns them and has to
    // reset them whenever a polygon is passed over untested.
    return cornerNormalFacesInRun(p, m_vertexBuffer->m_pVertex.data(), m_cameraPosition, previousTested,
                                  previousFaces);
}

// ---- Polygon runs ----

// Only the planes the object's box reaches can hold every corner of a polygon beyond them.
void P_ScalarSinglePassPipeline::startRunTests(P_VirtualObject& object)
{
    const M_Vector3Array& normals = m_driver->getObjectPlaneNormal();
    const M_ScalarArray& d = m_driver->getObjectPlaneD();
    // The count is held to the shorter of the two arrays and to the capacity of Planes.
    const int planes = std::min({normals.getCurrentSize(), d.getCurrentSize(), int(Planes::MAX)});
    m_runTestPlanes.loadSome(
        normals, d, planesReachedByBox(normals, d, planes, object.getBoundingBoxMin(), object.getBoundingBoxMax()));
    // This is a bare pointer into the object's vertex array, so drawsNothing may be used only
    // while that array stays in place.
    m_runTestVertices = object.getSourceData()->getVertexBuffer().m_pVertex.data();
    m_runTestCamera = m_driver->getCameraInObjectSpace().translation;
}

// The tests appendPolygons makes, on the same values: the stored plane against the camera in
// object space, the outcodes against the object planes. Cull mode 2 shares answers along a
// walk: such runs are not told apart.
bool P_ScalarSinglePassPipeline::drawsNothing(const P_PolygonBuffer::Polygon* first, unsigned cullMode)
{
    // Answering false is the cautious result: it only means that the run has to go through
    // appendPolygons.
    if (cullMode > CULL_NONE)
        return false;
    // The run ends at the first polygon of another material. A null list has nothing to draw and
    // returns true.
    for (const P_PolygonBuffer::Polygon* p = first; p && p->material == first->material; p = p->next) {
        if ((p->flags & P_PolygonBuffer::FLAG_SKIP) || (cullMode == 0 && !facesCameraStrictly(*p, m_runTestCamera)))
            continue;
        const int* corners = p->vertices;
        // All corners must share one plane they lie beyond. Outcodes 01, 11 and 01 share the first
        // plane, so the polygon is out; 01, 10 and 01 share none, so the run may draw something
        // and the answer is false.
        if (!m_runTestPlanes.allBeyondOne(p->getCornerCount(),
                                          [&](int k) -> const Vec3& { return m_runTestVertices[corners[k]].position; },
                                          m_runTestPlaneFound))
            return false;
    }
    return true;
}

// Takes the driver's matrices, camera and planes once per object, so they must be final before the
// object's first appendPolygons.
void P_ScalarSinglePassPipeline::setUpObject(P_VirtualObject* object)
{
    m_objectToView = m_driver->getObjectToViewMatrix();
    m_screen = screenMappingOf(*m_driver);
    m_cameraPosition = m_driver->getCameraInObjectSpace().translation;
    m_objectPlanes.load(m_driver->getObjectPlaneNormal(), m_driver->getObjectPlaneD());
    m_viewPlanes.load(m_driver->getViewPlaneNormal(), m_driver->getViewPlaneD());
    const size_t vertices = static_cast<size_t>(object->getSourceData()->getVertexCount());
    // The cache only grows. New entries carry stamp 0, so an object stamp of 0 would make them
    // look already met, with no device vertex behind them. Growing may move the entries, which is
    // harmless here because no polygon holds pointers to them yet.
    if (m_vertexCache.size() < vertices)
        m_vertexCache.resize(vertices, CacheEntry{0, NO_SLOT, 0});
    m_setUpPending = 0;
}

// Draws polygons from the head of the list until the material changes, then leaves *polygons at
// the first one not handled, or null at the end. Each corner goes through the vertex cache, and
// the combined outcodes decide whether the polygon is written whole, clipped or dropped.
void P_ScalarSinglePassPipeline::appendPolygons(P_PolygonBuffer::Polygon** polygons, P_VirtualObject* object,
                                                P_ExecuteBuffer* buffer, unsigned cullMode)
{
    P_Material* material = buffer->getAppendMaterial();
    const bool clip = (m_fillFlags & FILL_OUTCODE) != 0;
    m_pObject = object;
    m_buffer = buffer;
    m_vertexBuffer = &object->getSourceData()->getVertexBuffer();
    // Only the first run of an object sets up; later runs continue with the same cache, write
    // pointers and vertex numbering.
    if (m_setUpPending) {
        setUpObject(object);
        // An object of 500 vertices reserves 600, unless the buffer's slot limit is lower.
        // takeDeviceVertex asks for more if that runs out.
        m_reservedVertices = std::min(object->getSourceData()->getVertexCount() + clipReserve,
                                      P_ExecuteBuffer::MAX_SLOT_VERTICES);
        buffer->beginSinglePassPolygon(m_reservedVertices, m_ppWritePointers, m_iTexCoordCount);
    }
    // These belong to the material of this run, so they are refreshed on every call and not just
    // at set-up.
    m_pAppendMaterial = buffer->getAppendMaterial();
    m_appendColours = materialColoursOf(*m_pAppendMaterial);
    m_lightFlags = object->getMaterialLightingFlags();
    m_runsEffects = hasSinglePassEffects(*object, *m_pAppendMaterial);

    bool previousTested = false;
    bool previousFaces = false;
    P_PolygonBuffer::Polygon* p = *polygons;
    for (; p; p = p->next) {
        if (p->material != material) {
            *polygons = p;
            return;
        }
        // A skipped polygon is never tested, so the next one must not inherit a facing answer
        // across it.
        if (p->flags & P_PolygonBuffer::FLAG_SKIP) {
            previousTested = false;
            continue;
        }
        if (!facesCamera(*p, cullMode, previousTested, previousFaces))
            continue;

        const int corners = p->getCornerCount();
        m_corners.resize(static_cast<size_t>(corners));
        m_cornerEntries.resize(static_cast<size_t>(corners));
        unsigned orCode = 0;
        unsigned andCode = 0xFFFFFFFFu;
        for (int k = 0; k < corners; ++k) {
            const int e = p->vertices[k];
            CacheEntry& entry = m_vertexCache[static_cast<size_t>(e)];
            // A different stamp means the entry was left by another object, so its number and
            // outcode are stale.
            if (entry.stamp != m_objectStamp)
                meetVertex(e, entry, clip);
            // Without clipping every corner is drawn: one met outside earlier gets its vertex now.
            if (!clip && entry.local == NO_SLOT) {
                processVertex(e, false);
                entry.local = m_iNextIndex;
                outputVertex(m_vertex, m_vertexUV);
            }
            // The pointers stay valid through the polygon, since the cache is not resized inside
            // this loop.
            m_cornerEntries[static_cast<size_t>(k)] = &entry;
            m_corners[static_cast<size_t>(k)] = static_cast<int>(entry.local);
            if (clip) {
                orCode |= entry.outcode;
                andCode &= entry.outcode;
            }
        }
        // Without clipping orCode stays 0, so the polygon is always written whole. Codes 0x1, 0x0
        // and 0x2 give OR 0x3 and AND 0, so it is cut. Codes 0x1, 0x3 and 0x1 give AND 0x1: every
        // corner is beyond the same plane, and the polygon is dropped.
        if (orCode == 0) {
            buffer->appendPolygon(m_corners.data(), p->flags);
        } else if (andCode == 0) {
            // Cuts the polygon into a fan around corner 0: five corners give (0,1,2), (0,2,3) and
            // (0,3,4). Each triangle gets the whole polygon's orCode, which may name planes that
            // the triangle itself does not cross.
            for (int j = 1; j + 1 < corners; ++j) {
                const int engine[3] = {p->vertices[0], p->vertices[j], p->vertices[j + 1]};
                const CacheEntry* triangle[3] = {m_cornerEntries[0], m_cornerEntries[static_cast<size_t>(j)],
                                                 m_cornerEntries[static_cast<size_t>(j + 1)]};
                clipTriangle(engine, triangle, orCode);
            }
        }
    }
    *polygons = nullptr;
}

void P_ScalarSinglePassPipeline::meetVertex(int e, CacheEntry& entry, bool clip)
{
    entry.stamp = m_objectStamp;
    if (processVertex(e, clip)) {
        // The number is noted before outputVertex, which advances m_iNextIndex.
        entry.local = m_iNextIndex;
        // When clipping is off no outcode was computed and m_vertex still holds an older one, so
        // zero is stored explicitly.
        entry.outcode = 0;
        outputVertex(m_vertex, m_vertexUV);
    } else {
        // The outcode is kept so that later polygons can be dropped or clipped without testing
        // this vertex again.
        entry.local = NO_SLOT;
        entry.outcode = m_vertex.outcode;
    }
}

// Builds the vertex in flight in a fixed order: outcode, fill, lights, effects, transform. With
// clip set, a vertex outside a plane stops after the outcode, so m_vertex must not be output after
// a 0. Without clip, the outcode field is left as it was.
int P_ScalarSinglePassPipeline::processVertex(int e, bool clip)
{
    const P_VertexBuffer::Vertex& source = m_vertexBuffer->m_pVertex[static_cast<size_t>(e)];
    m_vertex.position = source.position;
    if (clip) {
        m_vertex.outcode = m_objectPlanes.outcode(m_vertex.position);
        if (m_vertex.outcode != 0)
            return 0;
    }
    // Fill flag 0x2 only switches clipping on here: the outcode comes from the object planes.
    RecordFill<SinglePassVertex> target{m_vertex, m_vertexUV};
    fillVertex(target, VertexFill{m_fillFlags & ~unsigned(FILL_OUTCODE), m_materialColor, m_cameraPosition},
               *m_vertexBuffer, e);
    lightVertex();
    if (m_runsEffects)
        applySinglePassEffects(*m_pObject, *m_pAppendMaterial, *this);
    // The transform comes last because lighting and effects work on the object-space position,
    // matching m_cameraPosition.
    m_vertex.position = transformAsPoint(m_vertex.position, m_objectToView);
    return 1;
}

// ---- Output ----

void P_ScalarSinglePassPipeline::takeDeviceVertex()
{
    // m_iNextIndex is the number of vertices already output, so it must stay below the reserve for
    // one more to fit.
    if (static_cast<int>(m_iNextIndex) < m_reservedVertices)
        return;
    // More than the object's vertices and the clipping reserve: ask for as much again.
    const int more = std::max(m_reservedVertices, clipReserve);
    // With 600 reserved and used up, this asks for 600 more and the total becomes 1200; a small
    // object asks for at least clipReserve.
    m_buffer->beginSinglePassPolygon(more, m_ppWritePointers, m_iTexCoordCount);
    m_reservedVertices += more;
}

void P_ScalarSinglePassPipeline::outputVertex(const SinglePassVertex& v, const P_VertexBuffer::UV* uv)
{
    // Room has to be secured first, because asking for it involves the write pointers that
    // writeVertex uses next.
    takeDeviceVertex();
    writeVertex(m_ppWritePointers, v, uv);
    m_buffer->appendVertices(1);
    advanceWritePointers(1);
    ++m_iNextIndex;
}

// Writes one vertex into every pass's own stream. The position is projected once and shared; the
// colours are evaluated per pass.
void P_ScalarSinglePassPipeline::writeVertex(float** writePointers, const SinglePassVertex& v,
                                             const P_VertexBuffer::UV* uv)
{
    float screen[4];
    m_screen.project(v.position, screen);
    P_MaterialInfo& info = m_pAppendMaterial->getMaterialInfo();
    const int passes = std::clamp(info.passCount, 0, P_MaterialInfo::MAX_PASSES);
    for (int p = 0; p < passes; ++p) {
        const P_MaterialInfo::Pass& pass = info.passes[p];
        float* out = writePointers[p];
        writeDevicePosition(out, screen, pass, uv, m_iTexCoordCount);
        // Diffuse and alpha share one colour word, as specular and fog do below, so either use is
        // enough to write it. A word that the pass does not use is left untouched.
        if (pass.usage & (P_MaterialInfo::USE_DIFFUSE | P_MaterialInfo::USE_ALPHA))
            P_DeviceVertex::setColorWord(out, P_DeviceVertex::DIFFUSE,
                                         vertexColourWord(pass.diffuse, pass.alpha, v.colours, m_appendColours));
        if (pass.usage & (P_MaterialInfo::USE_SPECULAR | P_MaterialInfo::USE_FOG))
            P_DeviceVertex::setColorWord(out, P_DeviceVertex::SPECULAR,
                                         vertexColourWord(pass.specular, pass.fog, v.colours, m_appendColours));
    }
}

void P_ScalarSinglePassPipeline::advanceWritePointers(int count)
{
    // The pass count is clamped exactly as in writeVertex, so the pointers moved are the ones
    // written. The step counts floats, not bytes.
    const int passes = std::clamp(m_pAppendMaterial->getMaterialInfo().passCount, 0, P_MaterialInfo::MAX_PASSES);
    for (int p = 0; p < passes; ++p)
        m_ppWritePointers[p] += P_DeviceVertex::fieldsFor(m_iTexCoordCount) * count;
}

// ---- Clipping ----

int P_ScalarSinglePassPipeline::clipTriangle(const int* engineIndices, const CacheEntry* const* corners, unsigned orCode)
{
    std::vector<ClipVertex>& polygon = m_clipLists[0];
    polygon.clear();
    for (int k = 0; k < 3; ++k) {
        // Lit and transformed here even when output before: the record is not kept.
        processVertex(engineIndices[k], false);
        // A corner that survives every plane lies inside, so it has its device vertex.
        polygon.push_back(ClipVertex{m_vertex, m_vertexUV, static_cast<int>(corners[k]->local)});
        // This outcode was computed against the object planes but steers clipping against the view
        // planes, so both sets must list the same planes in the same order. processVertex without
        // clipping does not set it.
        polygon.back().v.outcode = corners[k]->outcode;
    }
    P_clipPolygon(
        polygon, m_clipLists[1], orCode, m_viewPlanes.count(), [](const ClipVertex& v) { return v.v.outcode; },
        [this](const ClipVertex& inside, const ClipVertex& outside, int plane) {
            ClipVertex made;
            clipEdge(made, inside, outside, plane);
            return made;
        });
    // A triangle can miss the view although no single plane has all its corners beyond it; then
    // nothing is written.
    if (polygon.empty())
        return 0;
    int created = 0;
    m_clipOutput.clear();
    for (ClipVertex& v : polygon) {
        // Only created vertices that survived every plane are output here. Those cut away by a
        // later plane never take a device vertex.
        if (v.local < 0) {
            v.local = static_cast<int>(m_iNextIndex);
            outputVertex(v.v, v.uv);
            ++created;
        }
        m_clipOutput.push_back(v.local);
    }
    m_buffer->appendPolygon(m_clipOutput.data(), static_cast<unsigned>(m_clipOutput.size()));
    return created;
}

// Makes the vertex where the edge from A (inside) to B (outside) meets the plane. With t = 0.25, x
// values 2 and 6 give 2 + 4 * 0.25 = 3.
void P_ScalarSinglePassPipeline::clipEdge(ClipVertex& out, const ClipVertex& A, const ClipVertex& B, int plane)
{
    const float t = m_viewPlanes.crossing(plane, A.v.position, B.v.position);
    out.v.position = A.v.position + (B.v.position - A.v.position) * t;
    // The corners are already lit, so their colours are blended and the normal is not used again;
    // a copy is enough.
    out.v.normal = A.v.normal;
    out.v.uvSlot = 0;
    out.uv = interpolateUV(A.uv, B.uv, t, m_iUVCount, m_clipFlags);
    out.v.colours = interpolateColours(A.v.colours, B.v.colours, t, m_clipFlags);
    // The clipper goes from the highest plane down: a vertex made on a plane is only ever asked
    // about the planes below it.
    out.v.outcode = m_viewPlanes.outcodeBelow(plane, out.v.position);
    // Marks the vertex as not yet output; clipTriangle gives it a number if it survives.
    out.local = -1;
}
