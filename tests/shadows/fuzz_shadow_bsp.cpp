// Fuzz entry for the shadow trees: the first 12 floats are a light matrix (rows, then the
// translation), every further 9 floats a triangle, at most 64 of them. The triangles become one
// mesh, its MeshBSP feeds a ShadowBSP on that light, and both build their meshes. Any float is
// allowed: not-a-numbers, infinities, degenerate and huge triangles.
#include "MeshBSP.h"
#include "ShadowBSP.h"

#include "qe_core/P_Mesh.h"
#include "yr_core/R_Exception.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {
constexpr size_t kMatrixFloats = 12;
constexpr size_t kTriangleFloats = 9;
constexpr size_t kMaxTriangles = 64;

float floatAt(const uint8_t* data, size_t index)
{
    float value;
    std::memcpy(&value, data + index * sizeof(float), sizeof(float));
    return value;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const size_t floats = size / sizeof(float);
    if (floats < kMatrixFloats)
        return 0;
    float m[kMatrixFloats];
    for (size_t i = 0; i < kMatrixFloats; ++i)
        m[i] = floatAt(data, i);
    const M_Matrix4x3Template<float> light(m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8], m[9], m[10], m[11]);

    P_Mesh mesh;
    size_t triangles = (floats - kMatrixFloats) / kTriangleFloats;
    if (triangles > kMaxTriangles)
        triangles = kMaxTriangles;
    for (size_t t = 0; t < triangles; ++t) {
        const int first = mesh.allocateVertex(3);
        P_PolygonBuffer::Polygon* polygon = mesh.allocatePolygon(3, nullptr, 1);
        for (int k = 0; k < 3; ++k) {
            const size_t at = kMatrixFloats + t * kTriangleFloats + size_t(k) * 3;
            mesh.getSourceData()->getVertexBuffer().getVertexStructure(first + k).position = {
                floatAt(data, at), floatAt(data, at + 1), floatAt(data, at + 2)};
            polygon->vertices[k] = first + k;
        }
    }
    try {
        MeshBSP casters(mesh);
        ShadowBSP shadows(light);
        casters.feed(shadows);
        shadows.buildLitMesh(nullptr, {1, 2, 3});
        casters.createMesh();
        // A second frame on the same pools.
        shadows.reset(light);
        casters.feed(shadows);
    } catch (R_Exception*) {
    }
    return 0;
}
