#include "qe_core/P_ObjectContainer.h"

#include "qe_core/P_BaseObject.h"

#include <algorithm>

P_ObjectContainer::~P_ObjectContainer()
{
    // Children outlive their container; they are left in none.
    while (!m_objects.empty())
        m_objects.back()->remove();
}

P_BaseObject* P_ObjectContainer::getNextObject(const P_BaseObject* current) const
{
    auto it = std::find(m_objects.begin(), m_objects.end(), current);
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
    m_objects.push_back(object);
    ++m_changeCount;
}

void P_ObjectContainer::unlink(P_BaseObject* object)
{
    auto it = std::find(m_objects.begin(), m_objects.end(), object);
    if (it != m_objects.end()) {
        m_objects.erase(it);
        ++m_changeCount;
    }
}
