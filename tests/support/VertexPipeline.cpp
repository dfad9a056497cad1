/*
 * Sizes all arrays to the number of positions: missing normals are filled up, surplus ones
 * dropped.
 */
#include "VertexPipeline.h"

VertexPipeline::VertexPipeline(std::vector<Vec3> positions_, std::vector<Vec3> normals_)
    : P_BasePipeline(nullptr), positions(std::move(positions_)), normals(std::move(normals_)),
      diffuse(positions.size()), fogs(positions.size(), -1.0f),
      uvs(positions.size() * P_VertexBuffer::MAX_UV_SETS)
{
    normals.resize(positions.size());
}
