/*
 * Builds the inside of a unit box centred on the origin, with five faces and the side at z = -0.5
 * left open, and gives it two sets of texture coordinates. The first set spans each face once, the
 * second repeats along the depth of the box. setMaterial can be called again later to change the
 * material of the finished box.
 */
#include "quarzel_tests/FilterBox.h"

namespace {

constexpr int kFaces = 5;

// Corner positions of each face, in polygon order: far end, left, right, ceiling, floor.
const float kCorners[kFaces][4][3] = {
    {{-0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, {0.5f, -0.5f, 0.5f}, {-0.5f, -0.5f, 0.5f}},
    {{-0.5f, 0.5f, -0.5f}, {-0.5f, 0.5f, 0.5f}, {-0.5f, -0.5f, 0.5f}, {-0.5f, -0.5f, -0.5f}},
    {{0.5f, 0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}},
    {{-0.5f, 0.5f, -0.5f}, {0.5f, 0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, {-0.5f, 0.5f, 0.5f}},
    {{0.5f, -0.5f, -0.5f}, {-0.5f, -0.5f, -0.5f}, {-0.5f, -0.5f, 0.5f}, {0.5f, -0.5f, 0.5f}},
};

// Texture coordinates per corner: (u, v), where a coordinate marked `along` is multiplied by
// the layer's repeat count.
struct Corner {
    float u, v;
    bool uAlong, vAlong;
};
// On the side walls and the floor the repeated coordinate is 0 at the far end and grows towards
// the opening; on the ceiling it is 0 at the opening. The far end has no repeated coordinate.
const Corner kCoordinates[kFaces][4] = {
    {{0, 0, false, false}, {1, 0, false, false}, {1, 1, false, false}, {0, 1, false, false}},
    {{1, 0, true, false}, {0, 0, false, false}, {0, 1, false, false}, {1, 1, true, false}},
    {{1, 1, true, false}, {1, 0, true, false}, {0, 0, false, false}, {0, 1, false, false}},
    {{0, 0, false, false}, {1, 0, false, false}, {1, 1, false, true}, {0, 1, false, true}},
    {{1, 1, false, true}, {0, 1, false, true}, {0, 0, false, false}, {1, 0, false, false}},
};

}  // namespace

FilterBox::FilterBox(P_Material* material) : P_Mesh(kFaces, 4 * kFaces, 4)
{
    P_VertexBuffer& vertices = getSourceData()->getVertexBuffer();
    for (int face = 0; face < kFaces; ++face) {
        // Every face has four vertices of its own, 20 in all, because faces that meet at an edge
        // need different normals and texture coordinates there.
        const int first = allocateVertex(4);
        P_PolygonBuffer::Polygon* polygon = allocatePolygon(4, material, 1);
        for (int k = 0; k < 4; ++k) {
            const float* p = kCorners[face][k];
            vertices.getVertexStructure(first + k).position = M_Vector3Template<float>(p[0], p[1], p[2]);
            polygon->vertices[k] = first + k;
        }
    }
    getSourceData()->calculateNormals();
    getSourceData()->freeLocalMappings();
    calculateBoundingVolumes();
    setMaterial(material);
}

FilterBox::~FilterBox() = default;

const char* FilterBox::getObjectType() const
{
    return "Filter Box";
}

void FilterBox::setMaterial(P_Material* material)
{
    P_VertexBuffer& vertices = getSourceData()->getVertexBuffer();
    for (P_PolygonBuffer::Polygon* p = getSourceData()->getPolygonBuffer().getFirst(); p; p = p->next)
        p->material = material;
    const float repeats[2] = {1.0f, DETAIL_REPEATS};
    for (int face = 0; face < kFaces; ++face)
        for (int k = 0; k < 4; ++k) {
            // Relies on the constructor allocating four vertices per face in face order, starting
            // from 0.
            const int vertex = 4 * face + k;
            vertices.setMaterial(vertex, material);
            const Corner& c = kCoordinates[face][k];
            // Layer 0 multiplies by 1 and layer 1 by DETAIL_REPEATS. If that were 8, a marked
            // coordinate of 1 would become 8, while 0 stays 0 and fixes the starting edge.
            for (int layer = 0; layer < 2; ++layer)
                vertices.setUV(vertex, layer,
                               P_VertexBuffer::UV(c.uAlong ? c.u * repeats[layer] : c.u, c.vAlong ? c.v * repeats[layer] : c.v));
        }
}
