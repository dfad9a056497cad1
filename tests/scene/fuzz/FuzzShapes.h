#pragma once
// Files shaped by the fuzzer's bytes: counts, indexes, names and choices are taken from the input
// in turn (zeros once it runs out, so every input makes some file), mostly small, now and then as
// large as the format allows, with indexes now and then out of range and names that repeat,
// differ only in case or carry wildcards. A few bytes of the written file are then overwritten
// where the input says, so that the readers also meet files that lie about their own structure.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

class FuzzShapes {
public:
    FuzzShapes(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    uint8_t byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    uint16_t u16() { return static_cast<uint16_t>(byte() | byte() << 8); }
    uint32_t u32() { return u16() | static_cast<uint32_t>(u16()) << 16; }
    int32_t i32() { return static_cast<int32_t>(u32()); }
    bool flag() { return byte() & 1; }

    float f32()
    {
        static constexpr float kinds[] = {0.0f, 1.0f, -1.0f, 0.5f, 1e30f, -1e-30f, 3.0e38f};
        const uint8_t b = byte();
        if (b < 200)
            return static_cast<float>(static_cast<int>(b) - 100) * 0.25f;
        if (b < 250)
            return kinds[b % (sizeof kinds / sizeof kinds[0])];
        const uint32_t bits = u32();  // NaN and infinity among them
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }

    // Mostly 0 to 15; now and then up to `large`. All counts of one file together stay within
    // 16384, so that making and reading one file stays far from the time-out under the sanitizers.
    uint32_t count(uint32_t large)
    {
        const uint8_t b = byte();
        uint32_t n = b & 15u;
        if (b >= 240 && large > 15)
            n = static_cast<uint32_t>(u32() % (uint64_t{large} + 1));
        n = n < m_budget ? n : m_budget;
        m_budget -= n;
        return n;
    }

    // Mostly one of n; now and then just past them, or anything.
    int32_t index(uint32_t n)
    {
        const uint8_t b = byte();
        if (b < 240)
            return n ? static_cast<int32_t>(u16() % n) : 0;
        return b < 248 ? static_cast<int32_t>(n) : i32();
    }

    // Built from a few pieces, so names repeat and differ in case; some carry wildcards.
    std::string name()
    {
        static const char* const pieces[] = {"a", "B", "b", "box", "Lid", "lid", "*", "?", " ", "\"", "grate", ""};
        std::string text;
        for (uint32_t k = count(300); k-- > 0;)
            text += pieces[byte() % (sizeof pieces / sizeof pieces[0])];
        return text;
    }

    // A name from `names` (with its case changed now and then), or a new one.
    std::string nameFrom(const std::vector<std::string>& names)
    {
        const uint8_t b = byte();
        if (names.empty() || b >= 224)
            return name();
        std::string text = names[b % names.size()];
        if (b & 0x80)
            for (char& c : text)
                c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
        return text;
    }

    // Overwrites a few bytes of the file, where and with what the rest of the input says.
    void corrupt(std::vector<uint8_t>& file)
    {
        for (uint32_t k = byte() % 4; k-- > 0 && !file.empty();) {
            const size_t at = u32() % file.size();
            file[at] = byte();
        }
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
    uint32_t m_budget = 1u << 14;
};
