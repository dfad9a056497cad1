/*
 * A tree whose second-level items act as check boxes. The state image number stored with an item
 * is the record of its tick: 1 is unticked, 2 ticked, and numbers from 3 on are group icons that
 * clicks leave alone. Clicks and the space bar flip the number and redraw the icon, and callers
 * read the ticks back as the data values given at insertion. The notify callback runs after user
 * input; changes made through the setters do not trigger it.
 */
#include "quarzel_ui/CCustomTreeCtrl.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kDataRole = Qt::UserRole;
constexpr int kImageRole = Qt::UserRole + 1;
constexpr int kUnchecked = 1;
constexpr int kChecked = 2;
constexpr int kSize = 16;

void drawBox(QPainter& painter, bool checked)
{
    painter.setPen(QColor(64, 64, 64));
    painter.setBrush(Qt::white);
    painter.drawRect(2, 2, 11, 11);
    if (!checked)
        return;
    painter.setPen(QPen(Qt::black, 2));
    QPainterPath tick;
    tick.moveTo(4.5, 7.5);
    tick.lineTo(7, 10);
    tick.lineTo(11.5, 4.5);
    painter.drawPath(tick);
}

// A group's icon: a rounded tile of the group's colour with a small glyph.
void drawGroup(QPainter& painter, int index)
{
    static const QColor colours[] = {QColor(40, 110, 200), QColor(200, 120, 30), QColor(50, 150, 70),
                                     QColor(150, 60, 160), QColor(190, 50, 50),  QColor(90, 90, 90),
                                     QColor(30, 140, 150), QColor(120, 100, 40), QColor(70, 70, 180)};
    // The index must not be negative. Colours repeat after nine groups and glyphs after three.
    const QColor colour = colours[index % 9];
    painter.setPen(colour.darker(140));
    painter.setBrush(colour);
    painter.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 3, 3);
    painter.setPen(QPen(Qt::white, 1.5));
    switch (index % 3) {
    case 0:  // bars
        painter.drawLine(QPointF(5, 11), QPointF(5, 7));
        painter.drawLine(QPointF(8, 11), QPointF(8, 4));
        painter.drawLine(QPointF(11, 11), QPointF(11, 6));
        break;
    case 1:  // a triangle
        painter.drawPolygon(QPolygonF({QPointF(8, 4), QPointF(12, 11), QPointF(4, 11)}));
        break;
    default:  // an eye
        painter.drawEllipse(QPointF(8, 8), 4.5, 2.5);
        painter.drawPoint(QPointF(8, 8));
        break;
    }
}

}  // namespace

CCustomTreeCtrl::CCustomTreeCtrl(Pictures pictures, QWidget* parent) : QTreeWidget(parent), m_pictures(pictures)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setRootIsDecorated(true);
    setIconSize(QSize(kSize, kSize));
    setSelectionMode(QAbstractItemView::SingleSelection);
}

// Image 4 is index 1 in a test tree, an orange tile with a triangle; in a settings tree it is
// index 4, a red tile with a triangle.
QPixmap CCustomTreeCtrl::picture(Pictures pictures, int stateImage)
{
    QPixmap pixmap(kSize, kSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    if (stateImage == kUnchecked || stateImage == kChecked) {
        drawBox(painter, stateImage == kChecked);
    } else {
        // The setting groups' icons follow the three of the test groups.
        drawGroup(painter, stateImage - 3 + (pictures == Pictures::Settings ? 3 : 0));
    }
    return pixmap;
}

QTreeWidgetItem* CCustomTreeCtrl::insertItem(const QString& text, QTreeWidgetItem* parent, int data, int image)
{
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
    item->setText(0, text);
    item->setData(0, kDataRole, data);
    setStateImage(item, image == -1 ? kUnchecked : image);
    return item;
}

// Number and icon must change together: the queries read the number, while the user sees the icon.
void CCustomTreeCtrl::setStateImage(QTreeWidgetItem* item, int image)
{
    item->setData(0, kImageRole, image);
    item->setIcon(0, QIcon(picture(m_pictures, image)));
}

int CCustomTreeCtrl::stateImage(const QTreeWidgetItem* item)
{
    return item->data(0, kImageRole).toInt();
}

// Top-level items are left out, so bulk changes do not turn a group's icon into a check box. The
// order is from top to bottom of the tree.
std::vector<QTreeWidgetItem*> CCustomTreeCtrl::children() const
{
    std::vector<QTreeWidgetItem*> all;
    for (int r = 0; r < topLevelItemCount(); ++r)
        for (int c = 0; c < topLevelItem(r)->childCount(); ++c)
            all.push_back(topLevelItem(r)->child(c));
    return all;
}

void CCustomTreeCtrl::setAll(bool checked)
{
    for (QTreeWidgetItem* item : children())
        setStateImage(item, checked ? kChecked : kUnchecked);
}

void CCustomTreeCtrl::setOne(int data, bool checked)
{
    for (QTreeWidgetItem* item : children())
        if (item->data(0, kDataRole).toInt() == data)
            setStateImage(item, checked ? kChecked : kUnchecked);
}

// The first child with this data decides; data not in the tree counts as unchecked.
bool CCustomTreeCtrl::isChecked(int data) const
{
    for (QTreeWidgetItem* item : children())
        if (item->data(0, kDataRole).toInt() == data)
            return stateImage(item) == kChecked;
    return false;
}

// Children with data -1 are passed over, so a result of -1 means that none was found.
int CCustomTreeCtrl::firstTest() const
{
    for (QTreeWidgetItem* item : children())
        if (item->data(0, kDataRole).toInt() != -1)
            return item->data(0, kDataRole).toInt();
    return -1;
}

// At a group's end this goes on into the next group. Children with data 5, 7 and 9 give 7 for 5,
// and -1 for 9 or an unknown value. Comparing i + 1 with the size keeps an empty list from
// wrapping below zero.
int CCustomTreeCtrl::nextTest(int data) const
{
    const std::vector<QTreeWidgetItem*> all = children();
    for (size_t i = 0; i + 1 < all.size(); ++i)
        if (all[i]->data(0, kDataRole).toInt() == data)
            return all[i + 1]->data(0, kDataRole).toInt();
    return -1;
}

std::vector<int> CCustomTreeCtrl::checkedData() const
{
    std::vector<int> checked;
    for (QTreeWidgetItem* item : children())
        if (stateImage(item) == kChecked)
            checked.push_back(item->data(0, kDataRole).toInt());
    return checked;
}

int CCustomTreeCtrl::childCount() const
{
    return static_cast<int>(children().size());
}

void CCustomTreeCtrl::toggle(QTreeWidgetItem* item)
{
    const int image = stateImage(item);
    if (image == kUnchecked || image == kChecked)
        setStateImage(item, image == kChecked ? kUnchecked : kChecked);
}

// The callback comes last, so it sees the new ticks. It also runs for presses that change nothing.
void CCustomTreeCtrl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        QTreeWidgetItem* item = itemAt(event->position().toPoint());
        // The image and the label begin where the item's indentation ends.
        if (item && event->position().x() >= visualItemRect(item).left())
            toggle(item);
    }
    QTreeWidget::mousePressEvent(event);
    if (m_notify)
        m_notify();
}

void CCustomTreeCtrl::keyPressEvent(QKeyEvent* event)
{
    // Space is kept from the base class; other keys, such as the arrows, go through to it.
    if (event->key() == Qt::Key_Space && currentItem())
        toggle(currentItem());
    else
        QTreeWidget::keyPressEvent(event);
    if (m_notify)
        m_notify();
}
