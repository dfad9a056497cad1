// The picture clean-up over a program folder of project, database and template files.
#include "GuiFixtures.h"
#include "TallyviewFixtures.h"

#include "TFileList.h"

#include "tv_data/MainFormSite.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {
// These tests run RefreshFileInfo over a temporary program folder whose Quality subfolder holds
// the pictures. Each test writes result files and pictures, then starts a run with a callback that
// gets the unreferenced pictures and whose return value decides whether they are deleted. The file
// list in known is carried from one run to the next within a test, so entries and links found
// earlier stay available. Messages come back by two ways: questions through the scripted prompts,
// and the closing report through the prompts of model.site.
class CleanUp : public ::testing::Test {
protected:
    static void SetUpTestSuite() { StartTestApplication(); }

    CleanUp()
    {
        SetPromptService(&prompts);
        SetProgramFolder(program.path());
        std::filesystem::create_directories(program / "Quality");
    }
    // The prompt service points at a member of this fixture, so it is taken away before that
    // member is destroyed.
    ~CleanUp() override { SetPromptService(nullptr); }

    void picture(const std::string& name) { writeText(program / ("Quality/" + name), "BM"); }
    bool exists(const std::string& name) const { return std::filesystem::exists(program / ("Quality/" + name)); }
    WantedProject naming(const std::string& project, const std::string& pictureName) const
    {
        WantedProject wanted(project);
        wanted.pictures = {pictureName};  // its thumbnail is the name with ".thumb"
        return wanted;
    }

    TallyviewModel model;
    ScriptedPrompts prompts;
    TempFolder program;
    TFileList known;
};
}

TEST_F(CleanUp, OrphansAreListedAndDeletedOnYes)
{
    // Two pictures are named by result files, a.bmp by the project and b.bmp by the database,
    // which spells it B.BMP with a forward slash. The thumbnail has to survive along with a.bmp,
    // and notes.txt is no picture and must not be offered.
    for (const char* name : {"a.bmp", "a.bmp.thumb", "b.bmp", "orphan.bmp", "Other.BMP", "notes.txt"})
        picture(name);
    writeProject(program, "one.qzp", naming("One", "quality\\a.bmp"));
    writeDatabase(program, "base.qzb", "Base", {naming("Two", "Quality/B.BMP")});
    // A template's pictures do not count: it is not read.
    writeProject(program, "t.qzt", naming("Template", "quality\\orphan.bmp"));

    QStringList offered;
    RefreshFileInfo(nullptr, known, [&](const QStringList& files) {
        offered = files;
        return true;
    });
    // The order is part of the check: a comparison that ignores case would put orphan.bmp before
    // Other.BMP.
    EXPECT_EQ(offered, QStringList({"quality\\Other.BMP", "quality\\orphan.bmp"}));
    EXPECT_TRUE(exists("a.bmp"));
    EXPECT_TRUE(exists("a.bmp.thumb"));
    EXPECT_TRUE(exists("b.bmp"));
    EXPECT_FALSE(exists("orphan.bmp"));
    EXPECT_FALSE(exists("Other.BMP"));
    EXPECT_TRUE(exists("notes.txt"));
    EXPECT_EQ(known.Find("QUALITY\\ORPHAN.BMP"), -1);
    EXPECT_GE(known.Find("ONE.QZP"), 0);

    // Nothing left: the same files are not read again, and the answer is that all is well.
    RefreshFileInfo(nullptr, known, [](const QStringList&) { return true; });
    EXPECT_EQ(model.site.prompts.back(), "Tallyview: File Information is consistent - nothing to do.");
}

TEST_F(CleanUp, NoKeepsThePicturesAndDeletedEntriesLeaveTheirLinks)
{
    picture("kept.bmp");
    // This run also enters the picture in known, which the lookup further down relies on.
    RefreshFileInfo(nullptr, known, [](const QStringList&) { return false; });
    EXPECT_TRUE(exists("kept.bmp"));

    const int project = known.AddFile("p.qzp", TFileInfo::Project);
    const int kept = known.Find("quality\\KEPT.bmp");
    ASSERT_GE(kept, 0);
    known.Info(project)->LinkTo(kept);
    // The link is made on the project's entry but counted on the picture's, so removing the
    // project has to clean up the other side as well.
    EXPECT_EQ(known.Info(kept)->Links().size(), 1u);
    known.RemoveFile("P.QZP");
    EXPECT_TRUE(known.Info(known.Find("quality\\kept.bmp"))->Links().empty());
    // An empty name gets no entry. A name that differs only in case gives the existing index, and
    // the entry keeps its first kind, here Picture although Project is asked for.
    EXPECT_EQ(known.AddFile("", TFileInfo::Project), -1);
    EXPECT_EQ(known.AddFile("QUALITY\\kept.BMP", TFileInfo::Project), known.Find("quality\\kept.bmp"));
    EXPECT_EQ(known.Info(known.Find("quality\\kept.bmp"))->kind, TFileInfo::Picture);
}

TEST_F(CleanUp, UnreadableFilesAreOfferedUntilCancel)
{
    for (const char* name : {"a.qzp", "b.qzp", "c.qzb"})
        writeText(program / name, "not a result file");
    // Yes deletes a.qzp, Cancel at b.qzp ends the questions, so three unreadable files give two
    // messages and c.qzb is left untouched.
    prompts.answers = {DialogResult::Yes, DialogResult::Cancel};
    RefreshFileInfo(nullptr, known, [](const QStringList&) { return true; });
    ASSERT_EQ(prompts.messages.size(), 2u);
    EXPECT_EQ(prompts.messages[0], "Warning: File '" + (program / "a.qzp") +
                                       "' Couldn't be opened. This could be the result of\na version conflict or "
                                       "sharing error. Delete file ?");
    EXPECT_FALSE(std::filesystem::exists(program / "a.qzp"));
    EXPECT_TRUE(std::filesystem::exists(program / "b.qzp"));
    EXPECT_TRUE(std::filesystem::exists(program / "c.qzb"));
    EXPECT_EQ(model.site.prompts.back(), "Tallyview: File Information is consistent - nothing to do.");
}
