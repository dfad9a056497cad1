/*
 * Checks the two halves of describing a batch combination: turning numeric codes into template
 * settings, and turning settings into names. The names are built from a BatchNaming record that
 * the tests change step by step, so later expectations in a test depend on the choices made
 * before. File names, project names and the settings text are compared as whole strings.
 */
#include "quarzel/BatchPlan.h"

#include <gtest/gtest.h>

namespace {

// With two frame buffers and processor choice 2 the settings text contains DB and the Pentium III
// name.
Struct_Template settings640()
{
    Struct_Template s;
    s.width = 640;
    s.height = 480;
    s.colorBits = 16;
    s.zBits = 16;
    s.frameBuffers = 2;
    s.cpuOptimization = 2;
    return s;
}

TEST(BatchCodes, SetTheTemplateFields)
{
    Struct_Template s;
    // The four codes touch different fields, so one template can take them all; 105 alone sets
    // both width and height.
    for (uint32_t code : {105u, 202u, 403u, 504u})
        applyBatchCode(code, s);
    EXPECT_EQ(s.width, 1280u);
    EXPECT_EQ(s.height, 1024u);
    EXPECT_EQ(s.colorBits, 32u);
    EXPECT_EQ(s.frameBuffers, 3u);
    EXPECT_EQ(s.cpuOptimization, 4u);
    EXPECT_EQ(zBitsOfBatchCode(302), 24u);
    // A code from another group yields 0, not some depth.
    EXPECT_EQ(zBitsOfBatchCode(2), 0u);
}

TEST(BatchNames, FileAndProjectNamesFollowTheChosenParts)
{
    const std::string settings = batchSettingsText(settings640());
    EXPECT_EQ(settings, "640x480x16 Z16 DB Intel(r) Pentium(r) III");

    BatchNaming naming;
    naming.saveFolder = "/data/runs";
    EXPECT_EQ(batchFileName(naming, "Acc", 0, settings, false),
              "/data/runs/Acc 0000 640x480x16 Z16 DB Intel(r) Pentium(r) III.qzp");
    // The number is padded to four digits, and a failed run gets its mark after the settings.
    EXPECT_EQ(batchFileName(naming, "Acc", 12, settings, true),
              "/data/runs/Acc 0012 640x480x16 Z16 DB Intel(r) Pentium(r) III Error.qzp");
    EXPECT_EQ(batchProjectName(naming, "Acc", settings, false), "Acc");

    naming.saveFolder = "/data/runs/";  // no second separator
    naming.useCustomFileName = true;
    naming.customFileName = "run";
    naming.numberSequence = true;
    // With a custom name the settings are left out, and only the number tells the files apart.
    EXPECT_EQ(batchFileName(naming, "Acc", 1, settings, false), "/data/runs/run 0001.qzp");

    naming.useCustomProjectName = true;
    naming.customProjectName = "Lab";
    naming.appendSettings = true;
    EXPECT_EQ(batchProjectName(naming, "Acc", settings, true), "Lab 640x480x16 Z16 DB Intel(r) Pentium(r) III Error");

    naming.saveFolder.clear();  // the current folder
    EXPECT_EQ(batchFileName(naming, "Acc", 2, settings, false), "run 0002.qzp");
}

TEST(BatchNames, OnlyTheGeneratedPartIsCleaned)
{
    BatchNaming naming;
    naming.saveFolder = "/data/my runs/a:b";
    naming.numberSequence = true;
    // Nine characters that are unfit for file names stand between the letters. Each becomes one
    // space in the file name, while the folder keeps its colon and the project name keeps them
    // all.
    const std::string accelerator = "A/B\\C:D?E*F\"G<H>I|J";
    EXPECT_EQ(batchFileName(naming, accelerator, 0, "", false), "/data/my runs/a:b/A B C D E F G H I J 0000.qzp");
    EXPECT_EQ(batchProjectName(naming, accelerator, "", false), accelerator);
}

}
