// The project document: a new project's defaults and catalogue, saving and loading, pictures,
// templates and fitting the settings to the machine.

#include "CoreTestEnvironment.h"

#include "projectfile/SeedClock.h"
#include "qe_core/P_Driver.h"
#include "quarzel/QuarzelDoc.h"
#include "yr_core/FileArchive.h"
#include "yr_core/R_File.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Returns the bytes unchanged. A file that cannot be opened gives an empty string, so comparing
// two missing files would succeed.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Creates the parent folders first, since a stream does not. The unnamed stream is closed when the
// statement ends, so the file is complete on return.
void writeFile(const std::string& path, const std::string& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Gives each test a machine, an application and a temporary folder. The documents are locals of
// the tests and have to be made active, which newProject does; a test that opens a second document
// sets it active itself.
class DocumentTest : public ::testing::Test {
protected:
    explicit DocumentTest(bool withOnBoard = true, bool withExternal = true) : env(withOnBoard, withExternal)
    {
        // Static, so a test that turns it off would otherwise change the tests after it.
        CQuarzelDoc::savePictures = true;
        // A fixed time, noon UTC on 1 January 2000, makes run dates predictable and lets two saves
        // be compared byte by byte.
        setSeedClock([]() -> int64_t { return 946728000; });
    }
    ~DocumentTest() override
    {
        setSeedClock(nullptr);
        // The test's documents are already destroyed here, so the application must not keep
        // pointing at one.
        env.app->setActiveDocument(nullptr);
    }

    // A new project on this machine, the application's open document.
    CQuarzelDoc& newProject(CQuarzelDoc& doc)
    {
        env.app->setActiveDocument(&doc);
        EXPECT_TRUE(doc.OnNewDocument());
        return doc;
    }

    std::string folder() const { return m_folder.path().toStdString(); }

    std::vector<std::string> texts() const
    {
        std::vector<std::string> shown;
        for (const ShownMessage& message : env.messages.shown)
            shown.push_back(message.text);
        return shown;
    }

    CoreTestEnvironment env;

private:
    QTemporaryDir m_folder;
};

}  // namespace

TEST_F(DocumentTest, NewProjectHasTheCatalogueInRunOrderAndTheDefaults)
{
    CQuarzelDoc doc;
    newProject(doc);

    const std::vector<unsigned> runOrder = {1,  2,  3,  20, 21, 5,  6,  7,  8,  9,  24, 25, 26,
                                            4,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 22, 23};
    std::vector<unsigned> listed;
    for (const BaseElement* element : doc.elementList)
        listed.push_back(element->getId());
    EXPECT_EQ(listed, runOrder);
    // Each test is listed and has its id before its variant is applied.
    std::vector<std::string> variants;
    // The expected journal is built from the run order, so this checks the order of the calls as
    // well as their ids.
    for (const unsigned id : runOrder)
        variants.push_back("variant " + std::to_string(id));
    EXPECT_EQ(FakeJournal::instance().withPrefix("variant"), variants);

    const Struct_Template& settings = doc.project->templateFile.settings;
    ASSERT_EQ(settings.selectedCount, 26u);
    // Only the first 26 entries are compared, because the array may be longer than the number of
    // selected tests.
    EXPECT_EQ(std::vector<unsigned>(settings.selectedTests.begin(), settings.selectedTests.begin() + 26), runOrder);
    EXPECT_EQ(settings.repeatCount, 1u);
    // The fields are switches, so a sum of zero means that each of them is off.
    EXPECT_EQ(settings.benchmarkLooping + settings.titleScreensOff + settings.demoLooping + settings.demoSoundOff, 0u);
    EXPECT_EQ(doc.project->project.name, "My Project");
    EXPECT_EQ(doc.project->project.buildNumber, 200u);
    // The date counts days from 30 December 1899: 36526 is 1 January 2000, and the half is noon.
    EXPECT_DOUBLE_EQ(doc.project->project.runDate, 36526.5);  // 2000-01-01 12:00 UTC, zone 0
    EXPECT_EQ(doc.GetTitle(), "Untitled");
    EXPECT_EQ(doc.project->systemInfo.onBoardAccelerator.acceleratorName, "Onboard Card");

    // The default display settings fit this machine: no message, the on-board driver.
    EXPECT_TRUE(env.messages.shown.empty());
    EXPECT_EQ(doc.driver, env.machine.onBoard());
    ASSERT_NE(doc.zBufferFormat, nullptr);
    EXPECT_EQ(doc.zBufferFormat->getDepth(), 16u);
    EXPECT_EQ(settings.platform, 0u);
    EXPECT_EQ(settings.width, 800u);
    EXPECT_EQ(settings.height, 600u);
    EXPECT_EQ(settings.colorBits, 16u);
    EXPECT_EQ(settings.frameBuffers, 3u);
    EXPECT_EQ(settings.zBits, 16u);
    EXPECT_EQ(settings.cpuOptimization, 2u);
}

TEST_F(DocumentTest, CatalogueElementsCarryTheirNamesCodesAndEstimates)
{
    CQuarzelDoc doc;
    newProject(doc);
    const struct {
        unsigned id;
        const char* name;
        const char* code;
        float seconds;
    } rows[] = {
        {1, "Game 1 - Race", "GS1", 24.0f},
        {21, "Fill Rate Using Multi-Texturing", "FR/H", 14.0f},
        {7, "8MB Texture Rendering Speed", "TX/3", 11.5f},
        {26, "Bump Mapping (Emboss, 1-pass)", "BM3", 10.0f},
        {4, "Texture Filtering Speed", "FT", 24.0f},
        {11, "6 Pixel Polygons (strips)", "6P/S", 10.0f},
        {18, "1000 Pixel Polygons (individual)", "1000P/I", 10.0f},
        {23, "Image Quality 2", "QT2", 29.0f},
    };
    for (const auto& row : rows) {
        const BaseElement* element = doc.findElementById(row.id);
        ASSERT_NE(element, nullptr) << row.id;
        EXPECT_STREQ(element->getName(), row.name);
        EXPECT_STREQ(element->getCode(), row.code);
        EXPECT_EQ(element->getEstimatedSeconds(), row.seconds) << row.id;
        EXPECT_EQ(doc.elementIdOf(element), row.id);
    }
    // One past the highest id in the catalogue.
    EXPECT_EQ(doc.findElementById(27), nullptr);
    // It has the id of a listed element but is not in the list itself, so the lookup must go by
    // the object and answer 0.
    FakeElement stranger;
    stranger.setId(1);
    EXPECT_EQ(doc.elementIdOf(&stranger), 0u);
}

TEST_F(DocumentTest, ResettingRebuildsEveryElementAndReleasesOneLeftLoaded)
{
    CQuarzelDoc doc;
    newProject(doc);
    BaseElement* old = doc.findElementById(3);
    // Left initialised on purpose, so that the reset finds one element that still has to be
    // released.
    old->init();
    // Drops the entries of the setup, so only what the reset does is compared below.
    FakeJournal::instance().entries.clear();
    doc.DeleteContents();
    // The old elements are deleted, 26 of them, and as many new ones take their place.
    EXPECT_EQ(doc.elementList.count(), 26u);
    EXPECT_EQ(FakeJournal::instance().withPrefix("release"), std::vector<std::string>{"release 3"});
    EXPECT_EQ(FakeJournal::instance().withPrefix("delete").size(), 26u);
}

namespace {

// A machine with only the external accelerator, so the default on-board choice cannot be met.
class MachineWithoutOnBoard : public DocumentTest {
protected:
    MachineWithoutOnBoard() : DocumentTest(false, true) {}
};

}  // namespace

TEST_F(MachineWithoutOnBoard, DefaultSettingsMessageIsShownOncePerRun)
{
    CQuarzelDoc doc;
    newProject(doc);
    // The reset fits the default settings a second time; the message must not come again.
    doc.DeleteContents();
    ASSERT_EQ(env.messages.shown.size(), 1u);
    // Searching backwards from position 0 can only match at the start, so this tests how the text
    // begins and leaves the rest open.
    EXPECT_EQ(env.messages.shown[0].text.rfind("Quarzel can not use the default display settings", 0), 0u);
    EXPECT_EQ(env.messages.shown[0].caption, "Quarzel 99 Vela");
    EXPECT_EQ(doc.driver, env.machine.external());
    EXPECT_EQ(doc.project->templateFile.settings.platform, 1u);
}

TEST_F(DocumentTest, ASavedProjectLoadsBackEqual)
{
    CQuarzelDoc doc;
    newProject(doc);
    doc.project->project.name = "Bench Run";
    doc.project->project.comments = "two lines\nof comment";
    Struct_Template& settings = doc.project->templateFile.settings;
    settings.benchmarkLooping = 1;
    settings.repeatCount = 3;
    // Three tests in an order that is neither the run order nor sorted, so a load that rebuilt the
    // selection would show.
    settings.selectedCount = 3;
    settings.selectedTests[0] = 5;
    settings.selectedTests[1] = 1;
    settings.selectedTests[2] = 3;
    const std::string path = folder() + "/bench.qzp";
    ASSERT_TRUE(doc.DoSave(path.c_str()));
    EXPECT_EQ(doc.projectFolder, folder());

    CQuarzelDoc loaded;
    env.app->setActiveDocument(&loaded);
    ASSERT_TRUE(loaded.OnOpenDocument(path.c_str()));
    EXPECT_EQ(loaded.project->project, doc.project->project);
    EXPECT_EQ(loaded.project->templateFile.settings, doc.project->templateFile.settings);
    EXPECT_EQ(loaded.project->results, doc.project->results);
    EXPECT_EQ(loaded.project->systemInfo.onBoardAccelerator.acceleratorName, "Onboard Card");
    // Saved again within the same second, the loaded project gives the same bytes.
    const std::string again = folder() + "/again.qzp";
    ASSERT_TRUE(loaded.DoSave(again.c_str()));
    // Equal bytes also cover fields that the comparisons above do not name. It works because the
    // seed clock stands still.
    EXPECT_EQ(readFile(again), readFile(path));
    EXPECT_EQ(loaded.projectFolder, folder());
    EXPECT_EQ(loaded.driver, env.machine.onBoard());
    EXPECT_TRUE(env.messages.shown.empty());
}

TEST_F(DocumentTest, OpeningAMissingFileFailsSilentlyAndAForeignFileWithItsMessage)
{
    CQuarzelDoc doc;
    newProject(doc);
    EXPECT_FALSE(doc.OnOpenDocument((folder() + "/missing.qzp").c_str()));
    EXPECT_TRUE(env.messages.shown.empty());

    const std::string foreign = folder() + "/notes.qzp";
    // The text starts like a project file, so it is the content after it that has to be refused.
    writeFile(foreign, "Quarzel Project File\n but not really one");
    EXPECT_FALSE(doc.OnOpenDocument(foreign.c_str()));
    EXPECT_EQ(texts(), std::vector<std::string>{foreign + " is not a valid Quarzel file."});
    EXPECT_EQ(doc.elementList.count(), 26u);  // a usable new project again
}

TEST_F(DocumentTest, ASaveThatCannotBeWrittenReportsAndKeepsTheOldFile)
{
    CQuarzelDoc doc;
    newProject(doc);
    const std::string path = folder() + "/keep.qzp";
    ASSERT_TRUE(doc.DoSave(path.c_str()));
    // The good save is kept in memory to prove afterwards that the failed one changed no byte.
    const std::string saved = readFile(path);

    // Picture names the image cannot hold: the codec refuses, nothing reaches the file.
    Struct_Results& results = doc.project->results;
    // Sixteen pictures and as many thumbnails in both sets, with names of 1000 characters, come to
    // 64,000 characters of names alone.
    results.pictureCount1 = results.pictureCount2 = 16;
    for (auto* names : {&results.pictures1, &results.thumbnails1, &results.pictures2, &results.thumbnails2})
        names->fill(std::string(1000, 'p'));
    EXPECT_FALSE(doc.DoSave(path.c_str()));
    EXPECT_EQ(texts(), std::vector<std::string>{"Error writing " + path + " file."});
    EXPECT_EQ(readFile(path), saved);
}

namespace {

// A folder nobody may write into while the object lives: its permissions, and for a user that
// ignores them (root) the immutable attribute where the file system has one.
class ReadOnlyFolder {
public:
    // Reading and searching stay allowed, so the old project can still be opened. If the folder is
    // writable even so, the permissions do not bind this user and the attribute is tried.
    explicit ReadOnlyFolder(const std::string& path) : m_path(path)
    {
        std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        if (access(path.c_str(), W_OK) == 0 && setImmutable(true))
            m_immutable = true;
    }
    ~ReadOnlyFolder()
    {
        // The attribute has to go first: while it is set, the permissions of the folder cannot be
        // changed back.
        if (m_immutable)
            setImmutable(false);
        std::filesystem::permissions(m_path, std::filesystem::perms::owner_all);
    }
    // Tries to create a file instead of trusting the permissions, since neither means may have
    // worked. A probe that succeeds is deleted again.
    bool holds() const
    {
        const std::string probe = m_path + "/probe";
        const int fd = open(probe.c_str(), O_CREAT | O_WRONLY, 0600);
        if (fd < 0)
            return true;
        close(fd);
        unlink(probe.c_str());
        return false;
    }

private:
    // Reads the folder's attributes and writes them back with one bit changed, so the others
    // survive. If reading fails, nothing is written. Returns false when the file system has no
    // such attribute or the user may not set it.
    bool setImmutable(bool on) const
    {
        const int fd = open(m_path.c_str(), O_RDONLY | O_DIRECTORY);
        if (fd < 0)
            return false;
        int flags = 0;
        bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        done = done && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        close(fd);
        return done;
    }

    std::string m_path;
    // True only when this object set the attribute, so the destructor does not clear one it did
    // not set.
    bool m_immutable = false;
};

}  // namespace

TEST_F(DocumentTest, ASaveIntoAReadOnlyFolderReportsAndKeepsTheOldFile)
{
    CQuarzelDoc doc;
    newProject(doc);
    const std::string locked = folder() + "/locked";
    const std::string path = locked + "/keep.qzp";
    std::filesystem::create_directory(locked);
    ASSERT_TRUE(doc.DoSave(path.c_str()));
    const std::string saved = readFile(path);
    {
        // The block ends the lock before the old file is compared and before the temporary folder
        // is removed. A skipped test leaves through the destructor too.
        ReadOnlyFolder readOnly(locked);
        if (!readOnly.holds())
            GTEST_SKIP() << "no way to make a folder read-only for this user";
        // Without a change, a save that did go through could write the same bytes and pass
        // unnoticed.
        doc.project->project.name = "changed";
        EXPECT_FALSE(doc.DoSave(path.c_str()));
    }
    EXPECT_EQ(texts(), std::vector<std::string>{"Error writing " + path + " file."});
    EXPECT_EQ(readFile(path), saved);
}

TEST_F(DocumentTest, PicturesAreCopiedBesideTheProjectUnderABaseNameOfTheirOwn)
{
    const std::string temp = File->getTempFolder();
    // All four projects take their pictures from the same two temporary files, which are rewritten
    // before each save.
    const std::string picture = "Quality/IQ01I_DocTest.bmp", thumbnail = "Quality/IQ01T_DocTest.bmp";
    std::vector<std::string> savedPictures;
    // Two names have a dot inside: only the last extension may be cut, or Run.a and Run.b would
    // both become Run and share their pictures. The other two have no extension at all.
    for (const char* name : {"Run.a.qzp", "Run.b.qzp", "First", "Second"}) {
        // The content names its project, so a copy that was overwritten by a later save would be
        // recognised.
        writeFile(temp + picture, std::string("picture of ") + name);
        writeFile(temp + thumbnail, std::string("thumbnail of ") + name);
        CQuarzelDoc doc;
        newProject(doc);
        Struct_Results& results = doc.project->results;
        results.pictureCount1 = 1;
        // The project stores picture paths with a backslash, while the files on disk are reached
        // with a forward slash.
        results.pictures1[0] = "Quality\\IQ01I_DocTest.bmp";
        results.thumbnails1[0] = "Quality\\IQ01T_DocTest.bmp";
        // Marks the picture as still lying in the temporary folder; the save copies it and clears
        // the mark.
        doc.picturesInTemp1[0] = 1;
        ASSERT_TRUE(doc.DoSave((folder() + "/" + name).c_str()));
        savedPictures.push_back(results.pictures1[0]);
        EXPECT_EQ(doc.picturesInTemp1[0], 0);

        // Saved again in place: the picture is not copied onto itself.
        ASSERT_TRUE(doc.DoSave((folder() + "/" + name).c_str()));
        EXPECT_EQ(results.pictures1[0], savedPictures.back());
    }
    // The temporary folder is not the test's own, so the two files have to be removed by hand.
    std::filesystem::remove(temp + picture);
    std::filesystem::remove(temp + thumbnail);

    EXPECT_EQ(savedPictures, (std::vector<std::string>{"Quality\\IQ01I_Run.a.bmp", "Quality\\IQ01I_Run.b.bmp",
                                                       "Quality\\IQ01I_First.bmp", "Quality\\IQ01I_Second.bmp"}));
    EXPECT_EQ(readFile(folder() + "/Quality/IQ01I_Run.a.bmp"), "picture of Run.a.qzp");
    EXPECT_EQ(readFile(folder() + "/Quality/IQ01I_Run.b.bmp"), "picture of Run.b.qzp");
    EXPECT_EQ(readFile(folder() + "/Quality/IQ01T_Run.b.bmp"), "thumbnail of Run.b.qzp");
    EXPECT_EQ(readFile(folder() + "/Quality/IQ01I_First.bmp"), "picture of First");
    EXPECT_EQ(readFile(folder() + "/Quality/IQ01T_Second.bmp"), "thumbnail of Second");
}

TEST_F(DocumentTest, WithoutThePicturesChoiceTheListsAreSavedEmpty)
{
    CQuarzelDoc doc;
    newProject(doc);
    doc.project->results.pictureCount1 = 1;
    // The file need not exist: with the choice off, the lists are emptied and no picture is
    // copied.
    doc.project->results.pictures1[0] = "Quality\\IQ01I_LastI.bmp";
    CQuarzelDoc::savePictures = false;
    ASSERT_TRUE(doc.DoSave((folder() + "/plain.qzp").c_str()));
    EXPECT_EQ(doc.project->results.pictureCount1, 0u);
    EXPECT_EQ(doc.project->results.pictures1[0], "");
    // Not even an empty picture folder is made.
    EXPECT_FALSE(std::filesystem::exists(folder() + "/Quality"));
}

namespace {

// A machine with one accelerator, at most two frame buffers and two processor choices, so settings
// from a better one have to be lowered.
class SmallMachine : public DocumentTest {
protected:
    SmallMachine() : DocumentTest(true, false)
    {
        // The limits are set before a document exists, so the first fitting of a new project
        // already sees them.
        env.machine.maxFrameBuffers = 2;
        env.machine.usableCpuChoices = {1, 2};
    }

    // A new project here starts with the default-settings message; the tests look past it.
    CQuarzelDoc& newSmallProject(CQuarzelDoc& doc)
    {
        newProject(doc);
        env.messages.shown.clear();
        return doc;
    }
};

}  // namespace

TEST_F(SmallMachine, LoadingTellsOfEveryChangedSettingAndClearsTheResults)
{
    CQuarzelDoc doc;
    newSmallProject(doc);
    Struct_Template& settings = doc.project->templateFile.settings;
    // Each value from here on is beyond this machine: no external card, too large a picture, a
    // third buffer, a deeper z-buffer and a processor choice outside 1 and 2.
    settings.platform = 1;
    settings.width = 2048;
    settings.height = 1536;
    settings.colorBits = 24;
    settings.frameBuffers = 3;
    settings.zBits = 32;
    settings.cpuOptimization = 4;
    doc.project->systemInfo.externalAcceleratorInfo.acceleratorName = "Old Card";
    // A result to lose; without it the check for empty results would prove nothing.
    doc.project->results.game1Result.value = 40.0f;

    doc.fitSettingsToHardware(true);
    // One message per changed setting, card first, and the general one last. The old card's name
    // comes from the project and the new one from the machine.
    EXPECT_EQ(texts(), (std::vector<std::string>{
                           "Old Card card not installed. Changing display card to Onboard Card.",
                           "Cannot use 2048*1536*24bit resolution, changing display resolution to 1600*1200*16bit.",
                           "Not enough memory for triple, using double.",
                           "Cannot use 32-bit z-buffer, switching to 16-bit z-buffer.",
                           "Cannot use AMD 3DNow!(tm), switching to Intel(r) Pentium(r) III.",
                           "Project settings have been loaded to Quarzel.\nIf you wish to view the results, system "
                           "info and other\ndata in the project file, please use Tallyview.",
                       }));
    for (const ShownMessage& message : env.messages.shown) {
        EXPECT_EQ(message.caption, "Loading Project...");
        EXPECT_EQ(message.style, MB_ICONEXCLAMATION);
    }
    EXPECT_TRUE(doc.project->results.isEmpty());
    // The driver follows the corrected platform, so settings and driver agree again.
    EXPECT_EQ(doc.driver, env.machine.onBoard());
    EXPECT_EQ(settings.platform, 0u);
}

TEST_F(SmallMachine, ImportingATemplateFitsItButKeepsTheResults)
{
    CQuarzelDoc doc;
    newSmallProject(doc);
    Struct_Template& settings = doc.project->templateFile.settings;
    // Two buffers are within this machine's limit, so the import has nothing to lower and shows no
    // message about it.
    settings.frameBuffers = 2;
    settings.repeatCount = 5;
    const std::string path = folder() + "/settings.qzt";
    ASSERT_TRUE(doc.exportTemplate(path.c_str()));

    // Changed after the export, so only the imported file can bring the 5 back.
    settings.repeatCount = 1;
    doc.project->results.game1Result.value = 40.0f;
    ASSERT_TRUE(doc.importTemplate(path.c_str()));
    EXPECT_EQ(settings.repeatCount, 5u);
    // Importing replaces settings only; the result set after the export is still there.
    EXPECT_EQ(doc.project->results.game1Result.value, 40.0f);
    EXPECT_EQ(texts(), (std::vector<std::string>{"Template exported succesfully.", "Template imported succesfully."}));
}

TEST_F(DocumentTest, ImportingSomethingElseIsReportedAndChangesNothing)
{
    CQuarzelDoc doc;
    newProject(doc);
    const std::string path = folder() + "/bench.qzp";
    ASSERT_TRUE(doc.DoSave(path.c_str()));  // a project, not a template
    // A copy, because the comparison below needs the values from before the refused import.
    const Struct_Template before = doc.project->templateFile.settings;
    EXPECT_FALSE(doc.importTemplate(path.c_str()));
    EXPECT_EQ(doc.project->templateFile.settings, before);
    ASSERT_EQ(env.messages.shown.size(), 1u);
    EXPECT_EQ(env.messages.shown[0].caption, "Quarzel Error");
    EXPECT_EQ(env.messages.shown[0].text, path + " is not a valid Quarzel file.");
}
