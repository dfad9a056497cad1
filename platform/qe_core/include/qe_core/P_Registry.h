#pragma once
// Keeps every live instance of a class in creation order, so the engine can walk all its
// materials or maps (texture upload, device changes). An instance links itself in when it is
// built and out when it goes.

template <class T>
class P_Registry {
public:
    static T* first() { return toObject(head()); }
    static T* next(const T* current) { return toObject(static_cast<const P_Registry*>(current)->m_next); }

protected:
    P_Registry() : m_prev(tail())
    {
        (m_prev ? m_prev->m_next : head()) = this;
        tail() = this;
    }
    P_Registry(const P_Registry&) : P_Registry() {}
    P_Registry& operator=(const P_Registry&) { return *this; }
    ~P_Registry()
    {
        (m_prev ? m_prev->m_next : head()) = m_next;
        (m_next ? m_next->m_prev : tail()) = m_prev;
    }

private:
    // Links are kept as this base, which exists before and after the instance itself.
    static T* toObject(P_Registry* link) { return link ? static_cast<T*>(link) : nullptr; }
    static P_Registry*& head()
    {
        static P_Registry* link = nullptr;
        return link;
    }
    static P_Registry*& tail()
    {
        static P_Registry* link = nullptr;
        return link;
    }

    P_Registry* m_prev;
    P_Registry* m_next = nullptr;
};
