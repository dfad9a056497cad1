/*
 * Keeps the latest samples in a fixed array, overwriting the oldest once the capacity is reached.
 */
#include "quarzel/FloatRingBuffer.h"

// The capacity must be at least 1 and fit m_samples; push does not check.
void FloatRingBuffer::setSize(unsigned capacity)
{
    m_capacity = capacity;
    clear();
}

void FloatRingBuffer::clear()
{
    m_writeIndex = 0;
    m_count = 0;
    m_samples.fill(0.0f);
}

void FloatRingBuffer::push(float sample)
{
    m_samples[static_cast<unsigned>(m_writeIndex)] = sample;
    if (static_cast<unsigned>(++m_writeIndex) >= m_capacity)
        m_writeIndex = 0;
    if (m_count < m_capacity)
        ++m_count;
}

float FloatRingBuffer::mean() const
{
    if (m_count == 0)
        return 0.0f;
    float sum = 0.0f;
    // Filled slots always start at 0, wrapped or not.
    for (unsigned i = 0; i < m_count; ++i)
        sum += m_samples[i];
    return sum / static_cast<float>(m_count);
}

float FloatRingBuffer::last() const
{
    const unsigned index = m_writeIndex == 0 ? m_capacity - 1 : static_cast<unsigned>(m_writeIndex) - 1;
    return m_samples[index];
}
