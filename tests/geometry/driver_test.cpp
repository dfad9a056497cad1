// The scalar geometry driver: its fixed answers, the two bounding tests and its plug-in.

#include "P_CeleronCPUDriver.h"

#include "qe_core/P_Device.h"
#include "qe_core/P_PipelineContainer.h"
#include "qe_core/P_MultiPassPipeline.h"
#include "qe_core/P_SinglePassPipeline.h"

#include <gtest/gtest.h>

#include <memory>

namespace {
using Vec3 = M_Vector3Template<float>;
using Matrix = M_Matrix4x3Template<float>;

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
    ASSERT_NE(container->getSinglePassPipeline(), nullptr);
    ASSERT_NE(container->getMultiPassPipeline(), nullptr);
    EXPECT_EQ(container->getMultiPassPipeline()->getDriver(), driver.get());
}
}

namespace {
// Planes x <= 1 (plane 0), x >= -1 (plane 1), z <= 5 (plane 2).
const Vec3 normals[3] = {{1, 0, 0}, {-1, 0, 0}, {0, 0, 1}};
const float d[3] = {-1, -1, -5};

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
        unsigned outcode = 0xDEAD;
        EXPECT_EQ(driver.boundingBoxCheck(outcode, c.min, c.max, Matrix::identity(), normals, d, 3), c.inside) << c.what;
        EXPECT_EQ(outcode, c.outcode) << c.what;
    }
    // The matrix places the box: moved by 10 along x it lies beyond plane 0.
    Matrix moved = Matrix::identity();
    moved.translation = Vec3(10, 0, 0);
    unsigned outcode = 0;
    EXPECT_FALSE(driver.boundingBoxCheck(outcode, {-0.5f, 0, 0}, {0.5f, 1, 1}, moved, normals, d, 3));
    EXPECT_TRUE(driver.boundingBoxCheck(outcode, {-0.5f, 0, 0}, {0.5f, 1, 1}, moved, normals, d, 0));
    EXPECT_EQ(outcode, 0u);
}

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

TEST(CeleronDriver, LoadsAsThePlugInOfTheScalarMathDriver)
{
    P_Device device(std::string(QZ_DIST_DIR) + "/qedriver");
    P_CPUDriver* found = nullptr;
    for (P_CPUDriver* d = device.getFirstCPUDriver(); d; d = device.getNextCPUDriver(d))
        if (d->getID() == R_CPUDriver::IntelCeleron)
            found = d;
    ASSERT_NE(found, nullptr);
    EXPECT_STREQ(found->getName(), "Intel Celeron");
    std::unique_ptr<P_PipelineContainer> container(found->createPipelineContainer());
    EXPECT_NE(container->getMultiPassPipeline(), nullptr);
}
}
