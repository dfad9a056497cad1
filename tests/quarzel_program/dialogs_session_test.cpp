// The program's dialogs on this machine, in this process on the real display: the system
// information gathered at start-up on its pages, and the record in a saved project.

#include "ProgramHarness.h"

#include "afx_widgets/CDocTemplate.h"
#include "afx_widgets/Controls.h"
#include "quarzel_windows/CMainFrame.h"
#include "projectfile/File_Project.h"
#include "projectfile/Struct_SystemInfo.h"
#include "quarzel/QuarzelDoc.h"
#include "quarzel_ui/SystemInfoPages.h"
#include "yr_core/FileArchive.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

class DialogsSession : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (std::getenv("DISPLAY"))
            ProgramHarness::setUpProcess();
    }
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs a display";
    }
};

TEST_F(DialogsSession, SystemInfoOfThisMachineShowsOnEveryPageAndTravelsInASavedProject)
{
    ProgramHarness harness;
    ASSERT_TRUE(harness.start());
    CQuarzelProgram& program = harness.program();
    ASSERT_NE(program.systemInfo, nullptr);
    const Struct_SystemInfo& info = *program.systemInfo;
    EXPECT_EQ(info.onBoardAccelerator.present, 1u) << "the GL device of this display is the on-board accelerator";
    EXPECT_GT(info.onBoardAccelerator.modeCount, 0u);
    EXPECT_GT(info.onBoardAccelerator.zFormatCount, 0u);
    EXPECT_GT(info.onBoardAccelerator.textureFormatCount, 0u);
    EXPECT_GT(info.totalMemory.value, 0u);
    EXPECT_GT(info.desktopWidth, 0u);

    {
    SystemInfoSheet sheet(info);
    sheet.OnInitDialog();
    sheet.show();
    ASSERT_EQ(sheet.GetPageCount(), 4) << "System, Processor, Desktop and the on-board accelerator";
    const char* names[] = {"system", "processor", "desktop", "accelerator"};
    const std::vector<std::vector<int>> shownTexts = {{1083, 1084, 1085, 1011, 1089, 1012},
                                                      {1088, 1084, 1085, 1086, 1087},
                                                      {1096, 1090, 1094, 1095, 1091, 1092, 1093},
                                                      {1098, 1099, 1101, 1100, 1103}};
    for (int i = 0; i < sheet.GetPageCount(); ++i) {
        sheet.SetActivePage(i);
        QApplication::processEvents();
        auto* page = static_cast<SystemInfoPage*>(sheet.GetPage(i));
        for (int id : shownTexts[static_cast<size_t>(i)])
            EXPECT_FALSE(page->text(id).isEmpty()) << names[i] << " text " << id;
        savePicture(sheet.grab().toImage(), std::string("sysinfo_") + names[i]);
    }
    auto* accelerator = static_cast<SystemInfoPage*>(sheet.GetPage(3));
    EXPECT_EQ(sheet.GetPage(3)->title().toStdString(), info.onBoardAccelerator.acceleratorName);
    for (int id : {1104, 1080, 1081})
        EXPECT_GT(accelerator->list(id)->count(), 0) << "list " << id;
    sheet.close();
    }

    const std::string project = ProgramHarness::homeFolder() + "/sysinfo.qzp";
    harness.filePrompt.path = project;
    program.docTemplate()->DoSave(*program.activeDocument(), true);
    File_Project read;
    {
        FileArchive file(project, FileArchive::Mode::Load);
        ASSERT_TRUE(read.load(file));
    }
    const Struct_SystemInfo& stored = read.systemInfo;
    EXPECT_EQ(stored.windowsVersion, info.windowsVersion);
    EXPECT_EQ(stored.processorModel, info.processorModel);
    EXPECT_EQ(stored.totalMemory, info.totalMemory);
    EXPECT_EQ(stored.desktopWidth, info.desktopWidth);
    EXPECT_EQ(stored.onBoardAccelerator.acceleratorName, info.onBoardAccelerator.acceleratorName);
    EXPECT_EQ(stored.onBoardAccelerator.modeCount, info.onBoardAccelerator.modeCount);
    EXPECT_EQ(stored.onBoardAccelerator.textureFormatBits, info.onBoardAccelerator.textureFormatBits);
    EXPECT_EQ(stored.onBoardAccelerator.capabilities, info.onBoardAccelerator.capabilities);
    EXPECT_EQ(harness.exit(), 0);
}

}  // namespace
