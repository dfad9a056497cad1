#pragma once
// What the multi-pass pipelines over the four-lane block store (BlockStore: vertex i in block
// i / 4, lane i % 4) share whatever their arithmetic: the accessors, batches that start on a
// block boundary, the spare lanes of the last block (round() gives them the last vertex's
// coordinates; the stages work on whole blocks), the indexed append with its stamps, and the
// spot lights through the reference formulas. The camera is the driver's: no copy is kept.

#include "BlockStore.h"
#include "LightFormulas.h"
#include "P_FieldAccessPipeline.h"
#include "P_ReferenceMultiPassPipeline.h"

#include "yr_core/R_Exception.h"

#include <cstring>

class P_BlockMultiPassPipeline
    : public P_FieldAccessPipeline<P_ReferenceMultiPassPipeline, P_BlockMultiPassPipeline> {
public:
    // ---- P_BasePipeline ----
    void lightSpot(const P_CPUDriver::SpotLightData* data, unsigned flags) override;
    void lightFastSpot(const P_CPUDriver::FastSpotLightData* data, unsigned flags) override;
    // Gives the spare lanes of the last block the last vertex's coordinate pointer; answers their
    // count.
    int round() override;

    // ---- P_MultiPassPipeline ----
    // Rounds the current index up to a block boundary (growing the store when it reaches the
    // capacity) and starts the batch there.
    void startBatch() override;

protected:
    friend P_FieldAccessPipeline;
    explicit P_BlockMultiPassPipeline(P_CPUDriver* driver) : P_FieldAccessPipeline(driver) {}

    const M_Matrix4x3Template<float>& camera() const override;

    using Row = geometry_common::BlockStore::Row;
    // One vertex's lanes as the target of a vertex fill.
    struct LaneFill {
        geometry_common::BlockStore store;
        int index;
        P_VertexBuffer::UV*& uv;

        void set(Row row, float v) const { *store.at(index, row) = v; }
        void setUV(P_VertexBuffer::UV* p) { uv = p; }
        // Inline: a fill writes every vertex of a batch through these.
        void setOutcode(unsigned outcode) const
        {
            std::memcpy(store.at(index, Row::OUTCODE), &outcode, sizeof outcode);
        }
        void setNormal(const geometry_common::Vec3& n) const
        {
            set(Row::NORMAL_X, n.x);
            set(Row::NORMAL_Y, n.y);
            set(Row::NORMAL_Z, n.z);
        }
        void setDiffuseAndAlpha(const G_FColor& c) const
        {
            set(Row::RED, c.r);
            set(Row::GREEN, c.g);
            set(Row::BLUE, c.b);
            set(Row::ALPHA, c.a);
        }
        void setSpecularAndFog(const G_FColor& c) const
        {
            set(Row::SPECULAR_RED, c.r);
            set(Row::SPECULAR_GREEN, c.g);
            set(Row::SPECULAR_BLUE, c.b);
            set(Row::FOG, c.a);
        }
    };

    geometry_common::BlockStore store() const { return {m_storage}; }
    float* vertexField(int i, geometry_common::VertexField f) const { return at(i, geometry_common::multiPassRow(f)); }
    P_VertexBuffer::UV*& vertexUV(int i) { return m_uvPointers[i]; }
    unsigned vertexOutcode(int i) const
    {
        unsigned outcode;
        std::memcpy(&outcode, at(i, Row::OUTCODE), sizeof outcode);
        return outcode;
    }
    void storeVertexOutcode(int i, unsigned outcode) { lanes(i).setOutcode(outcode); }
    float* at(int i, int row) const { return store().at(i, row); }
    LaneFill lanes(int i) { return LaneFill{store(), i, m_uvPointers[i]}; }
    // Blocks holding the batch: [first block, end block).
    int firstBlock() const { return m_firstIndex / geometry_common::BlockStore::LANES; }
    int endBlock() const
    {
        return (m_currentIndex + geometry_common::BlockStore::LANES - 1) / geometry_common::BlockStore::LANES;
    }
    // Room for n more vertices (and so for the spare lanes after them: the capacity stays a
    // multiple of four), doubling as often as that takes.
    void reserve(int n);
    // The indexed append: a vertex already met in the batch (stamp word >= stamp) answers the
    // index it was given; a new one takes the next index, its position, and what
    // fill(LaneFill&, engine vertex index) writes. Pipeline indices stay below 65536 per object
    // (they share the stamp word with the stamp): a vertex past that is refused with R_Exception.
    template <class Fill>
    int appendIndexed(int* out, P_Vertex* indices, int n, unsigned stamp, Fill fill);
    // The indexed outcodes: an engine vertex stamped for this batch keeps its outcode word, the
    // others get outcode(position) and the stamp; andCode and orCode take the AND and OR of all
    // n. Answers how many were computed.
    template <class Outcode>
    int indexedOutcodes(unsigned& andCode, unsigned& orCode, const P_Vertex* indices, int n, unsigned stamp,
                        Outcode outcode);
    // Runs a reference light formula on every vertex of the batch.
    template <class Light>
    void lightEach(const Light& light);
};

template <class Outcode>
int P_BlockMultiPassPipeline::indexedOutcodes(unsigned& andCode, unsigned& orCode, const P_Vertex* indices, int n,
                                              unsigned stamp, Outcode outcode)
{
    P_VertexBuffer::Vertex* source = vertexBuffer().m_pVertex.data();
    andCode = 0xFFFFFFFFu;
    orCode = 0;
    int computed = 0;
    for (int k = 0; k < n; ++k) {
        P_VertexBuffer::Vertex& e = source[indices[k]];
        if (e.stamp < stamp) {
            e.stamp = stamp;
            e.outcode = outcode(e.position);
            ++computed;
        }
        andCode &= e.outcode;
        orCode |= e.outcode;
    }
    return computed;
}

template <class Fill>
int P_BlockMultiPassPipeline::appendIndexed(int* out, P_Vertex* indices, int n, unsigned stamp, Fill fill)
{
    if (n < 1)
        return 0;
    P_VertexBuffer& source = vertexBuffer();
    reserve(n);
    const geometry_common::BlockStore s = store();
    int appended = 0;
    for (int k = 0; k < n; ++k) {
        P_VertexBuffer::Vertex& e = source.m_pVertex[static_cast<size_t>(indices[k])];
        if (e.stamp >= stamp) {
            out[k] = static_cast<int>(e.stamp & 0xFFFF);
            continue;
        }
        if (m_currentIndex > 0xFFFF)
            R_raise("multi-pass pipeline: an object takes at most 65536 vertices");
        const int index = m_currentIndex++;
        e.stamp = static_cast<unsigned>(index) | stamp;
        *s.at(index, Row::X) = e.position.x;
        *s.at(index, Row::Y) = e.position.y;
        *s.at(index, Row::Z) = e.position.z;
        LaneFill target{s, index, m_uvPointers[index]};
        fill(target, indices[k]);
        out[k] = index;
        ++appended;
    }
    return appended;
}

template <class Light>
void P_BlockMultiPassPipeline::lightEach(const Light& light)
{
    using geometry_common::Vec3;
    const geometry_common::BlockStore s = store();
    auto load = [&s](int i, int row) { return Vec3(*s.at(i, row), *s.at(i, row + 1), *s.at(i, row + 2)); };
    auto put = [&s](int i, int row, const Vec3& v) {
        *s.at(i, row) = v.x;
        *s.at(i, row + 1) = v.y;
        *s.at(i, row + 2) = v.z;
    };
    for (int i = m_firstIndex; i < m_currentIndex; ++i) {
        const Vec3 position = load(i, Row::X), normal = load(i, Row::NORMAL_X);
        Vec3 diffuse = load(i, Row::RED), specular = load(i, Row::SPECULAR_RED);
        light(geometry_common::LitVertex{position, normal, diffuse, specular});
        put(i, Row::RED, diffuse);
        put(i, Row::SPECULAR_RED, specular);
    }
}
