#pragma once
// A two-level check tree: groups at the root, items below them. Each item shows a state image:
// 1 unchecked, 2 checked, 3 and up a group's icon. A click on an item's image or label, or
// Space on the current item, toggles a child between 1 and 2; groups neither follow nor drive
// their children. Every item carries a data word (a test id or a setting code; -1 for a group).

#include <QTreeWidget>

#include <functional>
#include <vector>

class CCustomTreeCtrl : public QTreeWidget {
public:
    enum class Pictures {
        Tests,     // check boxes and the three test groups' icons
        Settings,  // check boxes and the six setting groups' icons
    };

    explicit CCustomTreeCtrl(Pictures pictures, QWidget* parent = nullptr);

    // Appends below the parent (none: at the root); stateImage -1 means 1.
    QTreeWidgetItem* insertItem(const QString& text, QTreeWidgetItem* parent, int data, int stateImage = -1);
    void setAll(bool checked);
    void setOne(int data, bool checked);
    bool isChecked(int data) const;
    // The data of the first child, and of the child after the one with that data; -1 at the end.
    int firstTest() const;
    int nextTest(int data) const;
    // The data of every checked child in tree order.
    std::vector<int> checkedData() const;
    int childCount() const;
    static int stateImage(const QTreeWidgetItem* item);

    // Called after every click and key press in the tree (the page recounts).
    void setNotify(std::function<void()> notify) { m_notify = std::move(notify); }

    // The picture of a state image (16x16), drawn here.
    static QPixmap picture(Pictures pictures, int stateImage);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void setStateImage(QTreeWidgetItem* item, int image);
    void toggle(QTreeWidgetItem* item);
    std::vector<QTreeWidgetItem*> children() const;

    Pictures m_pictures;
    std::function<void()> m_notify;
};
