// Loading the math plug-ins: identities, refusals by the processor check, files that are no
// plug-in, and unloading.

#include "MathDriverHarness.h"

#include "yr_core/R_CPUDriverLoader.h"
#include "yr_core/R_System.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {
const std::string kDriverFolder = QZ_DIST_DIR "/yrdriver";
const std::string kCheckedPlugin = QZ_CHECK_PLUGIN_DIR "/yr_math_checked.so";

int entriesNamed(const std::string& name)
{
    int count = 0;
    for (const R_CPUDriver* d = Sys->getFirstCPUDriver(); d; d = Sys->getNextCPUDriver(d))
        count += name == d->getName();
    return count;
}

int entriesWithID(int id)
{
    int count = 0;
    for (const R_CPUDriver* d = Sys->getFirstCPUDriver(); d; d = Sys->getNextCPUDriver(d))
        count += d->getID() == id;
    return count;
}

void setProcessor(const char* vendor, const char* caps)
{
    setenv("YR_CPU_VENDOR", vendor, 1);
    setenv("YR_CPU_CAPS", caps, 1);
}

// Every test starts and ends with no plug-in loaded; the driver tables load them again.
class LoaderTest : public testing::Test {
protected:
    void SetUp() override { R_CPUDriverLoader::unloadAll(); }
    void TearDown() override { R_CPUDriverLoader::unloadAll(); }
};
}

TEST_F(LoaderTest, EveryPluginRegistersItsIdentity)
{
    struct Identity {
        const char* file;
        const char* name;
        int id, priority, simd, granularity, alignment;
    };
    const Identity identities[] = {
        {"yr_math_scalar.so", "Intel Celeron", 4, 1, 1, 1, 16},
        {"yr_math_sse.so", "Intel Pentium(t) III", 3, 1, 4, 4, 16},
        {"yr_math_3dnow.so", "AMD K6-3D", 5, 1, 4, 4, 64},
    };
    setProcessor("1", "0x47");
    for (const Identity& expected : identities) {
        const std::string path = kDriverFolder + "/" + expected.file;
        if (!fs::exists(path)) {
            ASSERT_STRNE(expected.file, "yr_math_scalar.so") << "the scalar plug-in is always there";
            continue;
        }
        SCOPED_TRACE(expected.file);
        const unsigned before = Sys->getCPUDriverCount();
        ASSERT_TRUE(R_CPUDriverLoader::load(path));
        // Registration puts the new driver at the head of the list.
        const R_CPUDriver* d = Sys->getFirstCPUDriver();
        ASSERT_EQ(Sys->getCPUDriverCount(), before + 1);
        EXPECT_STREQ(d->getName(), expected.name);
        EXPECT_EQ(d->getID(), expected.id);
        EXPECT_EQ(d->getPriority(), expected.priority);
        EXPECT_EQ(d->getSIMDSize(), expected.simd);
        EXPECT_EQ(d->getStructureGranularity(), expected.granularity);
        EXPECT_EQ(d->getMemoryAlignment(), expected.alignment);
        // Loading it again attaches nothing new.
        EXPECT_TRUE(R_CPUDriverLoader::load(path));
        EXPECT_EQ(Sys->getCPUDriverCount(), before + 1);
    }
}

TEST_F(LoaderTest, RefusedPluginLeavesNoEntryAndIsRefusedAgain)
{
    setProcessor("2", "0");
    const unsigned before = Sys->getCPUDriverCount();
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_FALSE(R_CPUDriverLoader::load(kCheckedPlugin)) << "attempt " << attempt;
        EXPECT_EQ(Sys->getCPUDriverCount(), before);
        EXPECT_EQ(entriesNamed("Checked test driver"), 0);
        EXPECT_EQ(R_CPUDriverLoader::getLoadedCount(), 0);
    }

    // The same file loads once the processor has what the check wants: the refusal was the
    // check's.
    setProcessor("2", "0x40");
    ASSERT_TRUE(R_CPUDriverLoader::load(kCheckedPlugin));
    EXPECT_EQ(entriesNamed("Checked test driver"), 1);
}

TEST_F(LoaderTest, FolderWithoutProcessorFeaturesLoadsOnlyTheScalarDriver)
{
    setProcessor("2", "0");
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(R_CPUDriverLoader::loadFolder(kDriverFolder), 1) << "attempt " << attempt;
        EXPECT_EQ(entriesWithID(R_CPUDriver::IntelCeleron) - entriesNamed("reference routines at g 4"), 1);
        EXPECT_EQ(entriesWithID(R_CPUDriver::IntelPentiumIII), 0);
        EXPECT_EQ(entriesWithID(R_CPUDriver::AMDK63D), 0);
    }
}

TEST_F(LoaderTest, UnloadingUnlinksEveryDriverAndClearsTheActiveOne)
{
    setProcessor("1", "0x47");
    const unsigned before = Sys->getCPUDriverCount();
    ASSERT_TRUE(R_CPUDriverLoader::load(kCheckedPlugin));
    ASSERT_TRUE(R_CPUDriverLoader::load(kDriverFolder + "/yr_math_scalar.so"));
    Sys->setActiveCPUDriver(Sys->getFirstCPUDriver());
    EXPECT_EQ(Sys->getCPUDriverCount(), before + 2);

    R_CPUDriverLoader::unloadAll();
    EXPECT_EQ(Sys->getCPUDriverCount(), before);
    EXPECT_EQ(Sys->getActiveCPUDriver(), nullptr);
    EXPECT_EQ(entriesNamed("Checked test driver"), 0);
    EXPECT_EQ(entriesNamed("Intel Celeron"), 0);
    EXPECT_EQ(R_CPUDriverLoader::getLoadedCount(), 0);
}

TEST_F(LoaderTest, FilesThatAreNoPluginAreRefused)
{
    char pattern[] = "/tmp/qz_math_loader_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path folder = pattern;
    std::ofstream(folder / "yr_math_broken.so") << "not a shared object";
    std::ofstream(folder / "notes.txt") << "ignored: not named like a plug-in";

    const unsigned before = Sys->getCPUDriverCount();
    EXPECT_EQ(R_CPUDriverLoader::loadFolder(folder.string()), 0);
    // A shared object without the entry points.
    EXPECT_FALSE(R_CPUDriverLoader::load(QZ_DIST_DIR "/libyr_core.so"));
    EXPECT_EQ(R_CPUDriverLoader::loadFolder((folder / "missing").string()), 0);
    EXPECT_EQ(Sys->getCPUDriverCount(), before);
    EXPECT_EQ(R_CPUDriverLoader::getLoadedCount(), 0);
    fs::remove_all(folder);
}

TEST_F(LoaderTest, DefaultFolderFallsBackToTheEnvironment)
{
    // The test program's folder has no "yrdriver" beside it.
    setenv("YRDRIVERPATH", "/some/where/yrdriver", 1);
    EXPECT_EQ(R_CPUDriverLoader::defaultFolder(), "/some/where/yrdriver");
    setenv("YRDRIVERPATH", kDriverFolder.c_str(), 1);
    setProcessor("1", "0x47");
    EXPECT_GE(R_CPUDriverLoader::loadAll(), 1);
    EXPECT_EQ(entriesNamed("Intel Celeron"), 1);
}

TEST_F(LoaderTest, MathInitHoldsThePluginsForItsLifetime)
{
    setenv("YRDRIVERPATH", kDriverFolder.c_str(), 1);
    setProcessor("1", "0x47");
    const R_BrastelInit runtime;
    const unsigned before = Sys->getCPUDriverCount();
    {
        const M_MathInit math;
        EXPECT_EQ(R_CPUDriverLoader::getLoadedCount(), 3);
        EXPECT_EQ(entriesWithID(R_CPUDriver::IntelPentiumIII), 1);
        Sys->setActiveCPUDriver(Sys->getFirstCPUDriver());
    }
    EXPECT_EQ(R_CPUDriverLoader::getLoadedCount(), 0);
    EXPECT_EQ(Sys->getCPUDriverCount(), before);
    EXPECT_EQ(Sys->getActiveCPUDriver(), nullptr);
}
