#include "qe_core/P_Scene.h"

#include "qe_core/P_VirtualObject.h"
#include "qe_core/P_WalkAhead.h"

#include <memory>
#include <vector>

// One executeObjects walk: its number, and the objects it passed by without marking them, in
// the order passed, so that one of them gaining a child later in the walk still counts as done.
struct P_SceneWalk {
    uint64_t number = 0;
    std::vector<P_BaseObject*> passed;
    P_SceneWalk* outer = nullptr;  // the walk a hook of which started this one
};

namespace {
// One number per walk across all scenes, so an object carried from one scene into another
// during a frame is still told apart per walk.
uint64_t g_walk = 0;
// The thread's walks in progress, innermost first, and the records kept for them from one frame
// to the next, one per depth, so that a frame does not allocate them anew.
thread_local P_SceneWalk* g_innermost = nullptr;
thread_local std::vector<std::unique_ptr<P_SceneWalk>> g_kept;
thread_local size_t g_depth = 0;
}  // namespace

P_Scene::P_Scene() = default;

P_Scene::~P_Scene() = default;

void P_Scene::executeObjects()
{
    if (g_depth == g_kept.size())
        g_kept.push_back(std::make_unique<P_SceneWalk>());
    P_SceneWalk& walk = *g_kept[g_depth++];
    walk.number = ++g_walk;
    walk.passed.clear();
    walk.outer = g_innermost;
    g_innermost = &walk;
    struct Leave {
        P_SceneWalk& walk;
        ~Leave()
        {
            g_innermost = walk.outer;
            --g_depth;
        }
    } leave{walk};
    executeObjects(*this, walk);
}

void P_Scene::executeObjects(P_ObjectContainer& container, P_SceneWalk& walk)
{
    // Hooks may add and remove objects, or give an object passed by its first child; after any
    // such change the walk starts over on the container's list made anew and skips the objects
    // already done.
    const HookedChildren* list = &container.getHookedChildren();
    unsigned i = 0, passedTo = 0;
    while (i < list->hooked.size()) {
        P_fetchAheadOfWalk(*list, i);
        const unsigned at = list->hooked[i];
        walk.passed.insert(walk.passed.end(), list->children.begin() + passedTo, list->children.begin() + at);
        passedTo = at + 1;
        P_BaseObject* object = list->children[at];
        const uint32_t changes = container.getChangeCount();
        const uint32_t firstChildren = P_ObjectContainer::getFirstChildCount();
        if (object->m_executedWalk != walk.number) {
            object->m_executedWalk = walk.number;
            if (auto* virtualObject = object->asVirtualObject())
                virtualObject->executeAlways();
            // Most objects hold none: the call would only find that out.
            if (object->getObjectCount() != 0)
                executeObjects(*object, walk);
        }
        if (container.getChangeCount() == changes && P_ObjectContainer::getFirstChildCount() == firstChildren) {
            ++i;
        } else {
            list = &container.getHookedChildren();
            i = passedTo = 0;
        }
    }
    walk.passed.insert(walk.passed.end(), list->children.begin() + passedTo, list->children.end());
}

void P_Scene::firstChildAdded(P_ObjectContainer& container)
{
    // The latest walk to pass an object marks it, as it would have had it visited it.
    for (P_SceneWalk* walk = g_innermost; walk; walk = walk->outer)
        for (P_BaseObject* object : walk->passed)
            if (static_cast<P_ObjectContainer*>(object) == &container) {
                object->m_executedWalk = walk->number;
                return;
            }
}
