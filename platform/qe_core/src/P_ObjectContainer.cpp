/*
 * Keeps an ordered list of child objects and two lists derived from it: the children with their
 * hooked positions, and the drawn children. The derived lists are made on first request and reused
 * while the counts stored with them still match. Linking and unlinking raise the change count,
 * which makes both stale. A change of a child's drawn flag instead patches a current drawn list in
 * place.
 */
#include "qe_core/P_ObjectContainer.h"

#include "qe_core/P_BaseObject.h"
#include "qe_core/P_QuietHook.h"
#include "qe_core/P_Scene.h"

#include <algorithm>

struct P_ObjectContainer::WalkLists {
    HookedChildren hooked;
    std::vector<P_BaseObject*> drawn;
    std::vector<unsigned> drawnAt;  // their positions among the children
    // The counts each list was made at.
    uint32_t hookedChanges = 0;
    uint32_t hookedFirstChildren = 0;
    uint32_t drawnChanges = 0;
    uint32_t drawnFlagChanges = 0;
    bool hookedMade = false;
    bool drawnMade = false;
};

std::atomic<uint32_t> P_ObjectContainer::s_firstChildren{0};

P_ObjectContainer::P_ObjectContainer() = default;

P_ObjectContainer::~P_ObjectContainer()
{
    // Children outlive their container; they are left in none.
    while (!m_objects.empty())
        m_objects.back()->remove();
}

P_BaseObject* P_ObjectContainer::getNextObject(const P_BaseObject* current) const
{
    auto it = std::find(m_objects.begin(), m_objects.end(), current);
    // The second test also steps to the next child, so the last child, an unknown object and null
    // all give null.
    if (it == m_objects.end() || ++it == m_objects.end())
        return nullptr;
    return *it;
}

bool P_ObjectContainer::contains(const P_BaseObject* object) const
{
    return std::find(m_objects.begin(), m_objects.end(), object) != m_objects.end();
}

void P_ObjectContainer::link(P_BaseObject* object)
{
    if (m_objects.empty()) {
        s_firstChildren.fetch_add(1, std::memory_order_relaxed);
        // Called before the push, so the container is still empty at this point.
        P_Scene::firstChildAdded(*this);
    }
    m_objects.push_back(object);
    ++m_changeCount;
}

void P_ObjectContainer::unlink(P_BaseObject* object)
{
    auto it = std::find(m_objects.begin(), m_objects.end(), object);
    // An object that isn't a child leaves the count alone, so the derived lists stay current.
    if (it != m_objects.end()) {
        m_objects.erase(it);
        ++m_changeCount;
    }
}

P_ObjectContainer::WalkLists& P_ObjectContainer::walkLists()
{
    if (!m_walkLists)
        m_walkLists = std::make_unique<WalkLists>();
    return *m_walkLists;
}

const P_ObjectContainer::HookedChildren& P_ObjectContainer::getHookedChildren()
{
    WalkLists& lists = walkLists();
    // A child's place in the hooked list depends on its own children, which m_changeCount here
    // doesn't show. The shared first-child count covers that, at the price of remaking lists when
    // an unrelated container gets its first child.
    if (!lists.hookedMade || lists.hookedChanges != m_changeCount || lists.hookedFirstChildren != getFirstChildCount()) {
        lists.hooked.children.clear();
        lists.hooked.hooked.clear();
        for (P_BaseObject* object : m_objects) {
            // Stores positions, not pointers: if only the second of three children qualifies, the
            // list is {1}.
            if (object->getObjectCount() != 0 || !P_hasQuietHook(*object))
                lists.hooked.hooked.push_back(static_cast<unsigned>(lists.hooked.children.size()));
            lists.hooked.children.push_back(object);
        }
        lists.hookedChanges = m_changeCount;
        lists.hookedFirstChildren = getFirstChildCount();
        lists.hookedMade = true;
    }
    return lists.hooked;
}

const std::vector<P_BaseObject*>& P_ObjectContainer::getDrawnObjects()
{
    WalkLists& lists = walkLists();
    if (!lists.drawnMade || lists.drawnChanges != m_changeCount || lists.drawnFlagChanges != m_drawnChanges) {
        lists.drawn.clear();
        lists.drawnAt.clear();
        for (unsigned i = 0; i < m_objects.size(); ++i)
            if (m_objects[i]->isDrawn()) {
                lists.drawn.push_back(m_objects[i]);
                // Positions go in ascending, which the binary search in drawnChanged() relies on.
                lists.drawnAt.push_back(i);
            }
        lists.drawnChanges = m_changeCount;
        lists.drawnFlagChanges = m_drawnChanges;
        lists.drawnMade = true;
    }
    return lists.drawn;
}

// Beside the lists it keeps up to date. Called before the flag changes.
void P_BaseObject::drawnChanged()
{
    P_ObjectContainer* container = m_container;
    if (!container)
        return;
    // A drawn list that was current needs only this object put in or taken out: made anew, it
    // would read every child (a level of detail switching reads the whole scene).
    P_ObjectContainer::WalkLists* lists = container->m_walkLists.get();
    // Must be worked out before the count below is raised, or no list would ever look current.
    const bool current = lists && lists->drawnMade && lists->drawnChanges == container->m_changeCount
                         && lists->drawnFlagChanges == container->m_drawnChanges;
    ++container->m_drawnChanges;
    if (!current)
        return;
    const std::vector<P_BaseObject*>& objects = container->m_objects;
    const auto at = static_cast<unsigned>(std::find(objects.begin(), objects.end(), this) - objects.begin());
    // Finds the object's own entry if it is drawn, otherwise the place to insert it. With drawnAt
    // {0, 2, 5}, position 3 goes in before 5, giving {0, 2, 3, 5}.
    const auto position = std::lower_bound(lists->drawnAt.begin(), lists->drawnAt.end(), at);
    // Taken before drawnAt is edited, because the edit invalidates position.
    const auto entry = lists->drawn.begin() + (position - lists->drawnAt.begin());
    // The flag still has its old value, so a drawn object is on its way out. A call without a real
    // flip would leave the list wrong.
    if (isDrawn()) {
        lists->drawnAt.erase(position);
        lists->drawn.erase(entry);
    } else {
        lists->drawnAt.insert(position, at);
        lists->drawn.insert(entry, this);
    }
    lists->drawnFlagChanges = container->m_drawnChanges;
}
