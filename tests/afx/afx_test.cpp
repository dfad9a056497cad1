// The non-visual framework: idle loop, string ring, key edges, profile stores, document saving.

#include "CoreTestEnvironment.h"

#include "afx/CDocument.h"
#include "afx/CWinApp.h"
#include "afx/ProfileStore.h"
#include "quarzel/QuarzelApp.h"
#include "yr_core/FileArchive.h"
#include "yr_core/R_Exception.h"

#include <QCoreApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

QCoreApplication& qtCore()
{
    static int argc = 1;
    static char name[] = "quarzel_core_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* core = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    return *(core ? core : QCoreApplication::instance());
}

// Records the idle counts it is called with; asks for more until it has seen `wanted` calls
// in a row, posts one event after the first streak, and quits after the second.
class IdleRecorder : public CWinApp {
public:
    std::vector<long> counts;
    int streaks = 0;

    BOOL OnIdle(long count) override
    {
        counts.push_back(count);
        if (count < 2)
            return TRUE;
        if (++streaks == 1)
            QTimer::singleShot(0, &qtCore(), [this] { counts.push_back(-1); });  // an event
        else
            PostQuitMessage(7);
        return FALSE;
    }
};

}  // namespace

TEST(WinApp, RunCallsIdleWhileAskedAndStartsCountingAgainAfterAnEvent)
{
    qtCore();
    IdleRecorder app;
    EXPECT_EQ(app.Run(), 7);
    // 0, 1, 2 (sleep until the event), the event, then 0, 1, 2 again.
    EXPECT_EQ(app.counts, (std::vector<long>{0, 1, 2, -1, 0, 1, 2}));
}

TEST(MessageBox, BoxesWithoutAnOwnerOfTheirOwnBelongToTheApplicationsWindow)
{
    RecordingMessageBoxes boxes;
    const int mainWindow = 0, dialog = 0;
    AfxMessageBox("before the window exists");
    setMessageBoxOwner(&mainWindow);
    AfxMessageBox("framework box");
    AfxShowMessageBox(nullptr, "application box", "caption", MB_OK);
    AfxShowMessageBox(&dialog, "box of a dialog", "caption", MB_OK);
    setMessageBoxOwner(nullptr);
    std::vector<const void*> owners;
    for (const ShownMessage& message : boxes.shown)
        owners.push_back(message.owner);
    EXPECT_EQ(owners, (std::vector<const void*>{nullptr, &mainWindow, &mainWindow, &dialog}));
}

TEST(QuarzelApp, LoadStringHandsOutEightBuffersInTurn)
{
    char* first = CQuarzelApp::loadString(61580);
    EXPECT_STREQ(first, "Benchmark Aborted!");
    for (int i = 0; i < 7; ++i)
        EXPECT_NE(CQuarzelApp::loadString(61473), first);
    EXPECT_STREQ(first, "Benchmark Aborted!");  // still valid after seven further calls
    char* ninth = CQuarzelApp::loadString(61494);
    EXPECT_EQ(ninth, first);
    EXPECT_STREQ(ninth, "My Project");
    EXPECT_STREQ(CQuarzelApp::loadString(1), "");
}

namespace {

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
    std::ofstream(path, std::ios::binary) << "123456789";
    EXPECT_EQ(CQuarzelApp::fileCrc32(path.c_str()), 0xCBF43926u);
    EXPECT_EQ(CQuarzelApp::fileCrc32((path + ".missing").c_str()), 0u);
}

TEST(ProfileStore, SettingsStoreKeepsSectionsAcrossInstances)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.path());
    {
        auto store = makeSettingsProfileStore("Korvanta Corporation", "Quarzel 99 Vela");
        EXPECT_TRUE(store->writeInt("Frame", "Top", -5));
        EXPECT_TRUE(store->writeString("Toolbar\\Toolbar", "State", "docked"));
    }
    auto store = makeSettingsProfileStore("Korvanta Corporation", "Quarzel 99 Vela");
    EXPECT_EQ(store->getInt("Frame", "Top", 0), -5);
    EXPECT_EQ(store->getInt("Frame", "Left", 42), 42);
    EXPECT_EQ(store->getString("Toolbar\\Toolbar", "State", ""), "docked");
    EXPECT_TRUE(std::filesystem::exists(folder.path().toStdString() + "/Korvanta Corporation/Quarzel 99 Vela.conf"));
}

namespace {

// A document of one text line.
class LineDocument : public CDocument {
public:
    std::string line;
    bool failSerialize = false;

    void DeleteContents() override { line.clear(); }
    void Serialize(CArchive& archive) override
    {
        if (archive.IsStoring()) {
            archive.Write(line.data(), line.size());
            if (failSerialize) {
                R_Exception e;
                e.setError("disk full");
                R_throw(e);
            }
        } else {
            line.resize(archive.GetLength());
            archive.Read(line.data(), line.size());
        }
    }
};

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST(Document, AFailedSaveKeepsThePreviousFileAndReportsIt)
{
    CoreTestEnvironment env;
    QTemporaryDir folder;
    const std::string path = folder.path().toStdString() + "/doc.txt";

    LineDocument doc;
    doc.line = "first";
    doc.SetModifiedFlag();
    ASSERT_TRUE(doc.DoSave(path.c_str()));
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(doc.GetPathName(), path);
    EXPECT_EQ(doc.GetTitle(), "doc.txt");

    doc.line = "second, longer";
    doc.failSerialize = true;
    EXPECT_FALSE(doc.DoSave(""));
    EXPECT_EQ(readFile(path), "first");
    ASSERT_EQ(env.messages.shown.size(), 1u);
    EXPECT_EQ(env.messages.shown[0].text, "disk full");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path().toStdString()),
                            std::filesystem::directory_iterator{}),
              1);  // no temporary file left behind

    LineDocument reader;
    ASSERT_TRUE(reader.OnOpenDocument(path.c_str()));
    EXPECT_EQ(reader.line, "first");
}
