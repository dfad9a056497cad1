#pragma once
// The single-pass pipeline's own copies of the prepared light records of one kind: every float of
// a record broadcast into a row of four lanes (row r = float r of the engine's record), at most
// 100 records (a further light of the kind is ignored). The material preparation is matched to
// the records by call order: the engine prepares each added light once per material in add
// order, and the k-th call completes the k-th record.

#include "LightRecords.h"
#include "MaterialInputs.h"
#include "SSEMath.h"

#include "qe_core/P_SinglePassPipeline.h"

#include <cstddef>
#include <cstring>
#include <vector>

namespace sse_geometry {

// Row of a float of an engine light record, by its byte offset.
constexpr int rowAt(std::size_t offset)
{
    return static_cast<int>(offset / sizeof(float));
}

template <class Data, class Record>
class LightTable {
public:
    static constexpr int ROWS = sizeof(Data) / sizeof(float);
    struct Rows {
        __m128 row[ROWS];
    };

    int count() const { return m_count; }
    const Rows& operator[](int i) const { return m_rows[static_cast<std::size_t>(i)]; }

    void reset()
    {
        m_count = 0;
        m_cursor = 0;
    }
    void restartPreparation() { m_cursor = 0; }

    void add(const Data* data)
    {
        if (m_count == P_SinglePassPipeline::MAX_LIGHTS)
            return;
        broadcast(m_rows[static_cast<std::size_t>(m_count++)], *data);
    }

    // Completes the engine's record for the material as the reference does and copies what
    // changed (exponent and specular colour) into the matching rows.
    void prepareMaterial(Data* data, const P_Material& material, unsigned flags)
    {
        Rows& rows = m_rows[static_cast<std::size_t>(m_cursor)];
        if (++m_cursor >= m_count)
            m_cursor = 0;
        geometry_common::prepareMaterialRecord<Record>(data, material, flags);
        if (flags & P_BasePipeline::LIGHT_SPECULAR)
            broadcast(rows, *data);
    }

private:
    static void broadcast(Rows& rows, const Data& data)
    {
        float f[ROWS];
        std::memcpy(f, &data, sizeof f);
        for (int r = 0; r < ROWS; ++r)
            rows.row[r] = splat(f[r]);
    }

    std::vector<Rows> m_rows = std::vector<Rows>(P_SinglePassPipeline::MAX_LIGHTS);
    int m_count = 0;
    int m_cursor = 0;
};

}
