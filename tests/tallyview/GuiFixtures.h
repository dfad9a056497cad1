#pragma once
// What the Tallyview window tests share: the application (offscreen, with private settings
// and runtime folders) and a prompt service that records boxes and answers from a script (its
// print dialog sends the reports to a PDF file).

#include "vcl/Prompts.h"

#include <QPrinter>

#include <deque>
#include <string>
#include <vector>

// Makes the one application of the test program, once.
void StartTestApplication();

// A 24-bit BMP whose every pixel differs from its neighbours, so that shifts and stretches show;
// its folders are made.
void writePicture(const std::string& path, int width, int height, int seed);

class ScriptedPrompts : public PromptService {
public:
    std::vector<std::string> messages;  // "caption: text"
    std::deque<DialogResult> answers;
    std::deque<FileDialogAnswer> files;
    std::vector<FileDialogRequest> requests;

    DialogResult message(QWidget*, const QString& text, const QString& caption, DialogButtons buttons,
                         DialogIcon) override
    {
        messages.push_back((caption + ": " + text).toStdString());
        if (answers.empty())
            return buttons == DialogButtons::Ok ? DialogResult::Ok : DialogResult::Cancel;
        const DialogResult answer = answers.front();
        answers.pop_front();
        return answer;
    }
    FileDialogAnswer openFiles(QWidget*, const FileDialogRequest& request) override { return next(request); }
    FileDialogAnswer saveFile(QWidget*, const FileDialogRequest& request) override { return next(request); }
    bool exception(QWidget*, const QString& text, bool) override
    {
        messages.push_back("Exception: " + text.toStdString());
        return false;
    }
    // Empty: the dialog is cancelled; otherwise the report goes to this PDF file.
    QString printTo;
    bool printDialog(QWidget*, QPrinter& printer) override
    {
        if (printTo.isEmpty())
            return false;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(printTo);
        return true;
    }
    bool pageSetupDialog(QWidget*, QPrinter&) override { return false; }

private:
    FileDialogAnswer next(const FileDialogRequest& request)
    {
        requests.push_back(request);
        if (files.empty())
            return {};
        FileDialogAnswer answer = files.front();
        files.pop_front();
        return answer;
    }
};

inline FileDialogAnswer chosen(const std::string& path, int filterIndex = 1)
{
    return {true, {QString::fromStdString(path)}, filterIndex};
}
