#pragma once
// An execute buffer whose slots hold up to 8 vertex streams (one per render pass) in vertex
// buffers of the driver's kind: the storage hooks are done once here over four operations a
// driver supplies (create, release, lock, unlock a buffer). Buffer b of slot s is entry
// s * 8 + b of the handle table; a buffer is locked while its write pointer is set.

#include "qe_core/P_DeviceVertex.h"
#include "qe_core/P_ExecuteBuffer.h"

#include <vector>

class P_StreamExecuteBuffer : public P_ExecuteBuffer {
public:
    // The storage is released by DRV_deallocateBuffers, which the engine calls before deleting.
    ~P_StreamExecuteBuffer() override;

    int DRV_allocateBuffers() override;
    void DRV_deallocateBuffers() override;
    void DRV_lockBuffers(int slot, int count, float**& writePointers, int& texCoordSets) override;
    void DRV_unlockBuffers(int slot, int count) override;
    // Positions from first rounded down to even up to last rounded up to odd (the last index
    // must be packed too); positions past the list read as 0.
    void DRV_packIndices(int first, int last) override;
    void DRV_resizeBuffers(int count, int vertices) override;

    // Packs 32-bit entries first..last of a list of `size` entries into 16-bit indices in place.
    static void packIndices(uint32_t* list, int size, int first, int last);

    unsigned getVertexSize() const { return m_vertexSize; }
    void* getVertexBuffer(int slot, int buffer) const
    {
        return m_vertexBuffers.empty() ? nullptr : m_vertexBuffers[static_cast<size_t>(slot * MAX_BUFFERS + buffer)];
    }

protected:
    P_StreamExecuteBuffer() = default;

    // A buffer of `vertices` device vertices (sets m_vertexSize, P_DeviceVertex::sizeFor the
    // driver's coordinate sets); throws on failure.
    virtual void* allocateVertexBuffer(int vertices) = 0;
    virtual void deallocateVertexBuffer(void* buffer) = 0;
    // The buffer's memory and its size in bytes; none when it cannot be locked.
    virtual float* lockVertexBuffer(void* buffer, unsigned& size) = 0;
    virtual void unlockVertexBuffer(void* buffer) = 0;

    std::vector<void*> m_vertexBuffers;  // handle table, slots x 8
    unsigned m_vertexSize = 0;
    float* m_writePointers[MAX_BUFFERS] = {};
};
