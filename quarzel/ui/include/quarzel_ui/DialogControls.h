#pragma once
// The controls the dialogs and pages build alike, named by their control ids ("static1145",
// "button1069") so that tests find them.

#include <QString>

class QDialog;
class QDialogButtonBox;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

// OK (button1) and Cancel (button2) ending the dialog.
QDialogButtonBox* okCancelButtons(QDialog* dialog);
QLabel* valueLabel(int id, QWidget* parent);
// A button that does not take Return from the dialog's default button.
QPushButton* pushButton(const QString& caption, int id, QWidget* parent);

// The lines "Selected Tests:" (1145) and "Estimated Time:" (1025) a test page ends with.
struct TestTotals {
    QLabel* count;
    QLabel* estimate;
};
TestTotals addTestTotals(QVBoxLayout* layout, QWidget* page);

// "Select &All" (1069) and "&Clear" (1070) in a row.
struct SelectButtons {
    QPushButton* all;
    QPushButton* clear;
};
SelectButtons addSelectButtons(QVBoxLayout* layout, QWidget* page);
