/*
 * Manages the pipeline's vertex storage. Records lie below m_storage, which points just past the
 * end of the aligned space, while UV pointers count up from the start of a second block.
 * initialize() drops old storage before making the first allocation, and reallocateVertices() then
 * grows both blocks together.
 */
#include "qe_core/P_MultiPassPipeline.h"

#include "yr_core/R_Memory.h"

#include <cstdint>
#include <cstring>

namespace {

// A batch the size of the level-1 data cache at 64 bytes a vertex.
constexpr int kInitialCapacity = 256;

}  // namespace

P_MultiPassPipeline::P_MultiPassPipeline(P_CPUDriver* driver) : P_BasePipeline(driver) {}

P_MultiPassPipeline::~P_MultiPassPipeline()
{
    deinitialize();
}

// P_ParticleSystemBase::geometryPipeline calls this between the last append of a batch and its
// effects.
void P_MultiPassPipeline::appendVerticesFlush() {}

void P_MultiPassPipeline::initialize(int alignment, bool clearStorage)
{
    deinitialize();
    // The alignment must be a power of two, since reallocateVertices() rounds with a bit mask.
    m_alignment = alignment < 16 ? 16 : alignment;
    m_clearStorage = clearStorage;
    reserveVisiblePolygons(kInitialCapacity);
    reallocateVertices(kInitialCapacity);
}

void P_MultiPassPipeline::deinitialize()
{
    if (m_block)
        R_Memory::release(m_block);
    if (m_uvBlock)
        R_Memory::release(m_uvBlock);
    m_block = m_uvBlock = nullptr;
    m_storage = nullptr;
    m_uvPointers = nullptr;
    m_capacity = 0;
    m_firstIndex = m_currentIndex = 0;
    releaseVisiblePolygons();
}

void P_MultiPassPipeline::reallocateVertices(int newCapacity)
{
    if (newCapacity <= m_capacity)
        return;
    const size_t bytes = static_cast<size_t>(newCapacity) * static_cast<size_t>(m_recordBytes);
    void* block = R_Memory::allocate(bytes + static_cast<size_t>(m_alignment));
    auto address = reinterpret_cast<uintptr_t>(block);
    // Rounds up: 0x1004 at alignment 16 gives 0x1013, masked to 0x1010. The extra alignment bytes
    // allocated above make room for this shift.
    address = (address + static_cast<uintptr_t>(m_alignment) - 1) & ~(static_cast<uintptr_t>(m_alignment) - 1);
    auto* bottom = reinterpret_cast<unsigned char*>(address);
    unsigned char* top = bottom + bytes;
    if (m_clearStorage)
        std::memset(bottom, 0, bytes);

    void* uvBlock = R_Memory::allocate(sizeof(P_VertexBuffer::UV*) * static_cast<size_t>(newCapacity));
    auto* uvPointers = static_cast<P_VertexBuffer::UV**>(uvBlock);
    std::memset(uvPointers, 0, sizeof(P_VertexBuffer::UV*) * static_cast<size_t>(newCapacity));

    if (m_storage) {
        const size_t used = static_cast<size_t>(m_capacity) * static_cast<size_t>(m_recordBytes);
        // Records are addressed back from the top, so old ones must end at the new top.
        std::memcpy(top - used, m_storage - used, used);
        std::memcpy(uvPointers, m_uvPointers, sizeof(P_VertexBuffer::UV*) * static_cast<size_t>(m_capacity));
        R_Memory::release(m_block);
        R_Memory::release(m_uvBlock);
    }
    m_block = block;
    m_uvBlock = uvBlock;
    m_storage = top;
    m_uvPointers = uvPointers;
    m_capacity = newCapacity;
}

int P_MultiPassPipeline::roundToGranularity(int count) const
{
    const int g = m_driver ? m_driver->getStructureGranularity() : 1;
    // With g = 4, a count of 10 gives 13 / 4 * 4 = 12.
    return g > 1 ? (count + g - 1) / g * g : count;
}
