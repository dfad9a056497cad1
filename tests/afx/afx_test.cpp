// The non-visual framework: idle loop, message box owners, profile stores, document saving.

#include "RecordingServices.h"

#include "afx/CDocument.h"
#include "afx/CWinApp.h"
#include "os/ProfileStore.h"
#include "yr_core/R_Exception.h"

#include <QCoreApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <vector>

namespace {

// Gives the tests one shared application object, created on first use unless one already exists.
// The arguments are static because QCoreApplication keeps referring to them for as long as it
// lives.
QCoreApplication& qtCore()
{
    static int argc = 1;
    static char name[] = "afx_tests";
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

    // Counts 0 and 1 ask for another call and count 2 ends the streak, so each streak records 0,
    // 1, 2.
    BOOL OnIdle(long count) override
    {
        counts.push_back(count);
        if (count < 2)
            return TRUE;
        // The timer fires from the event loop and records -1, which cannot be mistaken for an idle
        // count. It also wakes the loop, which starts the second streak; that one posts the exit
        // code 7 that Run must return.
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
    // Only the addresses of these two variables matter: they stand for windows and are compared as
    // owners.
    const int mainWindow = 0, dialog = 0;
    AfxMessageBox("before the window exists");
    setMessageBoxOwner(&mainWindow);
    AfxMessageBox("framework box");
    AfxShowMessageBox(nullptr, "application box", "caption", MB_OK);
    AfxShowMessageBox(&dialog, "box of a dialog", "caption", MB_OK);
    // The owner is shared state and points to a local variable, so it must be cleared before the
    // test ends.
    setMessageBoxOwner(nullptr);
    std::vector<const void*> owners;
    for (const ShownMessage& message : boxes.shown)
        owners.push_back(message.owner);
    // In order: no owner is set yet, the framework box takes the main window, a null owner falls
    // back to it, and an explicit owner is kept.
    EXPECT_EQ(owners, (std::vector<const void*>{nullptr, &mainWindow, &mainWindow, &dialog}));
}

TEST(ProfileStore, SettingsStoreKeepsSectionsAcrossInstances)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The redirection has to come before the first store is made, so that the test writes to the
    // temporary folder and not to the user's own settings.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.path());
    {
        // The inner scope destroys this store before the second one is created, so the values read
        // below must have outlived the first instance.
        auto store = makeSettingsProfileStore("Korvanta Corporation", "Quarzel 99 Vela");
        EXPECT_TRUE(store->writeInt("Frame", "Top", -5));
        EXPECT_TRUE(store->writeString("Toolbar\\Toolbar", "State", "docked"));
    }
    auto store = makeSettingsProfileStore("Korvanta Corporation", "Quarzel 99 Vela");
    EXPECT_EQ(store->getInt("Frame", "Top", 0), -5);
    // "Left" was not written, so the default must come back; 42 differs from the 0 used above to
    // make that visible.
    EXPECT_EQ(store->getInt("Frame", "Left", 42), 42);
    EXPECT_EQ(store->getString("Toolbar\\Toolbar", "State", ""), "docked");
    EXPECT_TRUE(std::filesystem::exists(folder.path().toStdString() + "/Korvanta Corporation/Quarzel 99 Vela.conf"));
}

namespace {

// A document of one text line.
class LineDocument : public CDocument {
public:
    std::string line;
    // Runs once the line is written or read, to fail half-way.
    std::function<void()> fault;

    void DeleteContents() override { line.clear(); }
    // Handles both directions. When loading, the string is sized to the archive's length before
    // the bytes are read into it. The fault comes last, so a failing save has already written its
    // data and a failing open has already filled the line.
    void Serialize(CArchive& archive) override
    {
        if (archive.IsStoring()) {
            archive.Write(line.data(), line.size());
        } else {
            line.resize(archive.GetLength());
            archive.Read(line.data(), line.size());
        }
        if (fault)
            fault();
    }
};

std::string readFile(const std::string& path)
{
    // Binary mode keeps the bytes as they are, without line end translation.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST(Document, AFailedSaveKeepsThePreviousFileAndReportsIt)
{
    RecordingMessageBoxes messages;
    QTemporaryDir folder;
    const std::string path = folder.path().toStdString() + "/doc.txt";

    LineDocument doc;
    doc.line = "first";
    doc.SetModifiedFlag();
    // This save succeeds and sets the state the failure is measured against: the flag is cleared,
    // and path and title come from the file name.
    ASSERT_TRUE(doc.DoSave(path.c_str()));
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(doc.GetPathName(), path);
    EXPECT_EQ(doc.GetTitle(), "doc.txt");

    doc.line = "second, longer";
    // The fault strikes after the new text went to the archive, so the old file survives only if
    // saving does not write over it directly. The new text is longer and differs from the start,
    // so even a partial overwrite would show.
    doc.fault = [] { R_raise("disk full"); };
    EXPECT_FALSE(doc.DoSave(""));
    EXPECT_EQ(readFile(path), "first");
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "disk full");
    // Counts the folder's entries: doc.txt must be the only one.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path().toStdString()),
                            std::filesystem::directory_iterator{}),
              1);  // no temporary file left behind

    // A second document opens the file to show that it still loads, not merely that its bytes
    // match.
    LineDocument reader;
    ASSERT_TRUE(reader.OnOpenDocument(path.c_str()));
    EXPECT_EQ(reader.line, "first");
}

TEST(Document, RunningOutOfMemoryInSaveOrOpenIsReportedWithItsText)
{
    RecordingMessageBoxes messages;
    QTemporaryDir folder;
    const std::string path = folder.path().toStdString() + "/doc.txt";
    LineDocument doc;
    doc.line = "first";
    ASSERT_TRUE(doc.DoSave(path.c_str()));

    doc.line = "second";
    // std::bad_alloc comes from the standard library and carries no message for the user, so the
    // text expected below has to be supplied by the framework.
    doc.fault = [] { throw std::bad_alloc(); };
    EXPECT_FALSE(doc.DoSave(""));
    EXPECT_EQ(readFile(path), "first");

    LineDocument reader;
    reader.fault = [] { throw std::bad_alloc(); };
    EXPECT_FALSE(reader.OnOpenDocument(path.c_str()));
    // The line already held "first" when the fault ran, so an empty line shows that the failed
    // open cleared the half-loaded contents.
    EXPECT_EQ(reader.line, "");

    // One box from the failed save and one from the failed open; the successful save shows none.
    ASSERT_EQ(messages.shown.size(), 2u);
    for (const ShownMessage& shown : messages.shown)
        EXPECT_EQ(shown.text, "Out of system memory resources");
}
