/*
 * Builds a unit square centred on the origin and gives it, or another object, a material with
 * texture coordinates. The corners are stored row by row from the upper left, and both coordinate
 * setters rely on that order. A lighter that paints vertices plain white is shared through one
 * static instance.
 */
#include "quarzel_tests/QPlate.h"

#include "quarzel/Allocation.h"

#include "qe_core/P_BasePipeline.h"
#include "qe_core/P_Iterators.h"
#include "qe_core/P_Material.h"

namespace {
constexpr float kCorners[4][2] = {{-0.5f, 0.5f}, {0.5f, 0.5f}, {-0.5f, -0.5f}, {0.5f, -0.5f}};
constexpr float kWholeTexture[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}};
}  // namespace

QPlate::QPlate() : P_Mesh(1, 4, 4)
{
    const int first = allocateVertex(4);
    P_VertexBuffer& vertices = getSourceData()->getVertexBuffer();
    for (int k = 0; k < 4; ++k)
        vertices.getVertexStructure(first + k).position = M_Vector3Template<float>(kCorners[k][0], kCorners[k][1], 0.0f);
    P_PolygonBuffer::Polygon* polygon = allocatePolygon(4, nullptr, 1);
    // The vertices lie in rows, but a polygon needs its outline: going 0, 1, 3, 2 keeps the edges
    // from crossing.
    const int order[4] = {0, 1, 3, 2};
    for (int k = 0; k < 4; ++k)
        polygon->vertices[k] = first + order[k];
    getSourceData()->calculateNormals();
    getSourceData()->freeLocalMappings();
    calculateBoundingVolumes();
}

const char* QPlate::getObjectType() const
{
    return "QPlate";
}

void QPlate::setCornerCoordinates(const float (&uv)[4][2])
{
    // Corner k is vertex k, as the constructor allocated them. A later applyPlateMaterial with a
    // textured material overwrites these coordinates.
    P_VertexBuffer& vertices = getSourceData()->getVertexBuffer();
    for (int k = 0; k < 4; ++k)
        vertices.setUV(k, 0, P_VertexBuffer::UV(uv[k][0], uv[k][1]));
}

QPlate* newQPlate()
{
    return newOrThrow<QPlate>();
}

void applyPlateMaterial(P_VirtualObject& object, P_Material* material)
{
    for (P_PolygonIterator polygon = object.getFirstPolygon(); polygon.isValid(); ++polygon)
        P_PolygonBuffer::setMaterial(polygon.get(), material);
    P_VertexBuffer& vertices = object.getSourceData()->getVertexBuffer();
    int corner = 0;
    for (P_VertexIterator vertex = object.getFirstVertex(); vertex.isValid(); ++vertex, ++corner) {
        vertices.setMaterial(vertex.getIndex(), material);
        // A null or untextured material leaves the coordinates alone, and vertices past the fourth
        // get the material only.
        if (material && material->getTextureLayerCount() > 0 && corner < 4)
            vertices.setUV(vertex.getIndex(), 0, P_VertexBuffer::UV(kWholeTexture[corner][0], kWholeTexture[corner][1]));
    }
}

void DarkBlueLighter::execute(int first, int end, P_BasePipeline& pipeline)
{
    // The range is half-open: the vertex at end is not touched.
    for (int i = first; i < end; ++i)
        pipeline.setVertexDiffuse(i, M_Vector3Template<float>(255.0f, 255.0f, 255.0f));
}

DarkBlueLighter& darkBlueLighter()
{
    static DarkBlueLighter lighter;
    return lighter;
}
