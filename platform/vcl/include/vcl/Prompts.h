#pragma once
// Boxes and dialogs go through one replaceable service: the system's real dialogs, or a
// script in tests. Texts are shown as plain text, never as rich text.

#include <QString>
#include <QStringList>

class QPrinter;
class QWidget;

// YesNoCancelNoFirst: No is the default button.
enum class DialogButtons { Ok, YesNo, YesNoCancel, YesNoCancelAll, YesNoCancelNoFirst };
enum class DialogIcon { None, Information, Warning, Error };
enum class DialogResult { Ok, Yes, No, Cancel, All };

struct FileDialogRequest {
    QString title;
    QString initialFolder;
    QString fileName;
    // The class library's form: "Description|*.a;*.b|Description|*.c".
    QString filter;
    int filterIndex = 1;  // 1-based; 0 counts as 1
    bool multiSelect = false;
};

struct FileDialogAnswer {
    bool accepted = false;
    QStringList files;
    int filterIndex = 1;
};

class PromptService {
public:
    virtual ~PromptService();
    virtual DialogResult message(QWidget* parent, const QString& text, const QString& caption,
                                 DialogButtons buttons, DialogIcon icon) = 0;
    virtual FileDialogAnswer openFiles(QWidget* parent, const FileDialogRequest& request) = 0;
    // Asks before a file that exists is replaced.
    virtual FileDialogAnswer saveFile(QWidget* parent, const FileDialogRequest& request) = 0;
    // The exception dialog: true when the user ends the program.
    virtual bool exception(QWidget* parent, const QString& text, bool canContinue) = 0;
    // Both set up the printer the reports go to.
    virtual bool printDialog(QWidget* parent, QPrinter& printer) = 0;
    virtual bool pageSetupDialog(QWidget* parent, QPrinter& printer) = 0;
};

// The service in use (the system's until another is installed); returns the one before.
PromptService& Prompts();
PromptService* SetPromptService(PromptService* service);

// "Quarzel Files (*.qzp, *.qzb)|*.qzp;*.qzb" as the file dialogs want it.
QStringList QtFileFilters(const QString& filter);
