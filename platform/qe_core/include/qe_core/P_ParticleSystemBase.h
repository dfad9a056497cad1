#pragma once
// A particle system as the engine sees it: a pool of P_Particle slots whose live ones form one
// chain from the oldest to the newest (index links, no allocation per frame), a policy for
// emitting into a full pool, and the renderer that draws the live particles as camera-facing
// quads through the active geometry driver's multi-pass pipeline, in batches of at most
// BATCH_SIZE quads of one material.
//
// Links: a free slot has FREE in both; the chain ends with END at either side; `next` leads
// towards newer particles, `previous` towards older ones.
//
// Bounding data: the system keeps its radius itself (BOUNDS_RECALCULATE is cleared once a
// pool is set up); getBoundingRadius recomputes it from the live particles when stale.

#include "qe_core/P_Particle.h"
#include "qe_core/P_VertexBuffer.h"
#include "qe_core/P_VirtualObject.h"

#include "px_core/G_FColor.h"

#include <vector>

class P_ParticleSystemBase : public P_VirtualObject {
public:
    enum CreationType { KILLNOTHING = 0, KILLOLDEST = 1, KILLRANDOM = 2 };
    static constexpr int FREE = -2;
    static constexpr int END = -1;
    static constexpr int BATCH_SIZE = 100;
    // Bits of the engine's flag word and bounding flags a system sets and clears.
    static constexpr uint32_t FLAG_DEBUG_SPHERE = 0x2;
    static constexpr uint32_t BOUNDS_LIGHTS_MOVED = 0x80;

    P_ParticleSystemBase();
    P_ParticleSystemBase(const P_ParticleSystemBase&) = delete;

    // Takes a live particle out of the chain.
    virtual void killParticle(P_Particle* particle) = 0;
    virtual int isObjectSpace() const = 0;

    const char* getObjectType() const override;
    float getBoundingRadius() override;
    bool hasGeometryPipeline() const override { return true; }
    void geometryPipeline(P_ExecuteBuffer& buffer) override;

    int getLiveCount() const { return m_liveCount; }
    int getPoolSize() const { return m_poolSize; }
    int getNewest() const { return m_newest; }
    int getOldest() const { return m_oldest; }
    int getPrevious(int slot) const { return m_previous[static_cast<size_t>(slot)]; }
    int getNext(int slot) const { return m_next[static_cast<size_t>(slot)]; }
    int getCreationType() const { return m_creationType; }
    virtual P_Particle& particleAt(int slot) = 0;

protected:
    // A slot for a new particle, linked as the newest; -1 when the pool gives none (empty pool,
    // or full with KILLNOTHING).
    int takeSlot();
    // Unlinks a live slot (the chain part of killParticle).
    void unlinkSlot(int slot);
    // Every slot free, no particle alive.
    void freeAllSlots(int poolSize);
    void clearBoundsCurrent() { setBoundingFlags(getBoundingFlags() & ~(0x4u | BOUNDS_CURRENT | 0x10u)); }

    std::vector<int> m_previous;
    std::vector<int> m_next;
    int m_newest = END;
    int m_oldest = END;
    int m_liveCount = 0;
    int m_poolSize = 0;
    int m_objectSpace = 1;
    int m_creationType = KILLOLDEST;
    int m_lowestFree = 0;  // no free slot lies below it
    P_VertexBuffer::UV m_quadUV[4];

private:
    void setUpMaterial(P_ExecuteBuffer& buffer, P_MultiPassPipeline& pipeline, P_Material* material, bool clipped);

    G_FColor m_litColour{0.0f, 0.0f, 0.0f, 255.0f};
    unsigned m_lightState = 0;  // light flags of the current material
};
