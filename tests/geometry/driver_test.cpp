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
