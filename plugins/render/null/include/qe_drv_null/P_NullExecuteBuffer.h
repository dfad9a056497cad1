#pragma once
// The null driver's execute buffer: each vertex stream is a block of ordinary memory whose
// data is 32-byte aligned; nothing is drawn.

#include <qe_core/P_StreamExecuteBuffer.h>

class P_Null;

class P_NullExecuteBuffer : public P_StreamExecuteBuffer {
public:
    struct MemoryBlock {
        float* data;       // (allocation + 28) rounded down to 32 bytes
        void* allocation;  // vertex size x vertices + 28 bytes
        int vertices;
        unsigned vertexSize;
    };

    explicit P_NullExecuteBuffer(P_Null* driver);
    ~P_NullExecuteBuffer() override;

    int DRV_drawIndexed(int, int, int) override { return 0; }
    void DRV_setPass(P_Material*, int) override {}
    int DRV_changeMaterial(P_Material*, int) override { return 0; }

    MemoryBlock* allocateBlock(int vertices) { return static_cast<MemoryBlock*>(allocateVertexBuffer(vertices)); }
    void releaseBlock(MemoryBlock* block) { deallocateVertexBuffer(block); }

protected:
    void* allocateVertexBuffer(int vertices) override;
    void deallocateVertexBuffer(void* buffer) override;
    float* lockVertexBuffer(void* buffer, unsigned& size) override;
    void unlockVertexBuffer(void*) override {}

private:
    // The texture coordinate sets of the driver's capability record.
    int textureCoordinateSets() const;
    P_Null* m_driver;
};
