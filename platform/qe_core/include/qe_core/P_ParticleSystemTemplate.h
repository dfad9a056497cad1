#pragma once
// The pool of a particle system of particle class T (derived from P_Particle): one array of
// pool-size records next to the base's link arrays.

#include "qe_core/P_ParticleSystemBase.h"

#include <type_traits>
#include <vector>

template <class T>
class P_ParticleSystemTemplate : public P_ParticleSystemBase {
    static_assert(std::is_base_of_v<P_Particle, T>);

public:
    P_Particle& particleAt(int slot) override { return m_particles[static_cast<size_t>(slot)]; }
    T& particle(int slot) { return m_particles[static_cast<size_t>(slot)]; }
    T* getParticles() { return m_particles.data(); }
    int isObjectSpace() const override { return m_objectSpace; }
    void killParticle(P_Particle* particle) override { unlinkSlot(particle->slot); }

    // Takes over the other system's pool and its state (not what the derived class adds); the
    // copied particles belong to this system.
    void copyFrom(const P_ParticleSystemTemplate& other)
    {
        deletePrimitives();
        m_objectSpace = other.m_objectSpace;
        m_poolSize = other.m_poolSize;
        m_liveCount = other.m_liveCount;
        m_creationType = other.m_creationType;
        m_newest = other.m_newest;
        m_oldest = other.m_oldest;
        m_particles = other.m_particles;
        m_previous = other.m_previous;
        m_next = other.m_next;
        for (T& p : m_particles)
            p.owner = this;
    }

protected:
    // A pool of `size` cleared particles, all free.
    void allocatePool(int size)
    {
        m_particles.assign(static_cast<size_t>(size > 0 ? size : 0), T());
        freeAllSlots(size);
        for (int i = 0; i < size; ++i) {
            T& p = m_particles[static_cast<size_t>(i)];
            p.slot = i;
            p.owner = this;
        }
    }

    std::vector<T> m_particles;
};
