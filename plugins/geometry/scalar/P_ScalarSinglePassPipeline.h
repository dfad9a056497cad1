#pragma once
// The scalar single-pass pipeline: one object's polygons of one material at a time, each new
// vertex carried at once through outcode, lighting, transformation and projection into the
// execute buffer, polygons written as index lists of the object's device vertices, polygons
// that cross a clip plane cut into triangles clipped against the view planes.
//
// A vertex cache per engine vertex (object stamp, device vertex number, outcode) makes each
// vertex output once per object, and only when it is drawn: a vertex outside the view takes no
// device vertex, so an object's device vertices are those in view (the 16-bit index limit of the
// execute buffer applies to them, not to the object's size). Its tables, the light lists, the plane set and the work lists grow
// with what an object needs; the stamp never repeats within a run (the cache is cleared when it
// would wrap).

#include "P_FieldAccessPipeline.h"
#include "Planes.h"
#include "ScreenMapping.h"
#include "VertexRecords.h"

#include "qe_core/P_SinglePassPipeline.h"

#include <vector>

class P_ScalarSinglePassPipeline
    : public P_FieldAccessPipeline<P_SinglePassPipeline, P_ScalarSinglePassPipeline> {
public:
    explicit P_ScalarSinglePassPipeline(P_CPUDriver* driver);
    ~P_ScalarSinglePassPipeline() override;

    // ---- P_BasePipeline: the accessors reach the one vertex in flight, whatever the index ----
    void startObject(int polygons, int vertices) override;
    void startMaterial(bool lit, const G_FColor& colour, int stages, unsigned fillFlags, unsigned clipFlags) override;
    int getFirstIndex() override;
    int getCurrentIndex() override;
    void prepareMaterialDirectionalLight(P_CPUDriver::DirectionalLightData* data, P_Material* material,
                                         unsigned flags) override;
    void lightDirectional(const P_CPUDriver::DirectionalLightData* data, unsigned flags) override;
    void prepareMaterialPointLight(P_CPUDriver::PointLightData* data, P_Material* material, unsigned flags) override;
    void lightPoint(const P_CPUDriver::PointLightData* data, unsigned flags) override;
    void prepareMaterialSpotLight(P_CPUDriver::SpotLightData* data, P_Material* material, unsigned flags) override;
    void lightSpot(const P_CPUDriver::SpotLightData* data, unsigned flags) override;
    void prepareMaterialFastSpotLight(P_CPUDriver::FastSpotLightData* data, P_Material* material,
                                      unsigned flags) override;
    void lightFastSpot(const P_CPUDriver::FastSpotLightData* data, unsigned flags) override;
    int round() override;

    // ---- P_SinglePassPipeline ----
    P_PolygonBuffer::Polygon* backfaceCull(int& visible, int& walked, P_PolygonBuffer::Polygon* first,
                                           P_Material* material) override;
    // Needs the vertex buffer of the object of the last appendPolygons.
    P_PolygonBuffer::Polygon* backfaceCullWithNormalCalculation(int& visible, int& walked,
                                                                P_PolygonBuffer::Polygon* first,
                                                                P_Material* material) override;
    P_PolygonBuffer::Polygon* backfaceCullDualSided(int& visible, int& walked, P_PolygonBuffer::Polygon* first,
                                                    P_Material* material) override;
    // This pipeline writes everything in appendPolygons: both do nothing.
    void processPolygonClip(P_VirtualObject* object, P_ExecuteBuffer* buffer, unsigned cullMode) override;
    void processPolygonNoClip(P_VirtualObject* object, P_ExecuteBuffer* buffer, unsigned cullMode) override;
    void appendPolygons(P_PolygonBuffer::Polygon** polygons, P_VirtualObject* object, P_ExecuteBuffer* buffer,
                        unsigned cullMode) override;
    void startRunTests(P_VirtualObject& object) override;
    bool drawsNothing(const P_PolygonBuffer::Polygon* first, unsigned cullMode) override;
    void resetLights() override;
    void addDirectionalLight(const P_CPUDriver::DirectionalLightData* data) override;
    void addPointLight(const P_CPUDriver::PointLightData* data) override;
    void addSpotLight(const P_CPUDriver::SpotLightData* data) override;
    void addFastSpotLight(const P_CPUDriver::FastSpotLightData* data) override;

    // The object stamp of the vertex cache (tests reach the wrap with it).
    uint32_t getObjectStamp() const { return m_objectStamp; }
    void setObjectStamp(uint32_t stamp) { m_objectStamp = stamp; }

private:
    friend P_FieldAccessPipeline;

    // The accessors reach the vertex in flight whatever their index; it has no outcode to give.
    float* vertexField(int, geometry_common::VertexField f)
    {
        return reinterpret_cast<float*>(&m_vertex) + static_cast<int>(f);
    }
    P_VertexBuffer::UV*& vertexUV(int) { return m_vertexUV; }
    unsigned vertexOutcode(int) const { return 0; }
    void storeVertexOutcode(int, unsigned) {}

    // A vertex of the clipper's lists: the record, its coordinates, its device vertex number
    // (-1 for a vertex made on a plane).
    struct ClipVertex {
        scalar_geometry::SinglePassVertex v;
        P_VertexBuffer::UV* uv;
        int local;
    };
    // Per engine vertex: the object stamp it was met under, its device vertex number (NO_SLOT
    // while it lies outside the view and no polygon needs it whole) and its outcode.
    struct CacheEntry {
        uint32_t stamp;
        uint32_t local;
        uint32_t outcode;
    };
    static constexpr uint32_t NO_SLOT = 0xFFFFFFFFu;

    void setUpObject(P_VirtualObject* object);
    // Position, outcode when clipping, fill flags, lights, transform: 1 when the vertex reached
    // view space, 0 when it lies outside a plane (then only position and outcode are set).
    int processVertex(int engineIndex, bool clip);
    void lightVertex();
    // Writes the vertex in flight (or a clip vertex) as the next device vertex.
    void outputVertex(const scalar_geometry::SinglePassVertex& v, const P_VertexBuffer::UV* uv);
    // The next device vertex; asks the buffer for more room when the reserved room is used up.
    void takeDeviceVertex();
    void writeVertex(float** writePointers, const scalar_geometry::SinglePassVertex& v, const P_VertexBuffer::UV* uv);
    void advanceWritePointers(int count);
    // Carries a vertex met for the first time in this object to view space and out; a vertex
    // outside the view (when clipping) gets no device vertex until a polygon needs it whole.
    void meetVertex(int engineIndex, CacheEntry& entry, bool clip);
    int clipTriangle(const int* engineIndices, const CacheEntry* const* corners, unsigned orCode);
    void clipEdge(ClipVertex& out, const ClipVertex& inside, const ClipVertex& outside, int plane);
    bool facesCamera(const P_PolygonBuffer::Polygon& p, unsigned cullMode, bool& previousTested, bool& previousFaces);

    scalar_geometry::SinglePassVertex m_vertex;
    P_VertexBuffer::UV* m_vertexUV = nullptr;  // the vertex in flight's coordinates
    M_Matrix4x3Template<float> m_objectToView;
    G_FColor m_materialColor{0.0f, 0.0f, 0.0f, 255.0f};
    M_Vector3Template<float> m_cameraPosition;
    scalar_geometry::ScreenMapping m_screen;
    scalar_geometry::Planes m_objectPlanes;
    scalar_geometry::Planes m_viewPlanes;  // loaded with the object planes
    // What drawsNothing tests the object's runs with: the planes its box reaches, one after
    // another, its vertices and the camera in object space.
    scalar_geometry::Planes m_runTestPlanes;
    const P_VertexBuffer::Vertex* m_runTestVertices = nullptr;
    M_Vector3Template<float> m_runTestCamera;
    int m_runTestPlaneFound = 0;  // the plane the last polygon told apart lay beyond
    std::vector<const P_CPUDriver::DirectionalLightData*> m_directionalLights;
    std::vector<const P_CPUDriver::PointLightData*> m_pointLights;
    std::vector<const P_CPUDriver::SpotLightData*> m_spotLights;
    std::vector<const P_CPUDriver::FastSpotLightData*> m_fastSpotLights;
    unsigned m_lightFlags = 0;
    int m_iTexCoordCount = 0;
    float** m_ppWritePointers = nullptr;
    P_Material* m_pAppendMaterial = nullptr;
    scalar_geometry::MaterialColours m_appendColours;  // its constant and fog colours
    bool m_runsEffects = true;  // its vertex hooks or the object's single-pass effects, to run on each vertex
    P_VirtualObject* m_pObject = nullptr;
    P_VertexBuffer* m_vertexBuffer = nullptr;
    P_ExecuteBuffer* m_buffer = nullptr;
    std::vector<CacheEntry> m_vertexCache;  // per engine vertex
    uint32_t m_iNextIndex = 0;
    int m_reservedVertices = 0;  // device vertices the buffer has room for since startObject
    int m_setUpPending = 0;
    int m_iUVCount = 0;
    unsigned m_fillFlags = 0;
    unsigned m_clipFlags = 0;
    uint32_t m_objectStamp = 0;
    std::vector<int> m_corners;              // device vertex numbers of the polygon in hand
    std::vector<const CacheEntry*> m_cornerEntries;
    std::vector<ClipVertex> m_clipLists[2];  // the polygon being clipped and working storage
    std::vector<int> m_clipOutput;
};
