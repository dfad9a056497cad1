/*
 * Allocates, exposes and frees vertex streams in main memory. The void pointer passed between the
 * methods is a MemoryBlock, not the vertex data, so lock and deallocate accept only what
 * allocateVertexBuffer returned.
 */
#include <qe_drv_null/P_Null.h>
#include <qe_drv_null/P_NullExecuteBuffer.h>

#include <yr_core/R_Allocation.h>
#include <yr_core/R_Memory.h>

#include <cstdint>

P_NullExecuteBuffer::P_NullExecuteBuffer(P_Null* driver) : m_driver(driver) {}

P_NullExecuteBuffer::~P_NullExecuteBuffer() = default;

int P_NullExecuteBuffer::textureCoordinateSets() const
{
    // Without a driver or its capability record the count is 0, so vertices are sized without
    // texture coordinates.
    return m_driver && m_driver->getCaps() ? static_cast<int>(m_driver->getCaps()->textureCoordinateSets) : 0;
}

void* P_NullExecuteBuffer::allocateVertexBuffer(int vertices)
{
    m_vertexSize = P_DeviceVertex::sizeFor(textureCoordinateSets());
    auto* block = newOrThrow<MemoryBlock>();
    try {
        block->allocation = R_Memory::allocate(static_cast<size_t>(m_vertexSize) * static_cast<size_t>(vertices) + 28);
    } catch (...) {
        delete block;
        throw;
    }
    // An allocation at 0x1010 becomes 0x102C, then 0x1020. For addresses that are multiples of 4
    // the shift is at most 28 bytes, which the extra 28 cover.
    const auto address = (reinterpret_cast<uintptr_t>(block->allocation) + 28) & ~uintptr_t{31};
    block->data = reinterpret_cast<float*>(address);
    block->vertices = vertices;
    block->vertexSize = m_vertexSize;
    return block;
}

void P_NullExecuteBuffer::deallocateVertexBuffer(void* buffer)
{
    auto* block = static_cast<MemoryBlock*>(buffer);
    // Release takes the original address because data may lie past it.
    R_Memory::release(block->allocation);
    delete block;
}

float* P_NullExecuteBuffer::lockVertexBuffer(void* buffer, unsigned& size)
{
    auto* block = static_cast<MemoryBlock*>(buffer);
    size = block->vertexSize * static_cast<unsigned>(block->vertices);
    return block->data;
}
