#pragma once
// The proxy through which submissions go: name or address, port and whether it is used.
// Ok stores them; a port that is not a number is stored as 8080.

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QWidget;
class TRegIniFile;

class TFproxy : public QDialog {
public:
    TFproxy(QWidget* owner, TRegIniFile& settings);
    void OkClick();

    QLineEdit* eproxyname;
    QLineEdit* eproxyport;
    QCheckBox* cbproxy;

private:
    void cbproxyClick();

    TRegIniFile& m_settings;
    QWidget* m_panel;
};
