#pragma once
// Controls whose state belongs to their dialog: a check box (two or three states) that a click
// does not change by itself, and a list box that only shows lines.

#include <QCheckBox>
#include <QListWidget>

// The click is reported (clicked), the dialog then sets the state it wants.
class CNonAutomaticCheckBox : public QCheckBox {
public:
    CNonAutomaticCheckBox(const QString& text, bool threeStates, QWidget* parent = nullptr);

protected:
    void nextCheckState() override {}
};

// Lines without selection, in the order added or, when sorted, alphabetically without regard to
// case.
class CDisplayListBox : public QListWidget {
public:
    explicit CDisplayListBox(bool sorted, QWidget* parent = nullptr);

    void addLine(const QString& text);
    QStringList lines() const;

private:
    bool m_sorted;
};
