/*
 * Shows message boxes and file, print and page setup dialogs behind one replaceable service.
 * Callers go through Prompts, which returns the service that was set or else the one built on Qt's
 * dialogs. Both file dialogs share one routine that turns the request into dialog settings and the
 * user's choice into an answer.
 */
#include "vcl/Prompts.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>

PromptService::~PromptService() = default;

// Takes pairs of name and patterns split by bars: "Text|*.txt;*.log" becomes "Text (*.txt *.log)".
// A last part without a partner is dropped.
QStringList QtFileFilters(const QString& filter)
{
    const QStringList parts = filter.split('|');
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2)
        filters << parts[i] + " (" + QString(parts[i + 1]).replace(';', ' ') + ")";
    return filters;
}

namespace {
QMessageBox::Icon qtIcon(DialogIcon icon)
{
    switch (icon) {
    case DialogIcon::Information: return QMessageBox::Information;
    case DialogIcon::Warning: return QMessageBox::Warning;
    case DialogIcon::Error: return QMessageBox::Critical;
    default: return QMessageBox::NoIcon;
    }
}

class SystemPrompts final : public PromptService {
public:
    DialogResult message(QWidget* parent, const QString& text, const QString& caption, DialogButtons buttons,
                         DialogIcon icon) override
    {
        QMessageBox box(qtIcon(icon), caption, text, QMessageBox::NoButton, parent);
        // Texts with angle brackets or tags show as they are, where Qt could otherwise take them
        // for rich text.
        box.setTextFormat(Qt::PlainText);
        if (buttons == DialogButtons::Ok) {
            box.setStandardButtons(QMessageBox::Ok);
            box.exec();
            return DialogResult::Ok;
        }
        QMessageBox::StandardButtons standard = QMessageBox::Yes | QMessageBox::No;
        // Apart from the plain yes and no question, each of these sets offers Cancel.
        if (buttons != DialogButtons::YesNo)
            standard |= QMessageBox::Cancel;
        if (buttons == DialogButtons::YesNoCancelAll)
            standard |= QMessageBox::YesToAll;
        box.setStandardButtons(standard);
        if (buttons == DialogButtons::YesNoCancelNoFirst)
            box.setDefaultButton(QMessageBox::No);
        // The button exists only in the set that asked for it; for the others the pointer is null.
        if (QAbstractButton* all = box.button(QMessageBox::YesToAll))
            all->setText("All");
        switch (box.exec()) {
        case QMessageBox::Yes: return DialogResult::Yes;
        case QMessageBox::No: return DialogResult::No;
        case QMessageBox::YesToAll: return DialogResult::All;
        default: return DialogResult::Cancel;
        }
    }

    FileDialogAnswer openFiles(QWidget* parent, const FileDialogRequest& request) override
    {
        return run(parent, request, QFileDialog::AcceptOpen);
    }

    FileDialogAnswer saveFile(QWidget* parent, const FileDialogRequest& request) override
    {
        return run(parent, request, QFileDialog::AcceptSave);
    }

    // Returns true when the program should end, false when the user chose to go on.
    bool exception(QWidget* parent, const QString& text, bool canContinue) override
    {
        QMessageBox box(QMessageBox::Critical, "Exception", text, QMessageBox::NoButton, parent);
        box.setTextFormat(Qt::PlainText);
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
        QPushButton* exit = box.addButton("&Exit program", QMessageBox::RejectRole);
        QPushButton* go = canContinue ? box.addButton("&Continue", QMessageBox::AcceptRole) : nullptr;
        box.setDefaultButton(go ? go : exit);
        box.exec();
        // Without a Continue button the answer is to end, however the box was closed.
        return !go || box.clickedButton() != go;
    }

    bool printDialog(QWidget* parent, QPrinter& printer) override
    {
        QPrintDialog dialog(&printer, parent);
        return dialog.exec() == QDialog::Accepted;
    }

    bool pageSetupDialog(QWidget* parent, QPrinter& printer) override
    {
        QPageSetupDialog dialog(&printer, parent);
        return dialog.exec() == QDialog::Accepted;
    }

private:
    static FileDialogAnswer run(QWidget* parent, const FileDialogRequest& request, QFileDialog::AcceptMode mode)
    {
        QFileDialog dialog(parent, request.title, request.initialFolder);
        dialog.setAcceptMode(mode);
        // Saving accepts a name that does not exist yet; opening requires existing files, several
        // of them if the request allows it.
        dialog.setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile
                           : request.multiSelect           ? QFileDialog::ExistingFiles
                                                           : QFileDialog::ExistingFile);
        const QStringList filters = QtFileFilters(request.filter);
        dialog.setNameFilters(filters);
        // The request counts filters from 1, so 2 selects the second entry and 0 or less the
        // first. A number past the end leaves the dialog's own choice.
        const int index = std::max(request.filterIndex, 1) - 1;
        if (index < filters.size())
            dialog.selectNameFilter(filters[index]);
        if (!request.fileName.isEmpty())
            dialog.selectFile(request.fileName);
        FileDialogAnswer answer;
        answer.accepted = dialog.exec() == QDialog::Accepted;
        // Filled in after a cancelled dialog as well, so callers have to look at accepted first.
        answer.files = dialog.selectedFiles();
        // Counted from 1 again; a filter not found in the list gives 0.
        answer.filterIndex = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
        return answer;
    }
};

// Not owned: whoever sets a service keeps it alive while it is in use. Null selects the built-in
// one.
PromptService* g_service = nullptr;
}

PromptService& Prompts()
{
    static SystemPrompts system;
    return g_service ? *g_service : system;
}

// Returns the previous service, or null for the built-in one, so that a caller can put it back
// afterwards.
PromptService* SetPromptService(PromptService* service)
{
    PromptService* before = g_service;
    g_service = service;
    return before;
}
