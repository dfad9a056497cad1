// The engine device: loading the rendering and geometry plug-ins, walking their drivers,
// pairing a geometry driver with the active math driver, refusals and unloading.

#include "RecordingDriver.h"
#include "TestLog.h"

#include "qe_core/P_Device.h"
#include "qe_core/P_StaticBuffers.h"

#include "yr_core/R_CPUDriverLoader.h"
#include "yr_core/R_PluginAbi.h"
#include "yr_core/R_System.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

namespace {
// The build has to define both folder macros. Tests that need working drivers load from this
// folder. Tests that need a device with an empty driver list use the refusing folder below, whose
// plug-in leaves nothing registered.
const std::string kPluginFolder = QZ_TEST_PLUGIN_DIR;
const std::string kRefusingFolder = QZ_REFUSING_PLUGIN_DIR;

// RTLD_NOLOAD makes dlopen answer only for a module that is already resident, so asking does not
// load it. A successful answer still adds a reference. Without the dlclose the probe itself would
// keep the module mapped, and the later checks that it is gone would fail.
bool isLoaded(const std::string& file)
{
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}

// Flattens the device's driver list into "name id" strings in walking order, so one comparison
// checks the names, the ids, the order and that nothing else is registered.
std::vector<std::string> driverNames(const P_Device& device)
{
    std::vector<std::string> names;
    for (P_Driver* d = device.getFirstDriver(); d; d = device.getNextDriver(d))
        names.push_back(std::string(d->getTypeName()) + " " + std::to_string(d->getID()));
    return names;
}

std::vector<std::string> cpuDriverNames(const P_Device& device)
{
    std::vector<std::string> names;
    for (P_CPUDriver* d = device.getFirstCPUDriver(); d; d = device.getNextCPUDriver(d))
        names.push_back(std::string(d->getName()) + " " + std::to_string(d->getID()));
    return names;
}

// Gives null when no geometry driver has the id. The pairing test compares the result with the
// active driver, so it finds the expected one by id and not by its place in the list.
P_CPUDriver* cpuDriverWithID(const P_Device& device, int id)
{
    for (P_CPUDriver* d = device.getFirstCPUDriver(); d; d = device.getNextCPUDriver(d))
        if (d->getID() == id)
            return d;
    return nullptr;
}
}

TEST(DevicePlugins, LoadsThePluginsAndWalksTheirDrivers)
{
    {
        // The inner scope ends the device's life before the checks further down, which look at
        // what its destructor left behind.
        P_Device device(kPluginFolder);
        // The stale plug-ins are refused, the refusing one lives elsewhere.
        EXPECT_EQ(device.getPluginCount(), 2);
        EXPECT_EQ(driverNames(device), (std::vector<std::string>{"Test Onboard 3", "Test External 4"}));
        EXPECT_EQ(cpuDriverNames(device),
                  (std::vector<std::string>{"Test 3DNow! geometry 5", "Test scalar geometry 4"}));
        EXPECT_TRUE(isLoaded(kPluginFolder + "/qe_drv_test.so"));
        EXPECT_TRUE(isLoaded(kPluginFolder + "/qe_cpu_test.so"));

        // A driver of a plug-in works through the engine like any other.
        P_Driver* onboard = device.getFirstDriver();
        // No init call comes first: setting a mode initialises the driver, as the next check
        // shows.
        onboard->setFullscreenMode(nullptr, 800, 600, 32, 2, 0, nullptr, 0);
        EXPECT_EQ(P_Driver::m_initializedDriver, onboard);
        EXPECT_EQ(onboard->getCaps()->getModes().count(), 2u);
        EXPECT_EQ(onboard->getTextureCaps()->getFormats().count(), 4u);
        EXPECT_STREQ(onboard->getAdapterDescription(), "Adapter A");
        // Two steps from the first driver run off the end of the two-entry list, which has to give
        // null and not wrap round.
        EXPECT_EQ(device.getNextDriver(device.getNextDriver(onboard)), nullptr);
    }
    // The device took down the initialised driver and every other, then closed the plug-ins.
    EXPECT_EQ(P_Driver::m_initializedDriver, nullptr);
    EXPECT_FALSE(isLoaded(kPluginFolder + "/qe_drv_test.so"));
    EXPECT_FALSE(isLoaded(kPluginFolder + "/qe_cpu_test.so"));

    // Made again, it loads them again.
    P_Device again(kPluginFolder);
    // A count of 2 shows that the drivers of the first device left the list. Leftovers would make
    // it 4.
    EXPECT_EQ(driverNames(again).size(), 2u);
}

// Follows the geometry driver through the states of the math driver: none active, one with a
// partner of the same id, and one whose partner has been deleted. initMatchingCPUDriver returns 1
// only for the middle state and leaves m_activeDriver null in the other two.
TEST(DevicePlugins, PairsTheGeometryDriverWithTheActiveMathDriverByID)
{
    ASSERT_TRUE(R_CPUDriverLoader::load(QZ_DIST_DIR "/yrdriver/yr_math_scalar.so"));
    R_CPUDriver* scalar = nullptr;
    // The system may hold other math drivers too, so the one wanted is picked by id. The geometry
    // driver with the same id is "Test scalar geometry 4".
    for (R_CPUDriver* d = Sys->getFirstCPUDriver(); d; d = Sys->getNextCPUDriver(d))
        if (d->getID() == R_CPUDriver::IntelCeleron)
            scalar = d;
    ASSERT_NE(scalar, nullptr);

    {
        P_Device device(kPluginFolder);
        // Clears whatever earlier code left active, so the first call has nothing to pair with.
        Sys->setActiveCPUDriver(nullptr);
        EXPECT_EQ(device.initMatchingCPUDriver(), 0);
        EXPECT_EQ(P_CPUDriver::m_activeDriver, nullptr);

        Sys->setActiveCPUDriver(scalar);
        EXPECT_EQ(device.initMatchingCPUDriver(), 1);
        EXPECT_EQ(P_CPUDriver::m_activeDriver, cpuDriverWithID(device, R_CPUDriver::IntelCeleron));
        // The switch goes on by emptying the scratch storage the driver before filled.
        P_StaticBuffers::requestUV(3);
        // Three UV entries were requested just before, so the count of 0 must come from this
        // reset.
        device.resetStaticBuffers();
        EXPECT_EQ(P_StaticBuffers::getUVCount(), 0);

        // A math driver without a geometry driver of its id unbinds the one before.
        delete cpuDriverWithID(device, R_CPUDriver::IntelCeleron);
        // Deleting the bound driver has to clear the static pointer at once, before the next
        // pairing call, or it would point to freed memory. The shorter list two lines below shows
        // that the driver also unlinked itself from the device.
        EXPECT_EQ(P_CPUDriver::m_activeDriver, nullptr);
        EXPECT_EQ(device.initMatchingCPUDriver(), 0);
        EXPECT_EQ(cpuDriverNames(device), (std::vector<std::string>{"Test 3DNow! geometry 5"}));
    }
    // The active pointer is dropped first because the math driver it refers to goes away with its
    // module in unloadAll. The device is already gone by then, its scope having closed.
    Sys->setActiveCPUDriver(nullptr);
    R_CPUDriverLoader::unloadAll();
}

TEST(DevicePlugins, PluginsOfAnotherInterfaceVersionAreRefusedBeforeAttach)
{
    // The log has to exist before the device, since the refusals are reported while the device's
    // constructor loads the folder.
    TestLog log;
    P_Device device(kPluginFolder);
    // Neither registered its driver: attach was never called.
    EXPECT_EQ(driverNames(device), (std::vector<std::string>{"Test Onboard 3", "Test External 4"}));
    EXPECT_FALSE(isLoaded(kPluginFolder + "/qe_drv_stale.so"));
    EXPECT_FALSE(isLoaded(kPluginFolder + "/qe_drv_unversioned.so"));

    const std::string current = std::to_string(R_PluginAbiVersion);
    const std::string text = log.text();
    // Pairs each refused file with the version its message must name: one above the program's for
    // the stale plug-in, and the word "none" for the one that carries no version.
    for (const auto& [file, built] : {std::pair<std::string, std::string>{"qe_drv_stale.so", std::to_string(R_PluginAbiVersion + 1)},
                                      {"qe_drv_unversioned.so", "none"}}) {
        // The expected text covers the whole line, with the full path and the newline, so a change
        // of wording in the loader has to be made here as well.
        const std::string line = "Engine plug-in " + kPluginFolder + "/" + file +
                                 " not loaded: built for plug-in interface version " + built +
                                 ", this program has version " + current + "\n";
        EXPECT_NE(text.find(line), std::string::npos) << line << "not in:\n" << text;
    }
}

TEST(DevicePlugins, RefusingPluginLeavesNoDriverBehind)
{
    // The device itself still comes up when its only plug-in refuses. The refused module is not
    // counted and is closed again, while the device lives on.
    P_Device device(kRefusingFolder);
    EXPECT_EQ(device.getPluginCount(), 0);
    EXPECT_EQ(device.getFirstDriver(), nullptr);
    EXPECT_FALSE(isLoaded(kRefusingFolder + "/qe_drv_refusing.so"));
}

TEST(DevicePlugins, AttachRunningOutOfMemoryIsLoggedWithItsTextAndLeavesNoDriver)
{
    TestLog log;
    P_Device device(kRefusingFolder);
    // The attach function registers a driver and then throws, and keeps no pointer to it.
    // attachPlugin therefore has to catch the exception, return 0 and remove the driver that was
    // registered before the failure.
    EXPECT_EQ(P_Device::attachPlugin([] {
                  new RecordingDriver("Doomed", "Adapter", P_Driver::Direct3DOnboard);
                  throw std::bad_alloc();
              }),
              0);
    EXPECT_EQ(device.getFirstDriver(), nullptr);

    // The constructor throws, so R_attachDriver never gets an object. It has to report 0 and leave
    // the caller's pointer null, not let the exception out.
    struct GreedyMathDriver {
        GreedyMathDriver() { throw std::bad_alloc(); }
    };
    GreedyMathDriver* math = nullptr;
    EXPECT_EQ(R_attachDriver(math), 0);
    EXPECT_EQ(math, nullptr);

    const std::string text = log.text();
    for (const char* line : {"Engine plug-in not attached: Out of system memory resources\n",
                             "Math driver not attached: Out of system memory resources\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "not in:\n" << text;
}

TEST(DevicePlugins, OneDeviceAtATime)
{
    // The first device starts with no drivers and the second is pointed at the folder with working
    // ones. The empty list at the end shows that the second was refused before it loaded anything.
    P_Device device(kRefusingFolder);
    EXPECT_THROW(P_Device second(kPluginFolder), R_Exception*);
    EXPECT_EQ(device.getFirstDriver(), nullptr);
}

TEST(DevicePlugins, DeviceOwnsDriversRegisteredOutsidePlugins)
{
    // Drivers linked by the program itself belong to the engine as well.
    auto* driver = new RecordingDriver("Program driver", "Adapter", P_Driver::NullDriver);
    {
        // The driver was made before the device existed, and the device still finds it. The test
        // never deletes it, because the device's destructor does so at the end of this scope.
        P_Device device(kRefusingFolder);
        ASSERT_EQ(device.getFirstDriver(), driver);
        driver->init();
    }
    EXPECT_EQ(P_Driver::m_initializedDriver, nullptr);
    // A second device sees whether the driver really left the list: a stale entry would show up as
    // its first driver.
    P_Device device(kRefusingFolder);
    EXPECT_EQ(device.getFirstDriver(), nullptr);
}

TEST(DevicePlugins, DefaultFolderFallsBackToTheEnvironment)
{
    // The test program's folder has no "qedriver" beside it.
    setenv("QEDRIVERPATH", kPluginFolder.c_str(), 1);
    // The device made next without an argument takes this same folder, hence its two plug-ins.
    EXPECT_EQ(P_Device::defaultFolder(), kPluginFolder);
    P_Device device;
    EXPECT_EQ(device.getPluginCount(), 2);
    // The variable belongs to the whole process, so it is removed again before it can steer
    // devices made by later tests.
    unsetenv("QEDRIVERPATH");
    EXPECT_EQ(P_Device::defaultFolder(), "");
}
