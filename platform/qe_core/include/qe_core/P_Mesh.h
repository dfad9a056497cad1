#pragma once
// A polygon mesh: a virtual object with source data.

#include "qe_core/P_VirtualObject.h"

#include <cstdint>

class P_Mesh : public P_VirtualObject {
public:
    // Room for the given numbers of polygons, vertices and polygon corners is reserved; the
    // mesh starts empty.
    P_Mesh(int polygons = 0, int vertices = 0, int corners = 0);
    // A deep copy of the geometry, sharing the materials; in no container.
    P_Mesh(const P_Mesh& other);
    ~P_Mesh() override;

    const char* getObjectType() const override;
    P_Mesh* duplicate() const override;

    int allocateVertex(int count) { return getSourceData()->allocateVertex(count); }
    P_PolygonBuffer::Polygon* allocatePolygon(int corners, P_Material* material, int mapLocally)
    {
        return getSourceData()->allocatePolygon(corners, material, mapLocally);
    }
    // The polygon built from face i of the mesh's file.
    static P_PolygonBuffer::Polygon* getLocalPolygon(const P_Mesh* mesh, int i);

    // Bit 0 of the flag word, the drawn flag: a mesh built in code shows once its geometry is
    // complete.
    void setGeometryFlag() { setFlags(getFlags() | FLAG_DRAWN); }

    // A word the scene runtime keeps its showing and hiding state in; the engine never reads it.
    uint32_t getScriptFlags() const { return m_scriptFlags; }
    void setScriptFlags(uint32_t flags) { m_scriptFlags = flags; }

private:
    uint32_t m_scriptFlags = 0;
};
