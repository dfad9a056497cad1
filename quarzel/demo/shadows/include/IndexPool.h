#pragma once
// Records addressed by index, handed out from a free list. Indices stay valid when the pool
// grows, so a caller may hold one across an allocation. The pool grows in steps of 4096 and
// never shrinks; restart takes every record back without clearing it. Large pools lie on huge
// pages (HugePageAllocator).

#include "HugePageAllocator.h"

#include <cstddef>
#include <cstdint>
#include <vector>

template <class Record>
class IndexPool {
public:
    static constexpr int32_t GROWTH = 4096;

    explicit IndexPool(int32_t capacity) : m_capacity(capacity) { restart(); }

    // Every record free again, index 0 handed out first. Records keep their contents.
    void restart()
    {
        m_records.resize(static_cast<std::size_t>(m_capacity));
        m_free.clear();
        m_free.reserve(static_cast<std::size_t>(m_capacity));
        for (int32_t i = m_capacity - 1; i >= 0; --i)
            m_free.push_back(i);
    }

    // A free record's index. An empty free list first adds GROWTH new records, the highest of
    // them handed out first.
    int32_t allocate()
    {
        if (m_free.empty())
            grow();
        const int32_t index = m_free.back();
        m_free.pop_back();
        return index;
    }
    void release(int32_t index) { m_free.push_back(index); }
    // The index the allocate after `later` more hands out, as things stand; -1 when the pool
    // would first have to grow.
    int32_t peekNext(int32_t later = 0) const
    {
        const auto left = static_cast<int32_t>(m_free.size());
        return later < left ? m_free[static_cast<std::size_t>(left - 1 - later)] : -1;
    }

    Record& operator[](int32_t index) { return m_records[static_cast<std::size_t>(index)]; }
    const Record& operator[](int32_t index) const { return m_records[static_cast<std::size_t>(index)]; }

    int32_t capacity() const { return m_capacity; }
    int32_t inUse() const { return m_capacity - static_cast<int32_t>(m_free.size()); }

private:
    void grow()
    {
        const int32_t first = m_capacity;
        m_capacity += GROWTH;
        m_records.resize(static_cast<std::size_t>(m_capacity));
        for (int32_t i = first; i < m_capacity; ++i)
            m_free.push_back(i);
    }

    int32_t m_capacity;
    std::vector<Record, HugePageAllocator<Record>> m_records;
    std::vector<int32_t> m_free;
};
