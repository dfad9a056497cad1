/*
 * Gives the data code one global access point to the main window, along with the program folder
 * and the message helpers. All messages end in Prompt, which passes them to the registered site
 * or, when there is none, to stderr.
 */
#include "tv_data/MainFormSite.h"

#include "tv_data/CommonTexts.h"

#include <cstdarg>
#include <cstdio>

TreeNode::~TreeNode() = default;
ChildWindow::~ChildWindow() = default;
MainFormSite::~MainFormSite() = default;

bool ChildWindow::ShowProject(CProject&)
{
    return false;
}

void ChildWindow::RefreshStatus() {}

namespace {
MainFormSite* g_site = nullptr;
std::string g_programFolder = "./";
constexpr size_t kMessageLimit = 255;
}

MainFormSite* MainForm()
{
    return g_site;
}

// Only the pointer is kept; nothing here deletes the site.
void SetMainForm(MainFormSite* site)
{
    g_site = site;
}

const std::string& ProgramFolder()
{
    return g_programFolder;
}

void SetProgramFolder(const std::string& folder)
{
    // A non-empty folder is kept with a final slash, so "/opt/x" becomes "/opt/x/" and file names
    // can be appended directly.
    g_programFolder = folder.empty() || folder.back() == '/' ? folder : folder + "/";
}

TAnswer Prompt(const std::string& text, const std::string& caption, TButtons buttons, TIcon icon)
{
    // With nobody to ask, any question is answered with Cancel, which makes OpenProject leave an
    // existing project untouched.
    if (!g_site) {
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
        return buttons == TButtons::Ok ? TAnswer::Ok : TAnswer::Cancel;
    }
    return g_site->Prompt(text, caption, buttons, icon);
}

void ShowMessageFmt(const char* format, ...)
{
    char text[kMessageLimit + 1];
    va_list args;
    va_start(args, format);
    // Longer texts are cut to 255 characters plus the terminator.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    Prompt(text, "Tallyview", TButtons::Ok, TIcon::Warning);
}

void ShowMessage(const std::string& text)
{
    Prompt(text, "Tallyview", TButtons::Ok, TIcon::None);
}
