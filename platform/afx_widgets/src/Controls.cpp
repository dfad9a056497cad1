/*
 * Two small Qt widgets: a check box whose third state is opt-in, and an unselectable list that
 * places each line at the end or in sorted position.
 */
#include "afx_widgets/Controls.h"

CNonAutomaticCheckBox::CNonAutomaticCheckBox(const QString& text, bool threeStates, QWidget* parent)
    : QCheckBox(text, parent)
{
    setTristate(threeStates);
}

CDisplayListBox::CDisplayListBox(bool sorted, QWidget* parent) : QListWidget(parent), m_sorted(sorted)
{
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
}

void CDisplayListBox::addLine(const QString& text)
{
    int row = count();
    // Walks up past greater rows, so equal texts keep arrival order: "b" added to a, B, c lands at
    // row 2.
    if (m_sorted)
        while (row > 0 && QString::compare(item(row - 1)->text(), text, Qt::CaseInsensitive) > 0)
            --row;
    insertItem(row, text);
}

QStringList CDisplayListBox::lines() const
{
    QStringList all;
    for (int row = 0; row < count(); ++row)
        all << item(row)->text();
    return all;
}
