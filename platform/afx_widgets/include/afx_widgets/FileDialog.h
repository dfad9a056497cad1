#pragma once
// The file dialog of the framework, replaceable so that tests answer it. Filters are given the
// framework's way: "Quarzel Projects (*.qzp)|*.qzp||".

#include <string>

class QWidget;

struct FilePromptRequest {
    bool open = true;
    std::string title;
    std::string filter;
    std::string defaultExtension;  // ".qzp": added to a typed name without extension
    std::string initialName;       // proposed file name or path
    // A check box below the dialog: it shows *option and, however the dialog ends, stores its
    // state there. None without an option.
    std::string optionText;
    bool* option = nullptr;
};

class FilePromptService {
public:
    virtual ~FilePromptService();
    // The chosen path; "" when the user cancelled.
    virtual std::string prompt(QWidget* owner, const FilePromptRequest& request) = 0;
};

// Installs the service (none: the real dialog); returns the one before. Not owned.
FilePromptService* setFilePromptService(FilePromptService* service);

std::string AfxPromptFileName(QWidget* owner, const FilePromptRequest& request);
