#pragma once
// A geometry pipeline that works batch by batch: vertices are appended into the pipeline's own
// store, then each stage (outcodes, lighting, transformation, clipping, colour evaluation,
// conversion into device vertices) runs over the whole batch [first index, current index).
//
// The store belongs to this base. Vertex i's record (recordBytes of it) ends recordBytes * i
// below the storage pointer: the store grows downwards, and reallocateVertices keeps every
// record at its distance from the top.
//
// Stamps: appending with a stamp marks each engine vertex with stamp | pipeline index, so a
// vertex met again in the batch (stamp word >= stamp) is not appended twice. The engine keeps
// a batch's stamps above every earlier one and pipeline indices below 65536 per object.

#include "qe_core/P_BasePipeline.h"
#include "qe_core/P_MaterialInfo.h"

#include "yr_core/M_Array.h"

class P_MultiPassPipeline : public P_BasePipeline {
public:
    using P_Vertex = int32_t;  // an engine vertex index

    ~P_MultiPassPipeline() override;

    virtual void startBatch() = 0;
    virtual int appendVertices(int* out, P_VertexBuffer::Vertex* v, const G_FColor* colours, int n) = 0;
    virtual int appendVertices(int* out, P_VertexBuffer::Vertex* v, P_VertexBuffer::UV* uv, int n) = 0;
    virtual int appendVertices(int* out, P_Vertex* indices, int n, unsigned stamp) = 0;
    // Ends the appending of a batch (the base does nothing further).
    virtual void appendVerticesFlush();
    virtual void calculateParticleVertices(P_VertexBuffer::Vertex* out, const M_Vector3Template<float>& centre,
                                           const M_Vector2Template<float>& size, float angle) = 0;
    // The culls walk the chain from first until the material changes, the chain ends or the
    // visible list is full; they answer the polygon they stopped at (none at the end).
    virtual P_PolygonBuffer::Polygon* backfaceCull(int& visible, int& walked, P_PolygonBuffer::Polygon* first,
                                                   P_Material* material) = 0;
    virtual P_PolygonBuffer::Polygon* backfaceCullWithNormalCalculation(int& visible, int& walked,
                                                                        P_PolygonBuffer::Polygon* first,
                                                                        P_Material* material) = 0;
    virtual P_PolygonBuffer::Polygon* backfaceCullDualSided(int& visible, int& walked,
                                                            P_PolygonBuffer::Polygon* first,
                                                            P_Material* material) = 0;
    virtual int calculateOutcode(unsigned& andCode, unsigned& orCode, M_Vector3Array& normals, M_ScalarArray& d,
                                 P_VertexBuffer::Vertex* v, int n) = 0;
    virtual int calculateOutcode(unsigned& andCode, unsigned& orCode, M_Vector3Array& normals, M_ScalarArray& d,
                                 P_Vertex* indices, int n, unsigned stamp) = 0;
    virtual unsigned calculateOutcodeClipper(int vertex, int planeCount) = 0;
    virtual bool calculateSphereIntersectionObjectSpace(unsigned& outcode, const M_Vector3Template<float>& centre,
                                                        float radius) = 0;
    virtual void rotation() = 0;
    // Makes a new vertex where edge a-b crosses the plane; answers its index.
    virtual int clip(int a, int b, int plane) = 0;
    virtual void clip(int target, int a, int b, int plane) = 0;
    // One device vertex per vertex of the batch into out[pass] for every pass of the material.
    virtual void convertToVertexBuffer(float** out, P_Material* material, unsigned texCoordFloats) = 0;
    virtual void evaluateColor(unsigned char* out, int stride, P_Material* material,
                               P_MaterialInfo::Variable* colourVariable, P_MaterialInfo::Variable* alphaVariable) = 0;

    int getFirstIndex() override { return m_firstIndex; }
    int getCurrentIndex() override { return m_currentIndex; }

    // The vertex buffer that engine vertex indices (the indexed append and outcodes, the
    // corner-normal cull) refer to: the source data of the object being drawn, set by the
    // engine before its polygons go through the pipeline.
    void setVertexBuffer(P_VertexBuffer* vertices) { m_vertexBuffer = vertices; }
    P_VertexBuffer* getVertexBuffer() const { return m_vertexBuffer; }

    int getCapacity() const { return m_capacity; }
    unsigned char* getStorage() const { return m_storage; }
    int getRecordBytes() const { return m_recordBytes; }

protected:
    explicit P_MultiPassPipeline(P_CPUDriver* driver);

    // Sets up the store: records of 64 bytes aligned to `alignment` bytes (16 or 32); the
    // flag zero-fills new storage.
    void initialize(int alignment, bool clearStorage);
    void deinitialize();
    // Room for at least newCapacity records below the storage pointer; existing records keep
    // their offset from the top. Throws R_MemoryException_Allocation.
    void reallocateVertices(int newCapacity);
    // count rounded up to a multiple of the driver's structure granularity.
    int roundToGranularity(int count) const;

    int m_capacity = 0;
    unsigned char* m_storage = nullptr;  // top of the store; record i ends 64 * i below it
    int m_firstIndex = 0;
    int m_currentIndex = 0;
    bool m_lit = false;
    G_FColor m_materialColor;
    int m_stageCount = 0;
    unsigned m_fillFlags = 0;
    unsigned m_clipFlags = 0;
    int m_rowCount = 16;
    P_VertexBuffer* m_vertexBuffer = nullptr;
    // UV pointers of the records, by index: a record keeps pointers in 32 bits, too few here.
    P_VertexBuffer::UV** m_uvPointers = nullptr;

private:
    void* m_block = nullptr;
    void* m_uvBlock = nullptr;
    int m_alignment = 16;
    int m_recordBytes = 64;
    bool m_clearStorage = false;
};
