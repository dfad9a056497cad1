#pragma once
// A running window over the last `capacity` float samples (1 to 128).

#include <array>

class FloatRingBuffer {
public:
    static constexpr unsigned kMaxCapacity = 128;

    FloatRingBuffer() { setSize(kMaxCapacity); }

    // Capacity 1 to 128; empties the buffer.
    void setSize(unsigned capacity);
    void clear();
    void push(float sample);
    // Mean of the valid samples; 0 when there are none.
    float mean() const;
    // The sample pushed last; 0 before the first.
    float last() const;

    unsigned count() const { return m_count; }
    unsigned capacity() const { return m_capacity; }
    int writeIndex() const { return m_writeIndex; }

private:
    std::array<float, kMaxCapacity> m_samples{};
    int m_writeIndex = 0;
    unsigned m_count = 0;
    unsigned m_capacity = kMaxCapacity;
};
