/*
 * Lets a test use the stream buffer without a device and look at what was drawn. A vertex buffer
 * is a heap vector of floats handed out as void*, created and deleted here and counted in live.
 * DRV_drawIndexed copies the indices during the call, so later changes to the list don't alter a
 * recorded draw.
 */
#pragma once
// An execute buffer for tests: vertex streams in plain memory, draws recorded with the indices
// they read.

#include "qe_core/P_StreamExecuteBuffer.h"

#include <cstdint>
#include <cstring>
#include <vector>

// The first count 16-bit entries of a packed index list.
inline std::vector<uint16_t> halves(const uint32_t* list, int count)
{
    std::vector<uint16_t> out(static_cast<size_t>(count));
    std::memcpy(out.data(), list, sizeof(uint16_t) * static_cast<size_t>(count));
    return out;
}

class MemoryExecuteBuffer : public P_StreamExecuteBuffer {
public:
    struct Draw {
        int pass;
        std::vector<uint16_t> indices;
    };

    int DRV_drawIndexed(int first, int count, int buffer) override
    {
        // Copies from the start of the list, then keeps the tail: first 6 and count 3 copy nine
        // entries and keep 6 to 8.
        std::vector<uint16_t> all = halves(getIndices(), first + count);
        draws.push_back({buffer, std::vector<uint16_t>(all.begin() + first, all.end())});
        return 0;
    }
    void DRV_setPass(P_Material*, int) override {}
    int DRV_changeMaterial(P_Material*, int) override { return 0; }

    std::vector<Draw> draws;
    int live = 0;

protected:
    void* allocateVertexBuffer(int vertices) override
    {
        m_vertexSize = P_DeviceVertex::sizeFor(1);
        ++live;
        return new std::vector<float>(static_cast<size_t>(vertices) * m_vertexSize / 4);
    }
    void deallocateVertexBuffer(void* buffer) override
    {
        --live;
        delete static_cast<std::vector<float>*>(buffer);
    }
    float* lockVertexBuffer(void* buffer, unsigned& size) override
    {
        auto* v = static_cast<std::vector<float>*>(buffer);
        // In bytes, at four per float.
        size = static_cast<unsigned>(v->size() * 4);
        return v->data();
    }
    void unlockVertexBuffer(void*) override {}
};

