#include "qe_core/P_Mesh.h"

P_Mesh::P_Mesh(int polygons, int vertices, int corners)
{
    createSourceData();
    // Only a hint: the buffers grow as needed.
    (void)polygons;
    (void)corners;
    getSourceData()->getVertexBuffer().m_pVertex.reserve(static_cast<size_t>(vertices > 0 ? vertices : 0));
}

P_Mesh::P_Mesh(const P_Mesh& other) = default;

P_Mesh::~P_Mesh() = default;

const char* P_Mesh::getObjectType() const
{
    return "P_Mesh";
}

P_Mesh* P_Mesh::duplicate() const
{
    return new P_Mesh(*this);
}

P_PolygonBuffer::Polygon* P_Mesh::getLocalPolygon(const P_Mesh* mesh, int i)
{
    return mesh->getSourceData()->getLocalPolygon(i);
}
