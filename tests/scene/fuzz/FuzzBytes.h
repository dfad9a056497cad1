#pragma once
// The fuzzer's bytes read as the choices that build an input (counts, indexes, names, flags), so
// that a target reaches shapes no fixed file has. Once the bytes are used up every choice is
// its smallest, so any byte string builds something.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

class FuzzBytes {
public:
    FuzzBytes(const uint8_t* data, size_t size) : m_at(data), m_end(data + size) {}

    bool empty() const { return m_at == m_end; }
    size_t left() const { return static_cast<size_t>(m_end - m_at); }
    uint8_t byte() { return m_at == m_end ? 0 : *m_at++; }
    bool flag() { return (byte() & 1) != 0; }
    uint32_t word()
    {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value = value << 8 | byte();
        return value;
    }
    // 0 to n - 1 (0 for n of 0), from as many bytes as n needs.
    uint32_t below(uint32_t n)
    {
        uint64_t value = 0;
        for (uint64_t span = 1; span < n; span <<= 8)
            value = value << 8 | byte();
        return n ? static_cast<uint32_t>(value % n) : 0;
    }
    template <class T>
    T pick(std::initializer_list<T> choices)
    {
        return choices.begin()[below(static_cast<uint32_t>(choices.size()))];
    }
    // Up to `most` characters of the alphabet.
    std::string text(size_t most, const char* alphabet)
    {
        const std::string letters = alphabet;
        std::string out(below(static_cast<uint32_t>(most) + 1), ' ');
        for (char& c : out)
            c = letters[below(static_cast<uint32_t>(letters.size()))];
        return out;
    }
    // The bytes not yet used, as text.
    std::string rest()
    {
        std::string out(reinterpret_cast<const char*>(m_at), left());
        m_at = m_end;
        return out;
    }

private:
    const uint8_t* m_at;
    const uint8_t* m_end;
};
