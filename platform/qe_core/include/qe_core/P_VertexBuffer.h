#pragma once
// The vertices of one object's source data, as parallel arrays indexed by engine vertex index
// (the geometry drivers index them directly):
// - m_pVertex: position, outcode, normal, stamp (32 bytes each);
// - m_pNext: the next vertex of the object, NONE after the last;
// - m_pUVPointer / m_pUVCount: the vertex's texture coordinates, one UV record per coordinate
//   set (four sets, as many as a device takes; the pointer is never null), and how many of
//   them are in use;
// - three link rings: vertices at the same position, vertices whose normals are smoothed
//   together, vertices that carry the same texture coordinates. Each entry is the next vertex
//   on the ring; a vertex alone on its ring links to itself;
// - m_pMaterial: the material the vertex was made for; m_pStatus: a byte for visit marks.

#include "yr_core/M_Vector.h"

#include <cstdint>
#include <vector>

class P_Material;

class P_VertexBuffer {
public:
    struct Vertex {
        M_Vector3Template<float> position;
        uint32_t outcode = 0;
        M_Vector3Template<float> normal;
        uint32_t stamp = 0;
    };

    struct UV {
        float u = 0.0f;
        float v = 0.0f;
        float reserved = 0.0f;  // keeps the record at the 12 bytes the pipelines step by

        UV() = default;
        UV(float u_, float v_) : u(u_), v(v_) {}
        UV& operator=(const UV& other)
        {
            u = other.u;
            v = other.v;
            return *this;
        }
        UV(const UV& other) : u(other.u), v(other.v) {}
    };

    static constexpr int NONE = -1;
    static constexpr int MAX_UV_SETS = 4;

    P_VertexBuffer() = default;
    // A copy starts with cleared stamps: the original's could be above the copy's batch counter.
    P_VertexBuffer(const P_VertexBuffer& other);
    P_VertexBuffer& operator=(const P_VertexBuffer& other);

    // The stamps of the next multi-pass batch over this buffer: two above every earlier batch's,
    // so a vertex stamped by an earlier batch or render never looks appended in this one. The
    // stamp words are cleared before the 16-bit batch counter would wrap.
    void nextBatchStamps(unsigned& outcodeStamp, unsigned& appendStamp);

    int getCount() const { return static_cast<int>(m_pVertex.size()); }
    // Room for count vertices in all, so that allocating up to there moves nothing.
    void reserve(int count);

    // Appends count vertices at the origin, each alone on its rings, without material and with
    // no coordinate set in use; returns the index of the first.
    int allocate(int count);
    // Appends a copy of a vertex's position, normal, coordinates and material, alone on its
    // rings; returns its index.
    int duplicate(int vertex);

    Vertex& getVertexStructure(int vertex) { return m_pVertex[vertex]; }
    UV* getUVPointer(int vertex) const { return m_pUVPointer[vertex]; }

    // Sets coordinate set `set` (0 or 1) of a vertex; the vertex then has at least set + 1 sets.
    void setUV(int vertex, int set, const UV& uv)
    {
        if (set < 0 || set >= MAX_UV_SETS)
            noSuchSet(set);
        m_pUVPointer[vertex][set] = uv;
        if (m_pUVCount[vertex] < set + 1)
            m_pUVCount[vertex] = set + 1;
    }
    const UV& getUV(int vertex, int set) const { return m_pUVPointer[vertex][set]; }

    void setMaterial(int vertex, P_Material* material) { m_pMaterial[vertex] = material; }
    P_Material* getMaterial(int vertex) const { return m_pMaterial[vertex]; }

    // Joins b's ring to a's (nothing when they are on one ring already).
    void setPositionLink(int a, int b) { join(m_pPositionLink, a, b); }
    void setSmoothingLink(int a, int b) { join(m_pSmoothingLink, a, b); }
    void setUVLink(int a, int b) { join(m_pUVLink, a, b); }
    // Takes a vertex off its ring, leaving it alone and the others linked.
    void removePositionLink(int vertex) { leave(m_pPositionLink, vertex); }
    void removeSmoothingLink(int vertex) { leave(m_pSmoothingLink, vertex); }
    void removeUVLink(int vertex) { leave(m_pUVLink, vertex); }

    static bool isOnRing(const std::vector<int>& ring, int a, int b);

    std::vector<Vertex> m_pVertex;
    std::vector<int> m_pNext;
    std::vector<UV*> m_pUVPointer;
    std::vector<int> m_pUVCount;
    std::vector<int> m_pPositionLink;
    std::vector<int> m_pSmoothingLink;
    std::vector<int> m_pUVLink;
    std::vector<P_Material*> m_pMaterial;
    std::vector<uint8_t> m_pStatus;

private:
    // Appends count vertices at the origin, chained in order, each alone on its rings.
    void grow(int count);
    // Capacity for count more vertices.
    void makeRoom(int count);
    void repointUVs();
    [[noreturn]] static void noSuchSet(int set);
    static void join(std::vector<int>& ring, int a, int b);
    static void leave(std::vector<int>& ring, int vertex);

    std::vector<UV> m_uvStore;  // MAX_UV_SETS records per vertex
    unsigned m_stampBatches = 0;
};

static_assert(sizeof(P_VertexBuffer::Vertex) == 32);
static_assert(sizeof(P_VertexBuffer::UV) == 12);
