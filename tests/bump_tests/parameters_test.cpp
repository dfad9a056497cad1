// The bump-mapping test's parameter file: defaults, partial files and the errors that leave the
// values as they were.
#include "quarzel_tests/BumpParameters.h"

#include "yr_core/R_Exception.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Gives each test a temporary folder and the default values to start from. The parameters are one
// global object that outlives a test, so without the reset in SetUp the values of one test would
// reach the next.
class ParameterFile : public testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/qz-bumpmap-XXXXXX";
        // mkdtemp writes the final name over the X's, hence the writable array and the copy taken
        // only afterwards.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_folder = pattern;
        bumpParameters() = defaultBumpParameters();
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    std::string write(const std::string& text)
    {
        const std::string path = m_folder + "/bumpmap.txt";
        // The stream is a temporary, closed at the end of this statement, so the text is on disk
        // before the path is read. A second call replaces the earlier text.
        std::ofstream(path) << text;
        return path;
    }
    // The message of what reading the file throws; empty when it reads.
    std::string readError(const std::string& text)
    {
        try {
            readBumpParameters(write(text).c_str());
        } catch (R_Exception* e) {
            return e->getErrorMessage();
        }
        return {};
    }

    std::string m_folder;
};

// The numbers are written out instead of being taken from defaultBumpParameters(), so a changed
// default fails here.
void expectDefaults(const BumpParameters& p)
{
    EXPECT_EQ(p.sceneAmbient, M_Vector3Template<float>(64.0f, 64.0f, 64.0f));
    EXPECT_EQ(p.plateTesselationX, 16u);
    EXPECT_EQ(p.plateTesselationY, 16u);
    EXPECT_EQ(p.plateRotateX, 0.0f);
    EXPECT_EQ(p.plateRotateY, 0.0f);
    EXPECT_EQ(p.plateRotateZ, 0.0f);
    EXPECT_EQ(p.lightFalloff, 4.0f);
    EXPECT_EQ(p.lightHotspot, 3.0f);
    EXPECT_EQ(p.lightBrightness, 1.0f);
    EXPECT_EQ(p.lightColor, M_Vector3Template<float>(64.0f, 64.0f, 64.0f));
    EXPECT_EQ(p.lightBitmapSize, 1.0f);
    EXPECT_EQ(p.lightRotation, 0.0f);
    EXPECT_EQ(p.bumpFactor, 0.008f);
    EXPECT_EQ(p.bumpAmbient, 0.001f);
    EXPECT_EQ(p.waveSpeed, 0.0f);
    EXPECT_EQ(p.waveSpeedX, 1.0f);
    EXPECT_EQ(p.waveSpeedY, 1.0f);
    EXPECT_EQ(p.waveAmplitude, 1.0f);
}

TEST_F(ParameterFile, FilesWithoutKeysOrBlocksGiveEveryDefault)
{
    expectDefaults(defaultBumpParameters());
    for (const char* text : {"[bumpmap] { }\n", "; nothing but a comment\n", ""}) {
        // No default is 9, so a read that merely left the old values alone would be caught.
        bumpParameters().waveSpeed = 9.0f;
        ASSERT_EQ(readError(text), "") << text;
        expectDefaults(bumpParameters());
    }
}

TEST_F(ParameterFile, GivenKeysTakeTheirValuesAndTheOthersTheirDefaults)
{
    // The key is in lower case here and in mixed case elsewhere, and the vector has uneven spaces:
    // neither may matter.
    ASSERT_EQ(readError("[bumpmap]\n{\n  lightrotation = 90\n  PlateTesselationX = 128\n"
                        "  LightColor = ( 10, 20.5 ,30 )\n}\n[second]\n{\n  WaveSpeed = 3\n}\n"),
              "");
    const BumpParameters& p = bumpParameters();
    EXPECT_EQ(p.lightRotation, 90.0f);
    EXPECT_EQ(p.plateTesselationX, 128u);
    EXPECT_EQ(p.plateTesselationY, 16u);
    EXPECT_EQ(p.lightColor, M_Vector3Template<float>(10.0f, 20.5f, 30.0f));
    EXPECT_EQ(p.waveSpeed, 0.0f) << "only the first block is read";
}

TEST_F(ParameterFile, BadFilesAreRefusedByNameAndChangeNothing)
{
    // 45 differs both from the default 0 and from the 90 in the first bad file, so falling back to
    // defaults and keeping half-read values would both show below.
    ASSERT_EQ(readError("[bumpmap]\n{\n  LightRotation = 45\n}\n"), "");
    const struct {
        const char* text;
        const char* named;  // a part the message must hold
    } cases[] = {
        {"[bumpmap]\n{\n  LightRotation = 90\n", "bumpmap.txt"},               // unclosed block
        {"[bumpmap]\n{\n  BumpFactor = strong\n}\n", "BumpFactor"},            // not a number
        {"[bumpmap]\n{\n  SceneAmbient = (1,2)\n}\n", "SceneAmbient"},         // two of three
        {"[bumpmap]\n{\n  PlateTesselationX = 0\n}\n", "PlateTesselationX"},   // divides by zero
        {"[bumpmap]\n{\n  PlateTesselationY = 129\n}\n", "PlateTesselationY"}, // too many cells
        {"[bumpmap]\n{\n  PlateTesselationY = -1\n}\n", "PlateTesselationY"},
    };
    for (const auto& c : cases) {
        const std::string message = readError(c.text);
        EXPECT_NE(message.find(c.named), std::string::npos) << c.text << " gave: " << message;
        EXPECT_EQ(bumpParameters().lightRotation, 45.0f) << c.text;
        // 16 is the default the good file left in place; 129 and -1 must not replace it.
        EXPECT_EQ(bumpParameters().plateTesselationY, 16u) << c.text;
    }
    EXPECT_NE(readError("[bumpmap]\n{\n  BumpFactor = strong\n}\n").find("line 3"), std::string::npos);
}

}  // namespace
