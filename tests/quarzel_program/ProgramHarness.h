#pragma once
// The quarzel program in the test's own process, on the real display (Xvfb), with private
// settings, data and temporary folders, recorded message boxes and a file dialog that answers
// with a fixed path. Start-up runs with short waits; pass() does one pass of the program's
// message loop (events of Qt and of the display window, then one idle call).

#include "afx/MessageBox.h"
#include "afx_widgets/FileDialog.h"
#include "quarzel_windows/CQuarzelProgram.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct ShownBox {
    std::string caption;
    std::string text;
};

class RecordingBoxes : public MessageBoxService {
public:
    int show(const void*, const char* text, const char* caption, UINT style) override;
    std::vector<ShownBox> shown;
    int questionAnswer = IDNO;  // the answer to Yes/No questions
};

class FixedFilePrompt : public FilePromptService {
public:
    std::string prompt(QWidget*, const FilePromptRequest&) override { return path; }
    std::string path;
};

class ProgramHarness {
public:
    // Private XDG folders and HOME under a new temporary folder; a Qt application on the
    // display. Call once per test process, before anything reads those folders.
    static void setUpProcess();
    static const std::string& homeFolder();

    // openingChoice: the opening screen's button to press (1061 new, ...).
    explicit ProgramHarness(int openingChoice = 1061);
    ~ProgramHarness();

    CQuarzelProgram& program() { return *m_program; }
    BOOL start();
    void pass();
    // Passes until done() or the seconds run out; true when done() came true.
    bool passUntil(const std::function<bool()>& done, double seconds = 10.0);
    // Ends the program the way closing the main window does (placement saved).
    int exit();

    RecordingBoxes boxes;
    FixedFilePrompt filePrompt;

private:
    CQuarzelProgram* m_raw = nullptr;
    std::unique_ptr<CQuarzelProgram> m_program;
    MessageBoxService* m_boxesBefore;
    FilePromptService* m_promptBefore;
    long m_idleCount = 0;
};

// Tests of the program on the display: skipped without one; the harness's process set-up once.
class DisplayedProgramTest : public testing::Test {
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

// The picture as a PNG file of the test output folder (made when missing); its path.
std::string savePicture(const QImage& image, const std::string& name);
