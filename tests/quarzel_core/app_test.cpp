// The application object: string ring, key edges, accelerator names, file checksums.

#include "CoreTestEnvironment.h"

#include "quarzel/QuarzelApp.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

TEST(QuarzelApp, LoadStringHandsOutEightBuffersInTurn)
{
    char* first = CQuarzelApp::loadString(61580);
    EXPECT_STREQ(first, "Benchmark Aborted!");
    // The first call and these seven take all eight buffers, so the ninth call comes back to the
    // first one and overwrites its text.
    for (int i = 0; i < 7; ++i)
        EXPECT_NE(CQuarzelApp::loadString(61473), first);
    EXPECT_STREQ(first, "Benchmark Aborted!");  // still valid after seven further calls
    char* ninth = CQuarzelApp::loadString(61494);
    EXPECT_EQ(ninth, first);
    EXPECT_STREQ(ninth, "My Project");
    // An id without a string gives an empty string, not a null pointer.
    EXPECT_STREQ(CQuarzelApp::loadString(1), "");
}

namespace {

// File-level state, because the key source receives only the key and has no other way to learn
// what the test wants.
bool g_f12Down = false;

bool keySource(int key)
{
    return key == CQuarzelApp::kVirtualKeyF12 && g_f12Down;
}

}  // namespace

TEST(QuarzelApp, WasKeyPressedReportsEachPressOnce)
{
    CQuarzelApp app;
    CQuarzelApp::setKeyStateSource(keySource);
    const struct {
        bool down;
        bool pressed;
    } sequence[] = {{false, false}, {true, true}, {true, false}, {false, false}, {true, true}};
    for (const auto& s : sequence) {
        g_f12Down = s.down;
        EXPECT_EQ(app.wasKeyPressed(CQuarzelApp::kVirtualKeyF12), s.pressed);
    }
    // The source is set on the class and would outlive this test, so it is taken out again.
    CQuarzelApp::setKeyStateSource(nullptr);
}

TEST(QuarzelApp, AcceleratorsWithoutANameGetTheirKindsName)
{
    CoreTestEnvironment env(true, false);
    EXPECT_EQ(env.app->onBoardName, "Onboard Card");
    EXPECT_EQ(env.app->externalName, "Direct3D External Accelerator");  // "" in the record
    env.systemInfo.onBoardAccelerator.acceleratorName = "Not detected";
    env.app->takeAcceleratorNames();
    EXPECT_EQ(env.app->onBoardName, "Direct3D On-Board Accelerator");
}

TEST(QuarzelApp, FileCrc32IsTheStandardCrcAndZeroForAFileThatCannotBeRead)
{
    QTemporaryDir folder;
    const std::string path = folder.path().toStdString() + "/check.bin";
    // The unnamed stream closes at the end of the statement, so the bytes are on disk before they
    // are read.
    std::ofstream(path, std::ios::binary) << "123456789";
    // This is the published check value of CRC-32 for these nine digits.
    EXPECT_EQ(CQuarzelApp::fileCrc32(path.c_str()), 0xCBF43926u);
    EXPECT_EQ(CQuarzelApp::fileCrc32((path + ".missing").c_str()), 0u);
}
