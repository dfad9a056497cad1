#pragma once
// The confirmation of the picture clean-up: the files about to go, Yes or No.

#include <QDialog>
#include <QStringList>

class TFFileList : public QDialog {
public:
    TFFileList(QWidget* owner, const QStringList& files);
};
