#pragma once
// The text about to be sent with a submission, shown before the user decides.

#include <QDialog>

class QPlainTextEdit;

class TFSendDetails : public QDialog {
public:
    explicit TFSendDetails(QWidget* owner);
    QPlainTextEdit* Memo;
};
