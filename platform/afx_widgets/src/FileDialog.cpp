#include "afx_widgets/FileDialog.h"

#include <QFileDialog>
#include <QStringList>

namespace {

FilePromptService* g_service = nullptr;

// "Text (*.a)|*.a|Other (*.b)|*.b||" -> the Qt name filters "Text (*.a)", "Other (*.b)".
QStringList nameFilters(const std::string& filter)
{
    QStringList parts = QString::fromStdString(filter).split('|');
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2)
        if (!parts[i].isEmpty())
            filters << parts[i].section('(', 0, 0).trimmed() + " (" + parts[i + 1].replace(';', ' ') + ")";
    return filters;
}

std::string showDialog(QWidget* owner, const FilePromptRequest& request)
{
    QFileDialog dialog(owner, QString::fromStdString(request.title));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(request.open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(request.open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setNameFilters(nameFilters(request.filter));
    if (request.defaultExtension.size() > 1)
        dialog.setDefaultSuffix(QString::fromStdString(request.defaultExtension.substr(1)));
    if (!request.initialName.empty())
        dialog.selectFile(QString::fromStdString(request.initialName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().front().toStdString();
}

}  // namespace

FilePromptService::~FilePromptService() = default;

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
