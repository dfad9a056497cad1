#pragma once
// The frame's device geometry: device vertices in the rendering driver's vertex buffers, one
// buffer per render pass of the material being drawn, and 32-bit index lists that the driver
// packs to 16 bits before it draws. The engine decides when to call each hook; a driver
// implements the storage and the drawing.
//
// The vertices of a pass are P_DeviceVertex records with the texture coordinate sets of the
// driver's capability record.
//
// Use for one draw (a material run): begin(material, vertices) -> the writer fills the vertices
// through the write pointers and names them with appendVertices, adds polygons with
// appendPolygon (corners relative to the run's first vertex) -> end() packs and draws every
// pass. A single-pass pipeline may append a run's polygons before it writes their vertices,
// even before beginSinglePassPolygon opens the run: corners are checked when the run ends. Slot vertex numbers stay below 65536, the reach of a 16-bit index: a run that would
// pass it starts the slot over.

#include "qe_core/P_Statistics.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class P_Camera;
class P_Material;
class P_MeshRenderer;
class P_MultiPassPipeline;
class P_VirtualObject;

class P_ExecuteBuffer {
public:
    static constexpr int MAX_BUFFERS = 8;  // vertex buffers of a slot: one per render pass
    static constexpr int MAX_SLOT_VERTICES = 65536;

    struct Slot {
        int capacity = 0;  // vertices each buffer of the slot holds
        int bufferCount = 0;
        int written = 0;  // vertices already written
    };

    P_ExecuteBuffer(const P_ExecuteBuffer&) = delete;
    P_ExecuteBuffer& operator=(const P_ExecuteBuffer&) = delete;
    virtual ~P_ExecuteBuffer();

    // ---- Hooks each rendering driver implements, in this order. ----
    virtual int DRV_allocateBuffers() = 0;
    virtual void DRV_deallocateBuffers() = 0;
    // Locks the first count buffers of the slot for writing at the vertices already written
    // (unlocking the others) and hands out the 8 write pointers and the coordinate set count.
    virtual void DRV_lockBuffers(int slot, int count, float**& writePointers, int& texCoordSets) = 0;
    virtual void DRV_unlockBuffers(int slot, int count) = 0;
    // Packs index list entries first..last into 16-bit indices in place.
    virtual void DRV_packIndices(int first, int last) = 0;
    // Draws count 16-bit indices from position first as a triangle list from buffer `buffer`
    // of the current slot.
    virtual int DRV_drawIndexed(int first, int count, int buffer) = 0;
    virtual void DRV_setPass(P_Material* material, int pass) = 0;
    virtual int DRV_changeMaterial(P_Material* material, int pass) = 0;
    // Replaces the current slot's buffers by count buffers of `vertices` vertices, keeping what
    // the old ones held.
    virtual void DRV_resizeBuffers(int count, int vertices) = 0;

    // ---- Engine operations. ----
    // Sets up the slots (once; DRV_allocateBuffers).
    void allocate(int slots = 1);
    // Frees the device storage (DRV_deallocateBuffers); allocate may follow again.
    void deallocate();
    // Ends a render and keeps the device storage for the next: a run still open is closed
    // undrawn, pending polygons are refused, and every slot starts over at its first vertex.
    void finishRender();

    // Starts a run of material's vertices: room for `vertices` more device vertices in every
    // pass, write pointers at the first free one. The material must be validated.
    void begin(P_Material* material, int vertices, float**& writePointers, int& texCoordSets);
    // The single-pass pipelines' form of begin for the append material.
    void beginSinglePassPolygon(int vertices, float**& writePointers, int& texCoordSets);
    // Counts n vertices as written (the writer advances its pointers itself).
    void appendVertices(int n) { m_runVertices += n; }
    // A polygon of (flags & 0xFF) corners given as vertex numbers of the run; drawn as a fan.
    // One given outside a run belongs to the run beginSinglePassPolygon opens next (begin, end
    // or deallocate refuse it). A polygon with a corner the run has not written by its end is not
    // drawn; the run's end logs how many were refused.
    // Inline, and forced: the pipelines append polygon by polygon, a call costs about as much as
    // the work, and their loops are past the size the compiler inlines by itself.
    [[gnu::always_inline]] void appendPolygon(const int* corners, unsigned flags)
    {
        const int n = static_cast<int>(flags & 0xFF);
        if (n < 3)
            return;
        ++P_Statistics::m_polygonsRendered;
        // The room for the whole fan first: a failed allocation leaves no partial triangle
        // behind. The room doubles: the buffer lives one render, so growing by one would copy
        // the list per polygon.
        if (m_polygonStarts.size() == m_polygonStarts.capacity())
            m_polygonStarts.reserve(m_polygonStarts.capacity() < 32 ? 64 : 2 * m_polygonStarts.capacity());
        const size_t at = m_indices.size();
        uint32_t* out = m_indices.append(3 * static_cast<size_t>(n - 2));
        m_polygonStarts.push_back(static_cast<uint32_t>(at));
        // Vertex numbers of the run (a negative corner wraps past every vertex and is refused).
        uint32_t largest = m_largestCorner;
        if (n == 3) {
            // Most polygons: their one triangle without the loops.
            const uint32_t a = static_cast<uint32_t>(corners[0]), b = static_cast<uint32_t>(corners[1]),
                           c = static_cast<uint32_t>(corners[2]);
            largest = largest < a ? a : largest;
            largest = largest < b ? b : largest;
            m_largestCorner = largest < c ? c : largest;
            out[0] = a;
            out[1] = b;
            out[2] = c;
            return;
        }
        for (int i = 0; i < n; ++i)
            largest = largest < static_cast<uint32_t>(corners[i]) ? static_cast<uint32_t>(corners[i]) : largest;
        m_largestCorner = largest;
        for (int i = 1; i + 1 < n; ++i) {
            *out++ = static_cast<uint32_t>(corners[0]);
            *out++ = static_cast<uint32_t>(corners[i]);
            *out++ = static_cast<uint32_t>(corners[i + 1]);
        }
    }
    // Unlocks, packs and draws every pass of the run; nothing for an empty run. The material's
    // switch objects bracket each pass's draw: "before" after the pass's device set-up, so
    // that the states it sets hold for the draw, "after" right after the draw.
    void end();
    P_Material* getAppendMaterial() const { return m_material; }
    // The material whose polygons the single-pass pipelines append next.
    void setAppendMaterial(P_Material* material) { m_material = material; }

    // ---- Objects that drive the multi-pass pipeline themselves (geometryPipeline). ----
    // The scene render's renderer while it draws into this buffer (none otherwise).
    void setRenderer(P_MeshRenderer* renderer) { m_renderer = renderer; }
    P_MeshRenderer* getRenderer() const { return m_renderer; }
    enum CameraSpace { SPACE_WORLD = 3, SPACE_OBJECT = 5 };
    // The render's per-object values for an object whose geometry is in its own coordinates
    // (SPACE_OBJECT) or in the world's (SPACE_WORLD): the geometry driver's planes, camera
    // position and object-to-view matrix, the lights' object records. Nothing outside a render.
    void setCameraConstants(P_VirtualObject* object, P_Camera* camera, int space);
    // The material of the batches that follow.
    void startMaterial(P_Material* material) { m_material = material; }
    // Draws the pipeline's batch: its vertices as device vertices of the current material and
    // the corners of the P_PolygonBuffer2 polygons (those clipped away skipped).
    void convertToVertexBuffer(P_MultiPassPipeline& pipeline);

    // ---- Drawing order. ----
    // The order the run driver's buffers draw their polygons in. Only SORT_SUBMISSION, the
    // order the polygons were submitted in, is kept by this engine; other values are remembered
    // for whoever saved and restores them. Process-wide: the setting outlives the buffers, which
    // go with the display mode.
    enum SortMethod : int { SORT_SUBMISSION = 3 };
    static void setSortMethod(int method);
    static int getSortMethod();

    // ---- Reading the buffer (hooks and tests). ----
    int getSlotCount() const { return static_cast<int>(m_slots.size()); }
    Slot& getSlot(int i) { return m_slots[static_cast<size_t>(i)]; }
    int getCurrentSlot() const { return m_currentSlot; }
    uint32_t* getIndices() { return m_indices.data(); }
    int getIndexCount() const { return static_cast<int>(m_indices.size()); }

    // Passes drawn, triangles sent and polygons refused since the buffer was made.
    int getDrawCount() const { return m_draws; }
    int getTriangleCount() const { return m_triangles; }
    int getRefusedPolygonCount() const { return m_refused; }

protected:
    P_ExecuteBuffer() = default;

private:
    void open(P_Material* material, int vertices, float**& writePointers, int& texCoordSets);
    void reserve(int passes, int vertices);
    // Moves the run's polygons whose corners were all written into the index list (slot vertex
    // numbers) and counts the others as refused.
    void settlePolygons();
    void refusePending();
    void reportRefused();

    std::vector<Slot> m_slots;
    int m_currentSlot = 0;
    // The run's index list, grown by doubling and without zeroing: appendPolygon writes every
    // entry it adds.
    class IndexList {
    public:
        uint32_t* data() { return m_data.get(); }
        uint32_t* begin() { return m_data.get(); }
        uint32_t* end() { return m_data.get() + m_size; }
        size_t size() const { return m_size; }
        // n more entries at the end, to be written; a failed allocation changes nothing.
        uint32_t* append(size_t n)
        {
            if (m_capacity - m_size < n)
                grow(m_size + n);
            uint32_t* at = m_data.get() + m_size;
            m_size += n;
            return at;
        }
        void shrink(size_t size) { m_size = size < m_size ? size : m_size; }
        void clear() { m_size = 0; }

    private:
        void grow(size_t need);
        std::unique_ptr<uint32_t[]> m_data;
        size_t m_size = 0;
        size_t m_capacity = 0;
    };
    IndexList m_indices;
    std::vector<uint32_t> m_polygonStarts;  // of the run's polygons in m_indices, until settled
    uint32_t m_largestCorner = 0;           // of the polygons not yet settled
    bool m_allocated = false;
    P_Material* m_material = nullptr;
    P_MeshRenderer* m_renderer = nullptr;
    int m_passes = 0;
    int m_runFirst = 0;     // slot vertex number of the run's first vertex
    int m_runVertices = 0;  // vertices the writer named
    int m_runReserved = 0;
    bool m_inRun = false;
    int m_draws = 0;
    int m_triangles = 0;
    int m_refused = 0;
    int m_refusedInRun = 0;  // not yet logged
};
