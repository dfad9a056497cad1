/*
 * Reads curves of evenly spaced samples and evaluates them over the range 0 to 1, either as an
 * integral or as a random pick between two channels. The reader appends two copies of the last
 * sample to each channel, and integral() relies on them when its range reaches the end. A read
 * that fails leaves a default graph behind.
 */
#include "scene/particles/T_Graph.h"

#include "RecordReading.h"

#include <yr_core/R_MemoryFile.h>
#include <yr_core/R_Random.h>

#include <algorithm>
#include <cmath>

T_GraphException::~T_GraphException() = default;
T_GraphFileFormatException::~T_GraphFileFormatException() = default;
T_GraphFileVersionException::~T_GraphFileVersionException() = default;
R_THROW_INSTANCE(T_GraphFileFormatException);
R_THROW_INSTANCE(T_GraphFileVersionException);

// Draws a random number even when both limits are equal, so a graph with one channel advances the
// random sequence too.
float T_Graph::between(float low, float high) const
{
    return low + static_cast<float>(R_Random::rand()) / float(R_Random::Max) * (high - low);
}

float T_Graph::randomValue(float t) const
{
    const float low = value(t, 0);
    return between(low, m_channels >= 2 ? value(t, 1) : low);
}

// Sums the area under straight lines between samples, each segment 1 / m_count wide. Samples 2 and
// 4 over 0 to 1 give 1.5 for the first segment and 2 for the flat second one, 3.5 in all.
float T_Graph::integral(float a, float b, int channel) const
{
    if (m_samples == 0)
        return 0.0f;
    a = std::clamp(a, 0.0f, 1.0f);
    // Clamping to a makes a reversed range empty, with an integral of 0.
    b = std::clamp(b, a, 1.0f);
    const int i = static_cast<int>(a * m_count);
    const float fa = a * m_count - static_cast<float>(i);
    const int j = static_cast<int>(b * m_count);
    const float fb = b * m_count - static_cast<float>(j);
    // Within one segment the value at the midpoint times the width is exact for a straight line.
    if (i == j) {
        const float m = (fa + fb) * 0.5f;
        return ((1.0f - m) * sample(channel, i) + m * sample(channel, i + 1)) * (b - a);
    }
    const float mi = (fa + 1.0f) * 0.5f;
    float sum = ((1.0f - mi) * sample(channel, i) + mi * sample(channel, i + 1)) * (1.0f - fa) * m_inverseCount;
    for (int k = i + 1; k < j; ++k)
        sum += (sample(channel, k) + sample(channel, k + 1)) * 0.5f * m_inverseCount;
    // With b = 1, j equals the sample count and j + 1 lies one past it: these are the two appended
    // samples.
    sum += ((1.0f - fb * 0.5f) * sample(channel, j) + fb * 0.5f * sample(channel, j + 1)) * fb * m_inverseCount;
    return sum;
}

// One random number blends both integrals, which equals integrating a single curve held at that
// blend over the whole range.
float T_Graph::randomIntegral(float a, float b) const
{
    const float low = integral(a, b, 0);
    return between(low, m_channels >= 2 ? integral(a, b, 1) : low);
}

R_MemoryFile& operator>>(R_MemoryFile& file, T_Graph& graph)
{
    graph = T_Graph();
    const RecordKind kind{"T_Graph", T_Graph::RECORD_ID, T_Graph::RECORD_VERSION, RecordKind::GRAPH};
    // What a failed read filled in goes with it.
    struct EmptyOnThrow {
        T_Graph& graph;
        bool done = false;
        ~EmptyOnThrow()
        {
            if (!done)
                graph = T_Graph();
        }
    } guard{graph};
    readRecord(file, kind, [&] {
        int channels = 0, samples = 0;
        file >> channels >> samples;
        if (channels < 1 || channels > T_Graph::MAX_CHANNELS)
            refuse(file, kind, "%d channels", channels);
        // Each sample takes 4 bytes per channel: 80 bytes left with 2 channels allow 10 samples.
        if (samples < 1 || static_cast<size_t>(samples) > file.getRemaining() / (4u * static_cast<unsigned>(channels)))
            refuse(file, kind, "%d samples", samples);
        for (int c = 0; c < channels; ++c)
            graph.m_data[c].resize(static_cast<size_t>(samples) + 2);
        // The file interleaves the channels: all channels of sample 0, then all of sample 1.
        for (int s = 0; s < samples; ++s)
            for (int c = 0; c < channels; ++c)
                file >> graph.m_data[c][static_cast<size_t>(s)];
        for (int c = 0; c < channels; ++c) {
            std::vector<float>& data = graph.m_data[c];
            data[data.size() - 1] = data[data.size() - 2] = data[static_cast<size_t>(samples) - 1];
        }
        graph.m_channels = channels;
        graph.m_samples = samples;
        graph.m_count = static_cast<float>(samples);
        graph.m_inverseCount = 1.0f / graph.m_count;
    });
    // Reached only when the whole record was read; otherwise the guard empties the graph during
    // unwinding.
    guard.done = true;
    return file;
}
