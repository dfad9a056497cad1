#include "qe_core/P_Mesh.h"

// Each polygon keeps its own corner array, so the corner total needs no room of its own.
P_Mesh::P_Mesh(int polygons, int vertices, int /*corners*/)
{
    createSourceData();
    getSourceData()->reserve(vertices, polygons);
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
