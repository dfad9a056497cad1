#pragma once
// A curve: a sampled function over 0 to 1 with one to three channels, read from its record of a
// particle file. Each channel keeps its samples and, twice more, its last sample, so that a cell
// from the last sample on reads the last sample at both ends. Indices past that (an integral
// ending at 1) read the last sample.

#include <yr_core/R_Exception.h>

#include <vector>

class R_MemoryFile;

class T_GraphException : public R_Exception {
public:
    ~T_GraphException() override;
};
// A curve record with another id, or one whose fields cannot be a curve.
class T_GraphFileFormatException : public T_GraphException {
public:
    ~T_GraphFileFormatException() override;
};
class T_GraphFileVersionException : public T_GraphException {
public:
    ~T_GraphFileVersionException() override;
};

class T_Graph {
public:
    static constexpr int RECORD_ID = 0x71;
    static constexpr int RECORD_VERSION = 3;
    static constexpr int MAX_CHANNELS = 3;

    int getChannelCount() const { return m_channels; }
    int getSampleCount() const { return m_samples; }

    // The channel's value at t (0 to 1; outside, the nearer end). A missing channel reads 0.
    float value(float t, int channel = 0) const
    {
        // An empty curve has no channels.
        if (channel < 0 || channel >= m_channels)
            return 0.0f;
        const float* samples = m_data[channel].data();
        if (!(t > 0.0f))
            return samples[0];
        if (t >= 1.0f)
            return samples[m_samples];
        const int i = static_cast<int>(t * m_count);
        const float f = (t - static_cast<float>(i) * m_inverseCount) * m_count;
        // Past the last sample only where the count is too large for a float to hold exactly.
        const int cell = i < m_samples ? i : m_samples;
        return (1.0f - f) * samples[cell] + f * samples[cell + 1];
    }
    // A value between channel 0 and channel 1 at t, drawn with the runtime's generator; a curve
    // of one channel is constant (its channel 0).
    float randomValue(float t) const;
    // The channel's integral from a to b (0 <= a <= b <= 1).
    float integral(float a, float b, int channel) const;
    // A value between the integrals of channels 0 and 1, drawn like randomValue.
    float randomIntegral(float a, float b) const;

    // Replaces the curve; the throws of the reader leave it empty.
    friend R_MemoryFile& operator>>(R_MemoryFile& file, T_Graph& graph);

private:
    // Index i clamped to the samples (the last one repeated).
    float sample(int channel, int i) const
    {
        if (channel < 0 || channel >= m_channels)
            return 0.0f;
        return m_data[channel][static_cast<size_t>(i < 0 ? 0 : i > m_samples ? m_samples : i)];
    }
    float between(float low, float high) const;

    int m_channels = 0;
    int m_samples = 0;
    std::vector<float> m_data[MAX_CHANNELS];  // m_samples + 2 each
    float m_count = 0.0f;
    float m_inverseCount = 0.0f;
};

R_THROW_EXTERN(T_GraphFileFormatException);
R_THROW_EXTERN(T_GraphFileVersionException);
