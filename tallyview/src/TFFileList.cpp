/*
 * Builds the whole question in its constructor and has no state of its own: the file names go in
 * joined by line breaks, and the answer comes out as the dialog's result code.
 */
#include "TFFileList.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFFileList::TFFileList(QWidget* owner, const QStringList& files) : QDialog(owner)
{
    setWindowTitle("Images no longer needed");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Remove the following files:", this));
    auto* MFiles = new QPlainTextEdit(this);
    MFiles->setReadOnly(true);
    MFiles->setLineWrapMode(QPlainTextEdit::NoWrap);
    MFiles->setPlainText(files.join('\n'));
    layout->addWidget(MFiles, 1);
    auto* buttons = new QHBoxLayout;
    auto* yes = new QPushButton("&Yes", this);
    auto* no = new QPushButton("&No", this);
    buttons->addStretch();
    buttons->addWidget(yes);
    buttons->addWidget(no);
    layout->addLayout(buttons);
    // Yes ends the dialog as accepted; No ends it as rejected, as does Escape.
    connect(yes, &QPushButton::clicked, this, &QDialog::accept);
    connect(no, &QPushButton::clicked, this, &QDialog::reject);
}
