#pragma once
// Doubly linked lists that own their nodes.
//
// A node is two links followed by the element; the list hands out element places (T*) and
// finds a node again by stepping back over its links. Head and tail sentinels bound the nodes,
// so linking and unlinking never test for the ends. Indexed access remembers the last place it
// reached, so walking by increasing index costs one step per item.
//
// R_DLList leaves elements unconstructed (for plain values and pointers); R_DLListInit
// constructs each element in a new node and destroys it before the node is freed. When the
// elements are pointers, the list does not own what they point to.

#include "yr_core/R_Exception.h"
#include "yr_core/R_Memory.h"

#include <climits>
#include <cstddef>
#include <iterator>
#include <new>
#include <type_traits>

struct R_DLListBaseNode {
    R_DLListBaseNode* prev = nullptr;
    R_DLListBaseNode* next = nullptr;
};

template <class T>
class R_DLListBase {
public:
    static constexpr int kNoCachedIndex = INT_MAX;

    R_DLListBase(const R_DLListBase&) = delete;
    R_DLListBase& operator=(const R_DLListBase&) = delete;
    // Each class level frees the nodes left with its own freeNode, so a class that overrides
    // freeNode empties the list in its own destructor.
    virtual ~R_DLListBase() { removeAll(); }

    // A new unlinked node from R_Memory (R_MemoryException_Allocation when memory runs out).
    virtual T* allocateNode()
    {
        void* block = R_Memory::allocate(kElementOffset + sizeof(T));
        return elementOf(::new (block) R_DLListBaseNode);
    }
    virtual void freeNode(T* element) { R_Memory::release(nodeOf(element)); }

    // Appends an allocated, unlinked node.
    void linkLast(T* element)
    {
        R_DLListBaseNode* node = nodeOf(element);
        R_DLListBaseNode* last = m_tail.prev;
        node->prev = last;
        node->next = &m_tail;
        last->next = node;
        m_tail.prev = node;
        ++m_count;
        dropCache();
    }

    // Takes a node of this list out without freeing it; its links become none. Returns the new
    // count.
    unsigned unlink(T* element)
    {
        R_DLListBaseNode* node = nodeOf(element);
        node->prev->next = node->next;
        node->next->prev = node->prev;
        node->prev = node->next = nullptr;
        --m_count;
        dropCache();
        return m_count;
    }

    void remove(T* element)
    {
        unlink(element);
        freeNode(element);
    }

    // Allocates a node, copies the value in and appends it; the list is unchanged on failure.
    T* append(const T& value)
    {
        T* element = allocateNode();
        try {
            *element = value;
        } catch (...) {
            freeNode(element);
            throw;
        }
        linkLast(element);
        return element;
    }

    void removeAll()
    {
        while (m_head.next != &m_tail)
            remove(elementOf(m_head.next));
    }
    void clear() { removeAll(); }

    unsigned count() const { return m_count; }
    bool isEmpty() const { return m_count == 0; }
    int cachedIndex() const { return m_cachedIndex; }

    // Element places for walking the list; none past either end.
    T* first() const { return m_head.next == &m_tail ? nullptr : elementOf(m_head.next); }
    T* last() const { return m_tail.prev == &m_head ? nullptr : elementOf(m_tail.prev); }
    T* next(const T* element) const
    {
        const R_DLListBaseNode* node = nodeOf(element)->next;
        return node == &m_tail ? nullptr : elementOf(node);
    }
    T* prev(const T* element) const
    {
        const R_DLListBaseNode* node = nodeOf(element)->prev;
        return node == &m_head ? nullptr : elementOf(node);
    }

    // The element at index, walked to from the head, the tail or the cached place, whichever
    // is nearest; the place is cached. An index past the end throws R_Exception.
    T& itemAt(unsigned index)
    {
        if (index >= m_count) {
            R_raise("List index %u is outside a list of %u items", index, m_count);
        }
        const unsigned fromTail = m_count - 1 - index;
        R_DLListBaseNode* node;
        unsigned at;
        if (index <= fromTail) {
            node = m_head.next;
            at = 0;
        } else {
            node = m_tail.prev;
            at = m_count - 1;
        }
        if (m_cachedIndex != kNoCachedIndex) {
            const unsigned cached = static_cast<unsigned>(m_cachedIndex);
            const unsigned fromCache = cached > index ? cached - index : index - cached;
            if (fromCache < (index <= fromTail ? index : fromTail)) {
                node = nodeOf(m_cachedItem);
                at = cached;
            }
        }
        for (; at < index; ++at)
            node = node->next;
        for (; at > index; --at)
            node = node->prev;
        m_cachedIndex = static_cast<int>(index);
        m_cachedItem = elementOf(node);
        return *m_cachedItem;
    }

    template <class V>
    class Iterator {
    public:
        using iterator_category = std::bidirectional_iterator_tag;
        using value_type = std::remove_const_t<V>;
        using difference_type = std::ptrdiff_t;
        using pointer = V*;
        using reference = V&;

        Iterator() = default;
        explicit Iterator(const R_DLListBaseNode* node) : m_node(node) {}
        V& operator*() const { return *elementOf(m_node); }
        V* operator->() const { return elementOf(m_node); }
        Iterator& operator++()
        {
            m_node = m_node->next;
            return *this;
        }
        Iterator operator++(int)
        {
            Iterator before = *this;
            ++*this;
            return before;
        }
        Iterator& operator--()
        {
            m_node = m_node->prev;
            return *this;
        }
        Iterator operator--(int)
        {
            Iterator before = *this;
            --*this;
            return before;
        }
        bool operator==(const Iterator&) const = default;

    private:
        const R_DLListBaseNode* m_node = nullptr;
    };
    using iterator = Iterator<T>;
    using const_iterator = Iterator<const T>;

    iterator begin() { return iterator(m_head.next); }
    iterator end() { return iterator(&m_tail); }
    const_iterator begin() const { return const_iterator(m_head.next); }
    const_iterator end() const { return const_iterator(&m_tail); }

protected:
    R_DLListBase()
    {
        m_head.next = &m_tail;
        m_tail.prev = &m_head;
    }

private:
    static_assert(alignof(T) <= alignof(std::max_align_t), "R_Memory blocks are not aligned for this element");
    // The element sits directly behind the links, padded only as its alignment asks.
    static constexpr size_t kElementOffset = (sizeof(R_DLListBaseNode) + alignof(T) - 1) / alignof(T) * alignof(T);

    static T* elementOf(const R_DLListBaseNode* node)
    {
        return reinterpret_cast<T*>(reinterpret_cast<unsigned char*>(const_cast<R_DLListBaseNode*>(node)) + kElementOffset);
    }
    static R_DLListBaseNode* nodeOf(const T* element)
    {
        return reinterpret_cast<R_DLListBaseNode*>(
            reinterpret_cast<unsigned char*>(const_cast<std::remove_const_t<T>*>(element)) - kElementOffset);
    }

    void dropCache()
    {
        m_cachedIndex = kNoCachedIndex;
        m_cachedItem = nullptr;
    }

    R_DLListBaseNode m_head;
    R_DLListBaseNode m_tail;
    unsigned m_count = 0;
    int m_cachedIndex = kNoCachedIndex;
    T* m_cachedItem = nullptr;
};

// Elements are left unconstructed, so they must be plain values (pointers, numbers, vectors).
template <class T>
class R_DLList : public R_DLListBase<T> {
public:
    R_DLList()
    {
        static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                      "use R_DLListInit for elements that need construction");
    }

protected:
    struct ConstructsElements {};
    explicit R_DLList(ConstructsElements) {}
};

template <class T>
class R_DLListInit : public R_DLList<T> {
public:
    R_DLListInit() : R_DLList<T>(typename R_DLList<T>::ConstructsElements{}) {}
    ~R_DLListInit() override { this->removeAll(); }

    // A node holding a default-constructed element; a constructor that throws frees the node.
    T* allocateNode() override
    {
        T* place = R_DLList<T>::allocateNode();
        try {
            return ::new (place) T();
        } catch (...) {
            R_DLList<T>::freeNode(place);
            throw;
        }
    }
    void freeNode(T* element) override
    {
        element->~T();
        R_DLList<T>::freeNode(element);
    }
};
