#include "qe_core/P_Scene.h"

#include "qe_core/P_VirtualObject.h"
#include "qe_core/P_WalkAhead.h"

namespace {
// One number per walk across all scenes, so an object carried from one scene into another
// during a frame is still told apart per walk.
uint64_t g_walk = 0;
}

P_Scene::P_Scene() = default;

P_Scene::~P_Scene() = default;

void P_Scene::executeObjects()
{
    executeObjects(*this, ++g_walk);
}

void P_Scene::executeObjects(P_ObjectContainer& container, uint64_t walk)
{
    // Hooks may add and remove objects; after any change the walk starts over and skips the
    // objects already done.
    unsigned i = 0;
    while (i < container.getObjectCount()) {
        P_fetchAheadOfWalk(container, i);
        P_BaseObject* object = container.getObject(i);
        const uint32_t changes = container.getChangeCount();
        if (object->m_executedWalk != walk) {
            object->m_executedWalk = walk;
            if (auto* virtualObject = object->asVirtualObject())
                virtualObject->executeAlways();
            // Most objects hold none: the call would only find that out.
            if (object->getObjectCount() != 0)
                executeObjects(*object, walk);
        }
        i = container.getChangeCount() == changes ? i + 1 : 0;
    }
}
