#pragma once
// Something objects can be added to: a scene, or another object (meshes inside a keyframe
// object, sprites inside a reflection). Children keep the order in which they were added.
//
// A container does not own its children: whoever created an object deletes it. Destroying a
// container leaves its children without a container; destroying an object takes it out of its
// container.

#include "yr_core/M_Matrix.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class P_BaseObject;

class P_ObjectContainer {
public:
    P_ObjectContainer();
    P_ObjectContainer(const P_ObjectContainer&) = delete;
    P_ObjectContainer& operator=(const P_ObjectContainer&) = delete;
    virtual ~P_ObjectContainer();

    unsigned getObjectCount() const { return static_cast<unsigned>(m_objects.size()); }
    P_BaseObject* getObject(unsigned index) const { return m_objects[index]; }
    // Walks the children in order; none after the last (or for an object not in here).
    P_BaseObject* getFirstObject() const { return m_objects.empty() ? nullptr : m_objects.front(); }
    P_BaseObject* getNextObject(const P_BaseObject* current) const;
    bool contains(const P_BaseObject* object) const;

    // The matrix that places the children's local coordinates in the world; none stands for
    // the identity (a scene).
    virtual const M_Matrix4x3Template<float>* getContainerToWorldMatrix() { return nullptr; }

    // Counts every addition and removal, so a walk can tell that the list changed under it.
    uint32_t getChangeCount() const { return m_changeCount; }
    // Counts, over all containers, the children added to a container that held none: an object
    // that gains its first child may have to be walked into where it was passed by before.
    static uint32_t getFirstChildCount() { return s_firstChildren.load(std::memory_order_relaxed); }

    // What the scene's per-frame walks visit, kept from one walk to the next so that the
    // children they would pass by are not read every frame. The hooked children: the children
    // in order and the positions of those whose executeAlways may do something (P_hasQuietHook)
    // or that hold objects; kept while the children and getFirstChildCount stay. The drawn
    // children, in order: kept while the children and their drawn flags stay.
    struct HookedChildren {
        std::vector<P_BaseObject*> children;
        std::vector<unsigned> hooked;
    };
    const HookedChildren& getHookedChildren();
    const std::vector<P_BaseObject*>& getDrawnObjects();

private:
    friend class P_BaseObject;
    struct WalkLists;

    void link(P_BaseObject* object);
    void unlink(P_BaseObject* object);
    WalkLists& walkLists();

    static std::atomic<uint32_t> s_firstChildren;  // objects are made on worker threads too

    std::vector<P_BaseObject*> m_objects;
    uint32_t m_changeCount = 0;
    uint32_t m_drawnChanges = 0;  // the children's drawn flags changed
    std::unique_ptr<WalkLists> m_walkLists;  // made by the first walk that visits the children
};
