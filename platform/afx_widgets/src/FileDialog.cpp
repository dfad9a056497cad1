/*
 * Asks for one file name, through the installed FilePromptService if there is one and otherwise
 * through a Qt dialog built from the request. The Qt path returns an empty string when nothing was
 * chosen.
 */
#include "afx_widgets/FileDialog.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QStringList>

namespace {

FilePromptService* g_service = nullptr;

// "Text (*.a)|*.a|Other (*.b)|*.b||" -> the Qt name filters "Text (*.a)", "Other (*.b)".
QStringList nameFilters(const std::string& filter)
{
    QStringList parts = QString::fromStdString(filter).split('|');
    QStringList filters;
    // The bound drops an unpaired tail, and the empty check drops the blank pair left by a closing
    // "||". Semicolons become spaces, the separator Qt expects: "Text|*.a;*.b" gives "Text (*.a
    // *.b)".
    for (int i = 0; i + 1 < parts.size(); i += 2)
        if (!parts[i].isEmpty())
            filters << parts[i].section('(', 0, 0).trimmed() + " (" + parts[i + 1].replace(';', ' ') + ")";
    return filters;
}

std::string showDialog(QWidget* owner, const FilePromptRequest& request)
{
    QFileDialog dialog(owner, QString::fromStdString(request.title));
    // Qt's own dialog has the grid layout that the option row below is added to; a native one
    // would have no place for it.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(request.open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(request.open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setNameFilters(nameFilters(request.filter));
    // Drops the leading character, so ".txt" becomes the suffix "txt".
    if (request.defaultExtension.size() > 1)
        dialog.setDefaultSuffix(QString::fromStdString(request.defaultExtension.substr(1)));
    if (!request.initialName.empty())
        dialog.selectFile(QString::fromStdString(request.initialName));
    QCheckBox* option = nullptr;
    if (request.option) {
        option = new QCheckBox(QString::fromStdString(request.optionText), &dialog);
        option->setObjectName("fileDialogOption");
        option->setChecked(*request.option);
        if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
            grid->addWidget(option, grid->rowCount(), 0, 1, grid->columnCount());
    }
    const bool accepted = dialog.exec() == QDialog::Accepted;
    // Written back on cancel too, and before the dialog, which owns the check box, is destroyed.
    if (option)
        *request.option = option->isChecked();
    if (!accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().front().toStdString();
}

}  // namespace

FilePromptService::~FilePromptService() = default;

// Returns the previous service so a caller can put it back; null selects the Qt dialog again.
FilePromptService* setFilePromptService(FilePromptService* service)
{
    FilePromptService* before = g_service;
    g_service = service;
    return before;
}

std::string AfxPromptFileName(QWidget* owner, const FilePromptRequest& request)
{
    return g_service ? g_service->prompt(owner, request) : showDialog(owner, request);
}
