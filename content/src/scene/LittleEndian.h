/*
 * Appends values to a caller's byte vector as they lie in memory; each call returns the writer, so
 * fields chain in file order.
 */
#pragma once
// Appending little-endian values to a byte vector, as the scene files store them.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

class LittleEndian {
public:
    explicit LittleEndian(std::vector<uint8_t>& out) : m_out(out) {}

    template <class T>
    LittleEndian& put(T value)
    {
        uint8_t bytes[sizeof(T)];
        // Copies the raw bytes, so T must be trivially copyable; a struct would bring its padding
        // along.
        std::memcpy(bytes, &value, sizeof(T));
        m_out.insert(m_out.end(), bytes, bytes + sizeof(T));  // the host is little-endian
        return *this;
    }
    LittleEndian& i32(int32_t v) { return put(v); }
    LittleEndian& u32(uint32_t v) { return put(v); }
    LittleEndian& f32(float v) { return put(v); }
    LittleEndian& f64(double v) { return put(v); }
    LittleEndian& u8(uint8_t v) { return put(v); }
    LittleEndian& bytes(const std::vector<uint8_t>& data)
    {
        // No length or terminator is written; callers put a size field themselves where one is
        // needed.
        m_out.insert(m_out.end(), data.begin(), data.end());
        return *this;
    }
    LittleEndian& bytes(const std::string& data)
    {
        m_out.insert(m_out.end(), data.begin(), data.end());
        return *this;
    }

private:
    std::vector<uint8_t>& m_out;
};
