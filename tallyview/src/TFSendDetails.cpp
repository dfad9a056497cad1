/*
 * Builds a small modal window in its constructor: a fixed notice above a read-only text box. The
 * box starts empty, and the code that opens the dialog fills it through Memo.
 */
#include "TFSendDetails.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFSendDetails::TFSendDetails(QWidget* owner) : QDialog(owner)
{
    setWindowTitle("Project Details");
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel("This is the project information you are about to send to Korvanta Corporation ltd.", this);
    // Fixed to plain text so that Qt does not guess at rich text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    layout->addWidget(label);
    Memo = new QPlainTextEdit(this);
    Memo->setReadOnly(true);
    Memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);  // the notice paragraphs are one line each
    Memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(Memo, 1);
    auto* close = new QPushButton("&Close", this);
    close->setDefault(true);
    // Close ends with Accepted, while Escape ends with Rejected.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(close, 0, Qt::AlignRight);
    resize(520, 420);
}
