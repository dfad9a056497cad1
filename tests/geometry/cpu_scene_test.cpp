// The CPU test's scene through each geometry plug-in, bound as the program binds it: the SSE
// and 3DNow! pairs draw the scene the scalar pair draws.
#include "CpuTestScene.h"

#include <qe_core/P_CPUDriver.h>
#include <yr_core/R_Exception.h>

#include <gtest/gtest.h>

namespace {
void runOnEveryPlugIn()
{
    CpuTestScene scene;
    ASSERT_NE(scene.bind(R_CPUDriver::IntelCeleron), nullptr);
    const CpuTestScene::Totals scalar = scene.run();
    EXPECT_GT(scalar.objectsInView, CpuTestScene::FRAMES);
    EXPECT_GT(scalar.polygonsRendered, 0);

    struct Case {
        R_CPUDriver::CPUID id;
        const char* name;
    };
    const Case cases[] = {{R_CPUDriver::IntelPentiumIII, "Intel Pentium(t)III"}, {R_CPUDriver::AMDK63D, "AMD K6-3D"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        P_CPUDriver* geometry = scene.bind(c.id);
        ASSERT_NE(geometry, nullptr);
        EXPECT_EQ(geometry->getID(), c.id);
        EXPECT_STREQ(geometry->getName(), c.name);
        const CpuTestScene::Totals totals = scene.run();
        // The box test decides alike; drawn polygons differ by particles (their own random
        // numbers), polygons at zero distance from the cull plane and clipped fans.
        EXPECT_EQ(totals.objectsInView, scalar.objectsInView);
        const double drawn = double(scalar.polygonsRendered);
        EXPECT_NEAR(double(totals.polygonsRendered), drawn, 0.01 * drawn);
    }
}
}

TEST(CpuTestScene, RunsOnEveryGeometryPlugInBoundToItsMathPlugIn)
{
    try {
        runOnEveryPlugIn();
    } catch (R_Exception* e) {
        FAIL() << e->getErrorMessage();
    }
}
