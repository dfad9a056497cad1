// The scalar geometry driver: its fixed answers, the two bounding tests and its plug-in.

#include "P_CeleronCPUDriver.h"

#include "qe_core/P_Device.h"
#include "qe_core/P_DirectionalLight.h"
#include "qe_core/P_FastSpotLight.h"
#include "qe_core/P_PipelineContainer.h"
#include "qe_core/P_MultiPassPipeline.h"
#include "qe_core/P_SinglePassPipeline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {
using Vec3 = M_Vector3Template<float>;
using Matrix = M_Matrix4x3Template<float>;

// The container is declared after the driver it came from, so it is destroyed first. Its
// multi-pass pipeline answers with that same driver, which therefore has to be alive for as long
// as the container is.
TEST(CeleronDriver, AnswersTheScalarReferenceValues)
{
    auto driver = std::make_unique<P_CeleronCPUDriver>();
    EXPECT_STREQ(driver->getName(), "Intel Celeron");
    EXPECT_EQ(driver->getID(), R_CPUDriver::IntelCeleron);
    EXPECT_EQ(driver->getSIMDSize(), 1);
    EXPECT_EQ(driver->getStructureGranularity(), 1);
    EXPECT_EQ(driver->getMemoryAlignment(), 32);
    EXPECT_EQ(driver->getSinglePassVertexLimit(), 2147483647);
    EXPECT_GT(driver->getL1DataCacheSize(), 0u);

    std::unique_ptr<P_PipelineContainer> container(driver->createPipelineContainer());
    // ASSERT rather than EXPECT, because the multi-pass pipeline is dereferenced just below.
    ASSERT_NE(container->getSinglePassPipeline(), nullptr);
    ASSERT_NE(container->getMultiPassPipeline(), nullptr);
    EXPECT_EQ(container->getMultiPassPipeline()->getDriver(), driver.get());
}
}

namespace {
// Planes x <= 1 (plane 0), x >= -1 (plane 1), z <= 5 (plane 2).
const Vec3 normals[3] = {{1, 0, 0}, {-1, 0, 0}, {0, 0, 1}};
// A point is beyond a plane when dot(normal, p) + d is positive: x = 2 gives 2 - 1 = 1 for plane
// 0, and x = 1 gives 0, which still counts as inside.
const float d[3] = {-1, -1, -5};

// Bit j of the outcode is expected when at least one corner lies beyond plane j, and inside turns
// false when one plane has all the corners beyond it. The rejecting plane keeps its bit: z from 6
// to 7 is 1 to 2 beyond plane 2, so 0x4 joins the 0x1 of the straddled plane 0.
struct BoxCase {
    const char* what;
    Vec3 min, max;
    bool inside;
    unsigned outcode;
};

TEST(CeleronDriver, BoundingBoxNamesThePlanesItsCornersLieBeyond)
{
    P_CeleronCPUDriver driver;
    const BoxCase cases[] = {
        {"inside", {-0.5f, 0, 0}, {0.5f, 1, 1}, true, 0},
        {"touching plane 0 with every corner", {1, 0, 0}, {1, 1, 1}, true, 0},
        {"straddling plane 0", {0, 0, 0}, {2, 1, 1}, true, 0x1},
        {"beyond plane 2, straddling plane 0", {0, 0, 6}, {2, 1, 7}, false, 0x5},
    };
    for (const BoxCase& c : cases) {
        // A junk start value shows that the call overwrites the outcode instead of adding bits to
        // it.
        unsigned outcode = 0xDEAD;
        EXPECT_EQ(driver.boundingBoxCheck(outcode, c.min, c.max, Matrix::identity(), normals, d, 3), c.inside) << c.what;
        EXPECT_EQ(outcode, c.outcode) << c.what;
    }
    // The matrix places the box: moved by 10 along x it lies beyond plane 0.
    Matrix moved = Matrix::identity();
    moved.translation = Vec3(10, 0, 0);
    unsigned outcode = 0;
    EXPECT_FALSE(driver.boundingBoxCheck(outcode, {-0.5f, 0, 0}, {0.5f, 1, 1}, moved, normals, d, 3));
    // With no planes nothing can reject the same box, and the outcode has to be reset from what
    // the rejecting call left.
    EXPECT_TRUE(driver.boundingBoxCheck(outcode, {-0.5f, 0, 0}, {0.5f, 1, 1}, moved, normals, d, 0));
    EXPECT_EQ(outcode, 0u);
}

// Unlike the box, the rejecting plane leaves no bit, and the planes after it go untested. A bit
// means the plane cuts or touches the sphere: radius 2 at the origin is at -1 from planes 0 and 1,
// giving 0x3, but at -5 from plane 2. A centre at a distance equal to the radius is still
// accepted.
struct SphereCase {
    const char* what;
    Vec3 centre;
    float radius;
    bool inside;
    unsigned outcode;
};

TEST(CeleronDriver, BoundingSphereStopsAtThePlaneThatRejectsIt)
{
    P_CeleronCPUDriver driver;
    const SphereCase cases[] = {
        {"inside", {0, 0, 0}, 0.5f, true, 0},
        {"centre exactly radius beyond plane 0", {1.5f, 0, 0}, 0.5f, true, 0x1},
        {"crossing planes 0 and 1", {0, 0, 0}, 2.0f, true, 0x3},
        {"beyond plane 2 after crossing 0 and 1", {0, 0, 9}, 2.0f, false, 0x3},
        {"beyond plane 0, nothing after it", {5, 0, 9}, 1.0f, false, 0x0},
    };
    for (const SphereCase& c : cases) {
        unsigned outcode = 0xDEAD;
        EXPECT_EQ(driver.boundingSphereCheck(outcode, c.centre, c.radius, normals, d, 3), c.inside) << c.what;
        EXPECT_EQ(outcode, c.outcode) << c.what;
    }
}

Vec3 vec(const float* v)
{
    return {v[0], v[1], v[2]};
}

TEST(CeleronDriver, DirectionalLightPointsTowardsTheLightInTheSpaceAsked)
{
    P_CeleronCPUDriver driver;
    P_DirectionalLight sun(200, 100, 50, 0.75f);
    // Length 2 on purpose: the prepared direction must come out negated and normalised, as (0, 1,
    // 0).
    sun.setDirection({0, -2, 0});  // shining down
    P_CPUDriver::DirectionalLightData data{};
    // The data is filled in two steps: colour and brightness once per frame, then the direction
    // for each object. The colour stays unscaled by the brightness.
    driver.prepareFrameDirectionalLight(&data, &sun);
    EXPECT_EQ(vec(data.color), Vec3(200, 100, 50));
    EXPECT_EQ(data.brightness, 0.75f);

    P_VirtualObject object;
    M_Matrix3Template<float> quarterTurn;
    quarterTurn.setAxisRotation(Vec3(0, 0, 1), 1.5707964f);
    object.setOrientation(quarterTurn);
    object.setScale(3.0f);
    // A last argument of 0 asks for world space, so the object's turn and scale must not show in
    // the result.
    EXPECT_EQ(driver.prepareObjectDirectionalLight(&data, &sun, &object, 0), 1);
    EXPECT_EQ(vec(data.direction), Vec3(0, 1, 0));
    // In the object's space: the world's up turned back by the object's quarter turn, still a
    // unit vector whatever the object's scale.
    EXPECT_EQ(driver.prepareObjectDirectionalLight(&data, &sun, &object, 1), 1);
    const Matrix& toObject = object.getWorldToObjectMatrix();
    // Row 1 is where the world's +y axis lands in the object's space. The scale of 3 changes its
    // length, hence the normalisation before comparing.
    Vec3 expected = toObject.row[1];
    expected = expected * (1.0f / std::sqrt(Vec3::dot(expected, expected)));
    // Guards the expectation itself: a quarter turn about z must carry y onto the x axis,
    // whichever the sign, or the comparison below would prove nothing about the rotation.
    EXPECT_NEAR(std::fabs(expected.x), 1.0f, 1e-5f);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(data.direction[k], (&expected.x)[k], 1e-5f);

    // A zero direction has no length to divide by; the result must be a zero vector, not NaNs, and
    // the light still counts as reaching the object.
    sun.setDirection({0, 0, 0});
    EXPECT_EQ(driver.prepareObjectDirectionalLight(&data, &sun, &object, 1), 1);
    EXPECT_EQ(vec(data.direction), Vec3(0, 0, 0));
}

TEST(CeleronDriver, FastSpotLightReachesOnlyObjectsWithinItsRangesAtTheirOrigin)
{
    P_CeleronCPUDriver driver;
    driver.setCameraInObjectSpace(Matrix(1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, -10));
    P_FastSpotLight lamp(255, 255, 255, 1.0f);
    lamp.setPosition(0, 4, 0);
    lamp.setDirection({0, -1, 0});
    lamp.setNoLightRange(1);
    lamp.setHotspotRange(1);
    lamp.setFalloffRange(10);
    lamp.setFalloffAngle(1.5707964f);
    lamp.setHotspotAngle(1.0471976f);
    P_CPUDriver::FastSpotLightData data{};
    driver.prepareFrameFastSpotLight(&data, &lamp);
    EXPECT_EQ(data.brightness, 1.0f);

    struct Case {
        const char* what;
        Vec3 objectAt;
        int reaches;
    };
    // The distance is taken from the lamp at y = 4 to the object's origin: 11 exceeds the falloff
    // range of 10, and 0.5 is under the no-light range of 1. The last case is in range at about
    // 9.06 but some 84 degrees off the axis, while the falloff angle of 90 degrees spans 45 to
    // each side.
    const Case cases[] = {
        {"4 below the light", {0, 0, 0}, 1},
        {"beyond the falloff range", {0, -7, 0}, 0},
        {"within the no-light range", {0, 3.5f, 0}, 0},
        {"beside the cone", {9, 3, 0}, 0},
    };
    for (const Case& c : cases) {
        P_VirtualObject object;
        object.setPosition(c.objectAt);
        EXPECT_EQ(driver.prepareObjectFastSpotLight(&data, &lamp, &object, 1), c.reaches) << c.what;
    }
    P_VirtualObject object;
    // The last loop case was a rejection, so the data is prepared again for an object at the
    // origin before its fields are read.
    driver.prepareObjectFastSpotLight(&data, &lamp, &object, 1);
    EXPECT_EQ(vec(data.lightVector), Vec3(0, 4, 0));
    // Falloff is linear in the squared distance between the hotspot and falloff ranges: 1 - 15 /
    // 99, about 0.848.
    EXPECT_NEAR(data.diffuseIntensity, 1.0f - (16.0f - 1.0f) / (100.0f - 1.0f), 1e-5f);
}

TEST(CeleronDriver, LoadsAsThePlugInOfTheScalarMathDriver)
{
    P_Device device(std::string(QZ_DIST_DIR) + "/qedriver");
    P_CPUDriver* found = nullptr;
    for (P_CPUDriver* d = device.getFirstCPUDriver(); d; d = device.getNextCPUDriver(d))
        if (d->getID() == R_CPUDriver::IntelCeleron)
            found = d;
    // Stops here when the plug-in was not found, since the lines below dereference the pointer.
    ASSERT_NE(found, nullptr);
    EXPECT_STREQ(found->getName(), "Intel Celeron");
    std::unique_ptr<P_PipelineContainer> container(found->createPipelineContainer());
    EXPECT_NE(container->getMultiPassPipeline(), nullptr);
}
}
