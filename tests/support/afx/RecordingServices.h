#pragma once
// The framework's replaceable services for tests: message boxes that record instead of showing,
// and a launcher that records instead of starting. Each installs itself for its lifetime.

#include "afx/MessageBox.h"
#include "os/ProcessLauncher.h"

#include <string>
#include <vector>

struct ShownMessage {
    std::string caption;
    std::string text;
    UINT style;
    const void* owner = nullptr;
};

class RecordingMessageBoxes : public MessageBoxService {
public:
    RecordingMessageBoxes();
    ~RecordingMessageBoxes() override;

    int show(const void* owner, const char* text, const char* caption, UINT style) override;

    std::vector<ShownMessage> shown;
    int answer = IDOK;

private:
    MessageBoxService* m_before;
};

class RecordingLauncher : public ProcessLauncher {
public:
    RecordingLauncher();
    ~RecordingLauncher() override;

    bool start(const std::string& program, const std::vector<std::string>& arguments) override;

    struct Start {
        std::string program;
        std::vector<std::string> arguments;
    };
    std::vector<Start> started;
    bool succeed = true;

private:
    ProcessLauncher* m_before;
};
