#pragma once
// The SSE single-pass pipeline. appendPolygons only culls and queues: each engine vertex met for
// the first time in the object takes the next queue slot (its device vertex number), and each
// kept polygon is queued (clipping materials) or appended at once with those numbers. A clipping
// run keeps no polygon with every corner beyond one object plane: its corners take no slots.
// processPolygonNoClip / processPolygonClip then carry the queued vertices through the chain
// four at a time in a block of four-lane rows (fill flags, lights from the pipeline's broadcast
// light tables, the object's single-pass effects, view transform, projection, colour words),
// and the clipping form clips the queued polygons that cross a view plane, one fan triangle at a
// time, and appends them.
//
// Device vertex numbers are queue slots: every batch ends on a whole block (its spare lanes
// repeat the last vertex) and clipping pads what it makes to a whole block. A run (startObject)
// takes at most SLOT_BUDGET slots, its clipped triangles counted at their largest possible
// output: appendPolygons then leaves the rest of the material's polygons for a further run.

#include "BlockColours.h"
#include "P_FieldAccessPipeline.h"
#include "P_PentiumIIICPUDriver.h"
#include "Planes.h"
#include "SSELightTable.h"

#include "qe_core/P_SinglePassPipeline.h"
#include "qe_core/P_VertexBuffer.h"

#include <cstdint>
#include <vector>

class P_SIMDSinglePassPipeline
    : public P_FieldAccessPipeline<P_SinglePassPipeline, P_SIMDSinglePassPipeline> {
public:
    static constexpr int LANES = 4;
    // Slots a run may take, what its clipped triangles could make included: a 16-bit device
    // vertex number, less the room a batch pads.
    static constexpr int SLOT_BUDGET = 65536 - 128;
    // Vertices of the largest object the driver routes here: half the device vertex numbers,
    // the other half for what clipping makes.
    static constexpr int VERTEX_LIMIT = 32768;

    explicit P_SIMDSinglePassPipeline(P_PentiumIIICPUDriver* driver);
    ~P_SIMDSinglePassPipeline() override;

    // ---- P_BasePipeline: the accessors reach lane i (0..3) of the block in hand ----
    void startObject(int polygons, int vertices) override;
    void startMaterial(bool lit, const G_FColor& colour, int stages, unsigned fillFlags, unsigned clipFlags) override;
    int getFirstIndex() override;    // 0
    int getCurrentIndex() override;  // 4: the block's lanes
    void prepareMaterialDirectionalLight(P_CPUDriver::DirectionalLightData* data, P_Material* material,
                                         unsigned flags) override;
    // The pipeline lights from its tables; a light given directly lights nothing.
    void lightDirectional(const P_CPUDriver::DirectionalLightData* data, unsigned flags) override;
    void prepareMaterialPointLight(P_CPUDriver::PointLightData* data, P_Material* material, unsigned flags) override;
    void lightPoint(const P_CPUDriver::PointLightData* data, unsigned flags) override;
    void prepareMaterialSpotLight(P_CPUDriver::SpotLightData* data, P_Material* material, unsigned flags) override;
    void lightSpot(const P_CPUDriver::SpotLightData* data, unsigned flags) override;
    void prepareMaterialFastSpotLight(P_CPUDriver::FastSpotLightData* data, P_Material* material,
                                      unsigned flags) override;
    void lightFastSpot(const P_CPUDriver::FastSpotLightData* data, unsigned flags) override;
    int round() override;  // 0
    // A whole block as rows.
    void getVertexPositions(int first, int end, float* x, float* y, float* z) override;
    void setVertexFogs(int first, int end, const float* fog) override;

    // ---- P_SinglePassPipeline ----
    // Plane distance strictly above 0, computed for every polygon.
    P_PolygonBuffer::Polygon* backfaceCull(int& visible, int& walked, P_PolygonBuffer::Polygon* first,
                                           P_Material* material) override;
    // Needs the vertex buffer of the object of the last appendPolygons.
    P_PolygonBuffer::Polygon* backfaceCullWithNormalCalculation(int& visible, int& walked,
                                                                P_PolygonBuffer::Polygon* first,
                                                                P_Material* material) override;
    P_PolygonBuffer::Polygon* backfaceCullDualSided(int& visible, int& walked, P_PolygonBuffer::Polygon* first,
                                                    P_Material* material) override;
    void processPolygonClip(P_VirtualObject* object, P_ExecuteBuffer* buffer, unsigned cullMode) override;
    void processPolygonNoClip(P_VirtualObject* object, P_ExecuteBuffer* buffer, unsigned cullMode) override;
    // Cull mode 0 keeps a stored plane distance of 0 and above, 2 the corner normal's side
    // (a polygon in the plane of the one before takes its answer), others cull nothing.
    void appendPolygons(P_PolygonBuffer::Polygon** polygons, P_VirtualObject* object, P_ExecuteBuffer* buffer,
                        unsigned cullMode) override;
    void resetLights() override;
    void addDirectionalLight(const P_CPUDriver::DirectionalLightData* data) override;
    void addPointLight(const P_CPUDriver::PointLightData* data) override;
    void addSpotLight(const P_CPUDriver::SpotLightData* data) override;
    void addFastSpotLight(const P_CPUDriver::FastSpotLightData* data) override;

    // The object stamp of the vertex cache (tests reach the wrap with it).
    uint16_t getObjectStamp() const { return m_objectStamp; }
    void setObjectStamp(uint16_t stamp) { m_objectStamp = stamp; }

private:
    // The block in hand: rows of four lanes (lane i = vertex i of the block).
    enum Row {
        X, Y, Z,
        NORMAL_X, NORMAL_Y, NORMAL_Z,
        RED, GREEN, BLUE, ALPHA,
        SPECULAR_RED, SPECULAR_GREEN, SPECULAR_BLUE, FOG,
        ROWS
    };
    static_assert(FOG == static_cast<int>(geometry_common::VertexField::FOG), "rows in the order of the fields");
    friend P_FieldAccessPipeline;
    float* vertexField(int i, geometry_common::VertexField f) { return &m_store[static_cast<int>(f)][i]; }
    P_VertexBuffer::UV*& vertexUV(int i) { return m_blockUV[i]; }
    unsigned vertexOutcode(int i) const { return m_blockOutcode[i]; }
    void storeVertexOutcode(int i, unsigned outcode) { m_blockOutcode[i] = outcode; }

    float* row(int r) { return m_store[r]; }
    __m128 load(int r) const { return _mm_load_ps(m_store[r]); }
    void store(int r, __m128 v) { _mm_store_ps(m_store[r], v); }

    void setUpObject();
    void takeRunInputs(P_VirtualObject* object, P_ExecuteBuffer* buffer);
    // Asks the buffer for room for `count` more device vertices and takes the write pointers.
    void reserve(int count);
    void growQueues(int slots);
    bool facesCamera(const P_PolygonBuffer::Polygon& p, unsigned cullMode, const M_Vector3Template<float>& camera,
                     bool& previousTested, bool& previousFaces) const;
    // appendPolygons' walk from `first` for one clipping choice and cull mode (0, 2, or 1 for
    // any other): the polygon it stopped at.
    template <bool CLIP>
    P_PolygonBuffer::Polygon* queuePolygons(P_PolygonBuffer::Polygon* first, unsigned cullMode);
    template <bool CLIP, unsigned CULL>
    P_PolygonBuffer::Polygon* queuePolygons(P_PolygonBuffer::Polygon* first);
    // The object planes the box reaches, as the outcodes test them.
    void loadObjectPlanes(const M_Vector3Array& normals, const M_ScalarArray& d, int planes);
    // n . p + d of the rows' positions against the k-th of those planes: outside where the sign
    // is clear.
    __m128 planeDistance(int k, __m128 x, __m128 y, __m128 z) const
    {
        const __m128(&plane)[4] = m_planes[k];
        return _mm_add_ps(sse_geometry::dot3(x, y, z, plane[0], plane[1], plane[2]), plane[3]);
    }
    bool lanesBeyondOnePlane(const float* const (&lanes)[LANES], int& plane) const;

    // Block loop.
    // Three rows from the three floats at each lane's address: the fourth word each load takes
    // along (outcode or stamp) drops out of the transposition.
    static void transposeRows(const float* const (&lanes)[LANES], __m128& a, __m128& b, __m128& c)
    {
        a = _mm_loadu_ps(lanes[0]);
        b = _mm_loadu_ps(lanes[1]);
        c = _mm_loadu_ps(lanes[2]);
        __m128 d = _mm_loadu_ps(lanes[3]);
        _MM_TRANSPOSE4_PS(a, b, c, d);
    }
    // Rows `first` to first + 2 from the three floats at each lane's address.
    void loadRows(int first, const float* const (&lanes)[LANES])
    {
        __m128 a, b, c;
        transposeRows(lanes, a, b, c);
        store(first, a);
        store(first + 1, b);
        store(first + 2, c);
    }
    void loadPositions(const int* e)
    {
        const P_VertexBuffer::Vertex* v = m_vertexBuffer->m_pVertex.data();
        loadRows(X, {&v[e[0]].position.x, &v[e[1]].position.x, &v[e[2]].position.x, &v[e[3]].position.x});
    }
    // The vertex records of the lanes' engine vertices fetched ahead (the next block's, read
    // from the look-ahead past the queue end at the last block).
    void prefetchVertices(const int* e) const
    {
        const P_VertexBuffer::Vertex* v = m_vertexBuffer->m_pVertex.data();
        for (int lane = 0; lane < LANES; ++lane)
            _mm_prefetch(reinterpret_cast<const char*>(&v[e[lane]]), _MM_HINT_T0);
    }
    void fillBlock(const int* engineIndices);
    void fillUVs(const int* e)
    {
        if (m_fillFlags & FILL_UV)
            for (int lane = 0; lane < LANES; ++lane) {
                m_blockUV[lane] = m_vertexBuffer->m_pUVPointer[static_cast<size_t>(e[lane])];
                // Lighting comes between here and the records' use in writeBlock.
                _mm_prefetch(reinterpret_cast<const char*>(m_blockUV[lane]), _MM_HINT_T0);
            }
    }
    // Which rows the material's lighting reads and lights, for the lights there are.
    struct LightingForm {
        bool diffuse, normals, specular;
    };
    LightingForm lightingForm() const;
    void lightBlock();
    // The block under every light, for the material's lighting flags.
    template <bool DIFFUSE, bool NORMALS, bool SPECULAR>
    void lightBlockWith();
    // Positions to view space, into the position rows.
    void transformPositions(__m128 x, __m128 y, __m128 z);
    // What a block goes through between its positions' load and its outcodes or writing:
    // chosen once per run.
    using BlockStages = void (P_SIMDSinglePassPipeline::*)(const int* engineIndices);
    BlockStages chooseBlockStages() const;
    void fillAndLightBlock(const int* engineIndices);
    // Fill, lights and transform at once, the rows in registers from the fill to the
    // transform, for a run that fills the diffuse and specular rows (and the normal rows where
    // NORMALS) and has no effects; the lighting flags fixed as lightBlockWith's.
    template <bool DIFFUSE, bool NORMALS, bool SPECULAR>
    void fillLightTransform(const int* engineIndices);
    unsigned computeBlockOutcodes(int firstSlot);
    // Decides per pass of the material run what writeBlock writes.
    void planBlockOutput();
    void writeBlock();
    // Passes over n device vertices of the run, unwritten.
    void skipVertices(int n);

    // Clipping.
    // A clip record: rows of four floats, position (and a carried float), diffuse and alpha,
    // specular and fog, then the texture coordinate pairs of the material, two to a row.
    struct alignas(16) ClipRow {
        float f[4];
    };
    static constexpr int CLIP_FIXED_ROWS = 3;
    static constexpr int MAX_CLIP_ROWS = CLIP_FIXED_ROWS + 4;
    // A vertex of the clipper: its outcode and its record in the clip pool (the polygon's
    // corners first, in corner order, then what clipping the triangle in hand made).
    struct ClipVertex {
        uint32_t outcode;
        int record;
    };
    // Clips a queued polygon's fan triangles, its corners lit once.
    void clipFan(const int* slots, int corners, unsigned orCode);
    void lightClipCorners(const int* slots, int corners);
    void clipTriangle(const int (&records)[3], const int* slots, int corners, unsigned orCode);
    ClipVertex intersectClipEdge(const ClipVertex& inside, const ClipVertex& outside, int plane, unsigned later);
    ClipRow* clipRecord(int record) { return &m_clipPool[static_cast<size_t>(record * m_clipRows)]; }
    static float* uvPair(ClipRow* record, int set) { return &record[CLIP_FIXED_ROWS + set / 2].f[2 * (set % 2)]; }
    // Made vertices wait to be written four at a time.
    void queueClipVertex(int record);
    void writeClipBlock();

    alignas(16) float m_store[ROWS][LANES] = {};
    P_VertexBuffer::UV* m_blockUV[LANES] = {};
    uint32_t m_blockOutcode[LANES] = {};
    // Broadcast per-object values.
    __m128 m_matrix[12];
    __m128 m_materialColour[4];
    __m128 m_camera[3];
    __m128 m_centreX, m_centreY, m_zg, m_zh, m_width, m_height;
    // The object planes its bounding box reaches, and the outcode bit of each.
    __m128 m_planes[MAX_PLANES][4];
    int m_planeBit[MAX_PLANES] = {};
    int m_planeCount = 0;
    // Bit k: the object's bounding box reaches object plane k (set by appendPolygons).
    unsigned m_boxPlanes = 0;
    geometry_common::Planes m_viewPlanes;  // loaded for the batch's clipping
    sse_geometry::LightTable<P_CPUDriver::DirectionalLightData, geometry_common::DirectionalRecord> m_directional;
    sse_geometry::LightTable<P_CPUDriver::PointLightData, geometry_common::PointRecord> m_point;
    sse_geometry::LightTable<P_CPUDriver::SpotLightData, geometry_common::SpotRecord> m_spot;
    sse_geometry::LightTable<P_CPUDriver::FastSpotLightData, geometry_common::FastSpotRecord> m_fastSpot;
    unsigned m_lightFlags = 0;
    BlockStages m_blockStages = &P_SIMDSinglePassPipeline::fillAndLightBlock;
    // The run's material has vertex hooks or the object single-pass effects (decided per run).
    bool m_runsEffects = true;
    int m_iTexCoordCount = 0;
    float** m_ppWritePointers = nullptr;
    P_Material* m_pAppendMaterial = nullptr;
    geometry_common::MaterialColours m_appendColours;
    sse_geometry::BlockColourConstants m_appendConstants;  // the same in four lanes, for the blocks
    // A pass of the material run as the blocks write it.
    struct PassOutput {
        sse_geometry::BlockWordPlan diffuse;
        sse_geometry::BlockWordPlan specular;
        bool writesDiffuse = false;
        bool writesSpecular = false;
        // The UV record of a pass with one coordinate set, copied straight; -1: any other.
        int singleUVRecord = -1;
        // One coordinate set and both colour words: the usual pass, its lanes written without
        // a test per lane.
        bool usual = false;
        // A usual pass whose words both come from the rows unscaled, packed without a flag test.
        bool wordsFromRows = false;
    };
    PassOutput m_passOutput[P_MaterialInfo::MAX_PASSES];
    int m_passCount = 0;
    P_VirtualObject* m_pObject = nullptr;
    P_VertexBuffer* m_vertexBuffer = nullptr;
    P_ExecuteBuffer* m_buffer = nullptr;

    std::vector<int> m_vertexQueue;       // engine vertex per slot
    std::vector<uint16_t> m_outcodes;     // object-space outcode per slot
    std::vector<int> m_queuedCorners;     // per queued polygon: its flags, then its corner slots
    std::vector<uint32_t> m_vertexCache;  // per engine vertex: stamp << 16 | slot
    int m_iQueueEnd = 0;
    int m_iQueueStart = 0;
    int m_iPolygonQueueEnd = 0;
    int m_iPolygonQueueStart = 0;
    int m_queuedCornerEnd = 0;  // in m_queuedCorners
    int m_clipBudget = 0;  // slots the queued polygons' clipping could take
    int m_setUpPending = 0;
    int m_iUVCount = 0;
    unsigned m_fillFlags = 0;
    uint16_t m_objectStamp = 0;
    std::vector<int> m_corners;
    std::vector<ClipVertex> m_clipLists[2];
    std::vector<int> m_clipOutput;
    std::vector<ClipRow> m_clipPool;
    int m_clipRows = CLIP_FIXED_ROWS;  // rows of a clip record for the material in hand
    int m_clipRecords = 0;             // records in use in the pool
    int m_clipMade = 0;                // vertices the run's clipping made
    ClipRow m_pendingClip[LANES][MAX_CLIP_ROWS] = {};
    int m_pendingClipCount = 0;
};
