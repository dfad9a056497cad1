/*
 * Builds controls for dialogs and names them by control number, so that they can be found by
 * object name. Every widget is given a parent, which owns and deletes it.
 */
#include "quarzel_ui/DialogControls.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// accept and reject are virtual, so a dialog's own override, such as
// DisplaySettingsDialog::accept, runs when OK is pressed.
QDialogButtonBox* okCancelButtons(QDialog* dialog)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("button1");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("button2");
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

QLabel* valueLabel(int id, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString("static%1").arg(id));
    return label;
}

QPushButton* pushButton(const QString& caption, int id, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString("button%1").arg(id));
    // Buttons in a Qt dialog are auto-default unless told otherwise; switching it off keeps Enter
    // from pressing this one.
    button->setAutoDefault(false);
    return button;
}

TestTotals addTestTotals(QVBoxLayout* layout, QWidget* page)
{
    auto* totals = new QGridLayout;
    // Filled by position: the count first, then the estimate. The caller sets their texts.
    TestTotals labels{valueLabel(1145, page), valueLabel(1025, page)};
    totals->addWidget(new QLabel("Selected Tests:", page), 0, 0);
    totals->addWidget(labels.count, 0, 1);
    totals->addWidget(new QLabel("Estimated Time:", page), 1, 0);
    totals->addWidget(labels.estimate, 1, 1);
    totals->setColumnStretch(1, 1);
    layout->addLayout(totals);
    return labels;
}

SelectButtons addSelectButtons(QVBoxLayout* layout, QWidget* page)
{
    auto* row = new QHBoxLayout;
    // Returned unconnected; the page attaches its own actions to the two buttons.
    SelectButtons buttons{pushButton("Select &All", 1069, page), pushButton("&Clear", 1070, page)};
    row->addWidget(buttons.all);
    row->addWidget(buttons.clear);
    row->addStretch();
    layout->addLayout(row);
    return buttons;
}
