#pragma once
// Records appended in a few large blocks that never move, so a record keeps its address while
// more are appended (chains link records by address). A new block holds as many records as the
// store already has (at least 16), or the count reserved for it: appending allocates rarely,
// where a std::deque allocates a block of 512 bytes every few records. Blocks are not filled
// beforehand; records are constructed as they are appended.

#include <algorithm>
#include <cstddef>
#include <functional>
#include <iterator>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

template <class T>
class P_StableStore {
    static_assert(std::is_trivially_destructible_v<T>, "records are dropped with their block");
    static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "blocks come from plain new");

    struct Block {
        std::unique_ptr<std::byte[]> bytes;
        size_t first = 0;     // the index of its first record
        size_t capacity = 0;
        size_t used = 0;
        T* records() const { return std::launder(reinterpret_cast<T*>(bytes.get())); }
    };

    template <bool Const>
    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = std::conditional_t<Const, const T*, T*>;
        using reference = std::conditional_t<Const, const T&, T&>;

        Iterator() = default;
        Iterator(const std::vector<Block>* blocks, size_t block) : m_blocks(blocks), m_block(block) { enter(); }

        reference operator*() const { return *m_record; }
        pointer operator->() const { return m_record; }
        Iterator& operator++()
        {
            if (++m_record == m_blockEnd) {
                ++m_block;
                enter();
            }
            return *this;
        }
        Iterator operator++(int)
        {
            Iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const Iterator& other) const { return m_record == other.m_record; }

    private:
        // Past the last block the record is null, as end()'s is.
        void enter()
        {
            const bool inside = m_block < m_blocks->size();
            m_record = inside ? (*m_blocks)[m_block].records() : nullptr;
            m_blockEnd = inside ? m_record + (*m_blocks)[m_block].used : nullptr;
        }

        const std::vector<Block>* m_blocks = nullptr;
        size_t m_block = 0;
        T* m_record = nullptr;
        T* m_blockEnd = nullptr;
    };

public:
    using iterator = Iterator<false>;
    using const_iterator = Iterator<true>;

    P_StableStore() = default;
    P_StableStore(const P_StableStore&) = delete;
    P_StableStore& operator=(const P_StableStore&) = delete;

    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }

    // The next block, when one is needed, holds at least `count` records.
    void reserve(size_t count) { m_reserved = count; }

    template <class... Args>
    T& emplace_back(Args&&... args)
    {
        if (m_blocks.empty() || m_blocks.back().used == m_blocks.back().capacity)
            addBlock();
        Block& block = m_blocks.back();
        T* record = ::new (static_cast<void*>(block.records() + block.used)) T(std::forward<Args>(args)...);
        ++block.used;
        ++m_size;
        return *record;
    }

    void clear()
    {
        m_blocks.clear();
        m_size = 0;
    }

    T& operator[](size_t index) { return *at(index); }
    const T& operator[](size_t index) const { return *at(index); }
    T& front() { return m_blocks.front().records()[0]; }
    const T& front() const { return m_blocks.front().records()[0]; }
    T& back() { return m_blocks.back().records()[m_blocks.back().used - 1]; }
    const T& back() const { return m_blocks.back().records()[m_blocks.back().used - 1]; }

    // The index of one of the store's records, from its address: the blocks are few. size() for
    // an address the store does not hold.
    size_t indexOf(const T* record) const
    {
        for (const Block& block : m_blocks) {
            const T* first = block.records();
            if (!std::less<const T*>()(record, first) && std::less<const T*>()(record, first + block.used))
                return block.first + static_cast<size_t>(record - first);
        }
        return m_size;
    }

    iterator begin() { return {&m_blocks, 0}; }
    iterator end() { return {&m_blocks, m_blocks.size()}; }
    const_iterator begin() const { return {&m_blocks, 0}; }
    const_iterator end() const { return {&m_blocks, m_blocks.size()}; }

private:
    void addBlock()
    {
        Block block;
        block.first = m_size;
        block.capacity = std::max({m_reserved, m_size, size_t(16)});
        block.bytes.reset(new std::byte[block.capacity * sizeof(T)]);
        m_reserved = 0;
        m_blocks.push_back(std::move(block));
    }

    T* at(size_t index) const
    {
        // Mostly one block: a store made for a known count, or a copy.
        const Block& first = m_blocks.front();
        if (index < first.used)
            return first.records() + index;
        const auto block = std::upper_bound(m_blocks.begin(), m_blocks.end(), index,
                                            [](size_t i, const Block& b) { return i < b.first; }) - 1;
        return block->records() + (index - block->first);
    }

    std::vector<Block> m_blocks;
    size_t m_size = 0;
    size_t m_reserved = 0;
};
