// The mapping objects' texture coordinates: the environment map from the view-space normal, the
// phong map from the normal in the frame that looks from the object at its first light.
#include "VertexPipeline.h"

#include "qe_core/P_Camera.h"
#include "qe_core/P_MappingObject.h"
#include "qe_core/P_Material.h"
#include "qe_core/P_Mesh.h"
#include "qe_core/P_PointLight.h"
#include "qe_core/P_Scene.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Vec3 = M_Vector3Template<float>;

// The coordinates of a vertex's set in the pipeline's records.
void expectUV(const VertexPipeline& pipeline, int vertex, int set, float u, float v)
{
    const P_VertexBuffer::UV& uv = pipeline.uvs[static_cast<size_t>(vertex * P_VertexBuffer::MAX_UV_SETS + set)];
    EXPECT_NEAR(uv.u, u, 1e-6f);
    EXPECT_NEAR(uv.v, v, 1e-6f);
}

// Runs a mapping object for coordinate set 1 over the pipeline's normals (object space).
void map(P_ActionObject* object, P_Mesh& mesh, P_Camera& camera, VertexPipeline& pipeline)
{
    auto* mapping = dynamic_cast<P_MappingObject*>(object);
    ASSERT_NE(mapping, nullptr);
    mapping->m_object = &mesh;
    mapping->m_camera = &camera;
    mapping->m_coordinateSet = 1;
    mapping->execute(0, pipeline.getCurrentIndex(), pipeline);
}

} // namespace

TEST(MappingObjects, EnvironmentMapsTheViewSpaceNormal)
{
    P_Mesh mesh;
    M_Matrix3Template<float> quarter;
    quarter.setAxisRotation({0, 1, 0}, 1.5707964f);  // object z along world x
    mesh.setOrientation(quarter);
    P_Camera camera;
    camera.setOrientation(M_Matrix3Template<float>({0, 0, -1}, {0, 1, 0}, {1, 0, 0}));  // looking along x

    VertexPipeline p(std::vector<Vec3>(3), {{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}});
    map(P_Material::getEnvironmentMapping(), mesh, camera, p);
    expectUV(p, 0, 1, 0.5f, 0.5f);  // world x: straight at the eye's view axis
    expectUV(p, 1, 1, 0.5f, 0.0f);  // up
    expectUV(p, 2, 1, 0.0f, 0.5f);  // object -x is world z, the camera's left
    expectUV(p, 0, 0, 0.0f, 0.0f);  // set 0 untouched
}

TEST(MappingObjects, PhongMapsTheNormalTowardsTheFirstLight)
{
    P_Scene scene;
    P_Mesh mesh;
    P_Camera camera;
    P_PointLight light;
    light.setPosition(0, 10, 0);  // straight above the object: the frame's up comes from z
    for (P_BaseObject* object : std::initializer_list<P_BaseObject*>{&mesh, &camera, &light})
        object->addTo(&scene);
    VertexPipeline p(std::vector<Vec3>(3), {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}});
    map(P_Material::getPhongMapping(), mesh, camera, p);
    expectUV(p, 0, 1, 0.5f, 0.5f);  // facing the light
    expectUV(p, 1, 1, 1.0f, 0.5f);  // right is -x looking up with z as up
    expectUV(p, 2, 1, 0.5f, 0.0f);
    for (P_BaseObject* object : std::initializer_list<P_BaseObject*>{&mesh, &camera, &light})
        object->remove();
}
