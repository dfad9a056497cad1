/*
 * Each recorder installs itself on construction and puts back the service it replaced on
 * destruction, so nested recorders must end in reverse order.
 */
#include "RecordingServices.h"

RecordingMessageBoxes::RecordingMessageBoxes() : m_before(setMessageBoxService(this)) {}

RecordingMessageBoxes::~RecordingMessageBoxes()
{
    setMessageBoxService(m_before);
}

int RecordingMessageBoxes::show(const void* owner, const char* text, const char* caption, UINT style)
{
    // The owner is kept as a bare pointer, for comparing only.
    shown.push_back({caption, text, style, owner});
    return answer;
}

RecordingLauncher::RecordingLauncher() : m_before(setProcessLauncher(this)) {}

RecordingLauncher::~RecordingLauncher()
{
    setProcessLauncher(m_before);
}

bool RecordingLauncher::start(const std::string& program, const std::vector<std::string>& arguments)
{
    started.push_back({program, arguments});
    return succeed;
}
