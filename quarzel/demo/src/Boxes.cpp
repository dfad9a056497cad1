/*
 * Makes a grid of cubes that trails a target and colours their vertices by where the camera is.
 * The container creates and owns the boxes and moves as a whole. The lighter runs over a range of
 * pipeline vertices, and needs its object and camera set beforehand.
 */
#include "quarzel_demo/Boxes.h"

#include "qe_core/P_BasePipeline.h"
#include "qe_core/P_Camera.h"
#include "qe_core/P_PolygonBuffer.h"
#include "qe_core/P_SourceData.h"
#include "qe_core/P_VertexBuffer.h"
#include "yr_core/M_LUTInverseSqrt.h"
#include "yr_core/M_Matrix.h"
#include "yr_core/R_Allocation.h"

#include <algorithm>
#include <cmath>

namespace {

using Vec3 = M_Vector3Template<float>;

// Bit 0 of the index selects positive x, bit 1 negative y and bit 2 positive z, so corner 5 is
// (0.5, 0.5, 0.5).
constexpr float kCorners[8][3] = {{-0.5f, 0.5f, -0.5f}, {0.5f, 0.5f, -0.5f}, {-0.5f, -0.5f, -0.5f},
                                  {0.5f, -0.5f, -0.5f}, {-0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f},
                                  {-0.5f, -0.5f, 0.5f}, {0.5f, -0.5f, 0.5f}};
// The corner order makes the cross product of successive edges point out of the cube; reversing a
// row would turn that face inwards.
constexpr int kFaces[6][4] = {{0, 1, 3, 2}, {6, 7, 5, 4}, {2, 6, 4, 0}, {1, 5, 7, 3}, {0, 4, 5, 1}, {3, 7, 6, 2}};
// Cubes fade out over this distance from the camera.
constexpr float kFadeDistance = 5.0f;

}  // namespace

// Six faces of four corners make 24 polygon corners on 8 shared vertices. Normals and bounds are
// computed last because they depend on the finished geometry.
Box::Box(P_Material* material) : P_Mesh(6, 8, 24)
{
    P_VertexBuffer& vertices = getSourceData()->getVertexBuffer();
    for (const auto& corner : kCorners) {
        const int i = allocateVertex(1);
        vertices.getVertexStructure(i).position = Vec3(corner[0], corner[1], corner[2]);
        vertices.setMaterial(i, material);
    }
    for (const auto& face : kFaces) {
        P_PolygonBuffer::Polygon* polygon = allocatePolygon(4, material, 1);
        std::copy(face, face + 4, polygon->vertices);
    }
    getSourceData()->freeLocalMappings();
    getSourceData()->calculateNormals();
    calculateBoundingVolumes();
    setGeometryFlag();
}

Box::~Box() = default;

BoxContainer::BoxContainer(P_Material* material, unsigned countX, unsigned countY, unsigned countZ)
{
    // Half the grid's extent, which centres it on the container only while kCellSize is 1.5. A
    // count of 0 wraps around in the subtraction, but the loops then create nothing.
    const float halfX = 0.75f * static_cast<float>(countX - 1), halfY = 0.75f * static_cast<float>(countY - 1),
                halfZ = 0.75f * static_cast<float>(countZ - 1);
    for (unsigned z = 0; z < countZ; ++z)
        for (unsigned y = 0; y < countY; ++y)
            for (unsigned x = 0; x < countX; ++x) {
                std::unique_ptr<Box> box(newOrThrow<Box>(material));
                box->addTo(this);
                box->setScale(kBoxScale);
                box->setPosition(kCellSize * static_cast<float>(x) - halfX, halfY - kCellSize * static_cast<float>(y),
                                 kCellSize * static_cast<float>(z) - halfZ);
                m_boxes.push_back(std::move(box));
            }
}

BoxContainer::~BoxContainer()
{
    // The boxes go while their parent still exists; only then does the container leave its own
    // parent.
    m_boxes.clear();
    remove();
}

// Treats each axis separately and leaves it alone while the target is within kCellSize, so small
// moves of the target don't shift the grid.
void BoxContainer::follow(const P_BaseObject& target)
{
    Vec3 position = getPosition();
    const Vec3& goal = target.getPosition();
    float* coordinates[3] = {&position.x, &position.y, &position.z};
    const float goals[3] = {goal.x, goal.y, goal.z};
    for (int axis = 0; axis < 3; ++axis) {
        const float d = std::fabs(goals[axis] - *coordinates[axis]);
        if (d > kCellSize)
            *coordinates[axis] = goals[axis] + kCellSize - d;
    }
    setPosition(position);
}

BoxLighter::~BoxLighter() = default;

// Facing maps from -1..1 to 0..1, so a surface side-on to the direction keeps half its light. Fade
// is 1 at the camera and 0 from kFadeDistance on; the clamp stops it going negative. At distance 2
// it is 0.6, and a channel running from 0 to 1 at full facing gives 0.6 * 0.6 = 0.36. Alpha fades
// likewise.
G_FColor BoxLighter::colourAt(const Vec3& position, const Vec3& normal, const Vec3& cameraPosition,
                              const Vec3& direction) const
{
    const float intensity = (Vec3::dot(normal, direction) + 1.0f) / 2.0f;
    const Vec3 d = position - cameraPosition;
    const float distance = std::min(M_fastSqrt(Vec3::dot(d, d)), kFadeDistance);
    const float fade = 1.0f - distance / kFadeDistance;
    const float shade = intensity * fade;
    return G_FColor((colour1.r + (colour2.r - colour1.r) * fade) * shade,
                    (colour1.g + (colour2.g - colour1.g) * fade) * shade,
                    (colour1.b + (colour2.b - colour1.b) * fade) * shade,
                    (colour1.a + (colour2.a - colour1.a) * fade) * shade);
}

void BoxLighter::execute(int first, int end, P_BasePipeline& pipeline)
{
    if (!m_object || !m_camera)
        return;
    // Moving the camera into object space once saves transforming each vertex. The fade distance
    // is therefore measured in the object's units.
    const Vec3 cameraPosition =
        transformPoint(m_camera->getObjectToWorldMatrix().translation, m_object->getWorldToObjectMatrix());
    const float length = M_fastSqrt(Vec3::dot(cameraPosition, cameraPosition));
    // One direction, from the object's origin to the camera, serves the whole range. With the
    // camera at the origin it is zero and the facing term becomes 0.5.
    const Vec3 direction = length > 0.0f ? cameraPosition * (1.0f / length) : Vec3(0.0f, 0.0f, 0.0f);
    Vec3 position, normal;
    for (int i = first; i < end; ++i) {
        pipeline.getVertexPosition(position, i);
        pipeline.getVertexNormal(normal, i);
        const G_FColor colour = colourAt(position, normal, cameraPosition, direction);
        pipeline.setVertexDiffuseAndAlpha(i, colour);
    }
}

// Created on first use and shared by its callers, along with its object, camera and colours.
BoxLighter& boxLighter()
{
    static BoxLighter lighter;
    return lighter;
}
