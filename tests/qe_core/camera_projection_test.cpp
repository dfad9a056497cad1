#include "qe_core/P_Camera.h"
#include "qe_core/P_Scene.h"
#include "yr_core/R_Exception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using Vector = M_Vector3Template<float>;
using Plane = M_Plane3Template<float>;

float sideOf(const Plane& plane, const Vector& p)
{
    return Vector::dot(plane.normal, p - plane.point);
}

// A camera turned and moved away from the origin, so that mistakes in either show.
void placeCamera(P_Camera& camera)
{
    M_Matrix3Template<float> turn;
    turn.setAxisRotation(Vector(0.3f, 1.0f, 0.2f), 0.7f);
    camera.setOrientation(turn);
    camera.setPosition(5, -3, -40);
    camera.setFOV(1.2f);
    camera.setFrontPlane(2.0f);
    camera.setBackPlane(500.0f);
}

// A world point at view-space (x, y, z).
Vector worldAt(P_Camera& camera, float x, float y, float z)
{
    return transformPoint(Vector(x, y, z), camera.getObjectToWorldMatrix());
}

}  // namespace

TEST(CameraProjection, ViewportCoordinateAndViewPlaneRayRoundTrip)
{
    struct Case {
        float vx, vy, vw, vh, stretchX, stretchY;
    };
    for (const Case& c : {Case{0, 0, 640, 480, 1, 1}, Case{0, 0, 320, 240, 1, 1}, Case{100, 50, 400, 300, 0.5f, 1.5f}}) {
        P_Camera camera;
        placeCamera(camera);
        camera.setViewport(c.vx, c.vy, c.vw, c.vh);
        camera.setStretch(c.stretchX, c.stretchY);
        for (const Vector& view : {Vector(0, 0, 10), Vector(3, -2, 25), Vector(-20, 14, 80)}) {
            const Vector world = worldAt(camera, view.x, view.y, view.z);
            const Vector screen = camera.getViewportCoordinate(world);
            EXPECT_NEAR(screen.z, view.z, 1e-3f);
            const Vector ray = camera.getViewPlaneRay(screen.x, screen.y);
            const Vector back = camera.getPosition() + ray * screen.z;
            EXPECT_NEAR(back.x, world.x, 1e-3f);
            EXPECT_NEAR(back.y, world.y, 1e-3f);
            EXPECT_NEAR(back.z, world.z, 1e-3f);
        }
        // The viewing axis meets the viewport's centre; up is towards smaller y.
        const Vector centre = camera.getViewportCoordinate(worldAt(camera, 0, 0, 10));
        EXPECT_NEAR(centre.x, c.vx + c.vw / 2, 1e-3f);
        EXPECT_NEAR(centre.y, c.vy + c.vh / 2, 1e-3f);
        EXPECT_LT(camera.getViewportCoordinate(worldAt(camera, 0, 1, 10)).y, centre.y);
        EXPECT_GT(camera.getViewportCoordinate(worldAt(camera, 1, 0, 10)).x, centre.x);
    }
}

TEST(CameraProjection, FieldOfViewSpansTheViewportWidthAndBehindIsNegative)
{
    P_Camera camera;
    camera.setFOV(static_cast<float>(M_PI / 2));  // 90 degrees: x = z reaches the right edge
    const Vector edge = camera.getViewportCoordinate(Vector(10, 0, 10));
    EXPECT_NEAR(edge.x, 640.0f, 1e-3f);
    EXPECT_NEAR(edge.y, 240.0f, 1e-3f);
    EXPECT_LT(camera.getViewportCoordinate(Vector(0, 0, -5)).z, 0.0f);
}

// The viewport stays in 640 x 480 units; a display mode only scales it to pixels.
TEST(CameraProjection, ModeScalesTheViewportToPixels)
{
    P_Camera camera;
    placeCamera(camera);
    camera.setViewport(64, 48, 320, 240);
    camera.setStretch(0.8f, 1.0f);
    const Vector view(4, -3, 30);
    const Vector screen = camera.getViewportCoordinate(worldAt(camera, view.x, view.y, view.z));
    struct Mode {
        unsigned width, height;
    };
    for (const Mode m : {Mode{640, 480}, Mode{1024, 768}, Mode{800, 600}}) {
        const float sx = m.width / 640.0f, sy = m.height / 480.0f;
        const P_Camera::Projection p = camera.getProjection(m.width, m.height);
        EXPECT_FLOAT_EQ(p.screen.x, 64 * sx);
        EXPECT_FLOAT_EQ(p.screen.width, 320 * sx);
        EXPECT_FLOAT_EQ(p.screen.y, 48 * sy);
        EXPECT_FLOAT_EQ(p.screen.height, 240 * sy);
        // Pixel = centre + focal * x / z, the same point as in 640 x 480 space, scaled.
        EXPECT_NEAR(p.centreX + p.focalX * view.x / view.z, screen.x * sx, 1e-3f);
        EXPECT_NEAR(p.centreY - p.focalY * view.y / view.z, screen.y * sy, 1e-3f);
        // Depth runs from 0 at the front plane to 1 at the back plane.
        EXPECT_NEAR(p.zg - p.zh / camera.getFrontPlane(), 0.0f, 1e-6f);
        EXPECT_NEAR(p.zg - p.zh / camera.getBackPlane(), 1.0f, 1e-6f);
    }
}

TEST(CameraClipping, InsideIsTheNegativeSideOfEveryPlane)
{
    P_Camera camera;
    placeCamera(camera);
    camera.setViewport(0, 0, 640, 480);
    P_Camera::Planes planes;
    ASSERT_EQ(camera.getSystemClippingPlanes(planes), 6);

    const float f = camera.getFocalLength();
    const float xEdge = 320 / f, yEdge = 240 / f;  // x / z and y / z at the viewport's edges
    for (const Vector& view : {Vector(0, 0, 10), Vector(0.9f * xEdge * 100, 0, 100), Vector(0, -0.9f * yEdge * 3, 3)})
        for (int i = 0; i < 6; ++i)
            EXPECT_LT(sideOf(planes[i], worldAt(camera, view.x, view.y, view.z)), 0.0f) << "plane " << i;

    // Plane 0 near, 1 far, 2 left, 3 right, 4 top, 5 bottom: each rejects what lies beyond it.
    const Vector outside[6] = {
        {0, 0, 1}, {0, 0, 600}, {-1.1f * xEdge * 50, 0, 50}, {1.1f * xEdge * 50, 0, 50},
        {0, 1.1f * yEdge * 50, 50}, {0, -1.1f * yEdge * 50, 50},
    };
    for (int i = 0; i < 6; ++i) {
        EXPECT_GT(sideOf(planes[i], worldAt(camera, outside[i].x, outside[i].y, outside[i].z)), 0.0f) << "plane " << i;
        EXPECT_NEAR(Vector::dot(planes[i].normal, planes[i].normal), 1.0f, 1e-5f);
    }

    // Planes built from view-plane rays as the portal code does agree with the system ones.
    const Vector a = camera.getViewPlaneRay(0, 0), b = camera.getViewPlaneRay(640, 0);
    Plane top(Vector(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x), camera.getPosition());
    EXPECT_NEAR(Vector::dot(top.normal, planes[4].normal), 1.0f, 1e-4f);
}

TEST(CameraClipping, UserPlanesFollowTheSystemPlanes)
{
    P_Camera camera;
    std::vector<Plane> portal(6, Plane(Vector(1, 0, 0), Vector(7, 0, 0)));
    camera.setClippingPlanes(portal.data(), 6);
    P_Camera::Planes planes;
    ASSERT_EQ(camera.getSystemClippingPlanes(planes), 12);
    EXPECT_EQ(planes[11].point, Vector(7, 0, 0));

    // Too many planes are refused and the present ones kept.
    std::vector<Plane> many(27);
    EXPECT_THROW(camera.setClippingPlanes(many.data(), 27), R_Exception*);
    EXPECT_EQ(camera.getClippingPlaneCount(), 6);
    camera.setClippingPlanes(nullptr, 0);
    EXPECT_EQ(camera.getSystemClippingPlanes(planes), 6);
}

// A picture squeezed to a line (stretch 0, the flip effect) still has a usable volume.
TEST(CameraClipping, ZeroStretchKeepsFinitePlanes)
{
    P_Camera camera;
    camera.setStretch(0.0f, 1.0f);
    P_Camera::Planes planes;
    camera.getSystemClippingPlanes(planes);
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(std::isfinite(planes[i].normal.x) && std::isfinite(planes[i].normal.z)) << "plane " << i;
    EXPECT_LT(sideOf(planes[2], Vector(0, 0, 10)), 0.0f);
}

TEST(CameraDuplicate, CopiesSettingsButNotTheContainer)
{
    P_Scene scene;
    P_Camera camera;
    placeCamera(camera);
    camera.addTo(&scene);
    camera.setViewport(10, 20, 300, 200);
    camera.setStretch(0.5f, 2.0f);
    Plane plane(Vector(0, 1, 0), Vector(0, 3, 0));
    camera.setClippingPlanes(&plane, 1);

    P_Camera* copy = camera.duplicate();
    EXPECT_EQ(copy->getOwnerContainer(), nullptr);
    EXPECT_EQ(scene.getObjectCount(), 1u);
    EXPECT_EQ(copy->getFOV(), camera.getFOV());
    EXPECT_EQ(copy->getBackPlane(), 500.0f);
    EXPECT_EQ(copy->getViewport().width, 300.0f);
    EXPECT_EQ(copy->getStretchY(), 2.0f);
    EXPECT_EQ(copy->getClippingPlaneCount(), 1);
    const Vector p(1, 2, 3);
    const Vector a = camera.getViewportCoordinate(p), b = copy->getViewportCoordinate(p);
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    delete copy;
}
