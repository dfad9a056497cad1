/*
 * Implements a scrollable grid of text cells with fixed leading columns and rows, which can be
 * resized and reordered by mouse. Sizes, texts and object pointers lie in parallel vectors that
 * the count setters and move methods keep in step. SetBar turns content and viewport size into an
 * abstract scroll range, and ScrollOffset turns the bar's value back into pixels; painting and hit
 * testing both build on that offset. A mouse press chooses a drag mode, moves apply sizing at
 * once, and the release carries out a column or row move.
 */
#include "vcl/StringGrid.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace {
// A border at x = 64 is therefore caught from 61 to 67.
constexpr int kBorderGrip = 3;  // pixels either side of a border that grab it
// Scroll bars count in these units rather than pixels; ScrollOffset does the conversion.
constexpr int kScrollUnits = 127;

// The target is the index the item has afterwards, because the insertion follows the removal.
// Moving 0 to 2 in A B C D gives B C A D, and moving 3 to 1 gives A D B C. Both indexes must be
// valid; the callers check them.
template <class Items>
void moveItem(Items& items, int from, int to)
{
    auto item = items[static_cast<size_t>(from)];
    items.erase(items.begin() + from);
    items.insert(items.begin() + to, item);
}
}

TStringGrid::TStringGrid(QWidget* parent) : QAbstractScrollArea(parent)
{
    // Move events are needed with no button held, so that the sizing cursor can follow the
    // pointer.
    viewport()->setMouseTracking(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    SetColCount(5);
    SetRowCount(5);
}

// Resizes every row along with the widths, so that each row holds one text and one pointer per
// column. Columns cut off lose their contents; the objects pointed to are not deleted. Negative
// counts become 0.
void TStringGrid::SetColCount(int count)
{
    count = std::max(count, 0);
    m_colWidths.resize(static_cast<size_t>(count), DefaultColWidth);
    for (auto& row : m_cells)
        row.resize(static_cast<size_t>(count));
    for (auto& row : m_objects)
        row.resize(static_cast<size_t>(count), nullptr);
    // Keeps the current column inside the grid, or at 0 when no columns are left.
    Col = std::min(Col, std::max(count - 1, 0));
    updateScrollBars();
    viewport()->update();
}

void TStringGrid::SetRowCount(int count)
{
    count = std::max(count, 0);
    m_rowHeights.resize(static_cast<size_t>(count), DefaultRowHeight);
    // New rows take their length from m_colWidths, which keeps the grid rectangular.
    m_cells.resize(static_cast<size_t>(count), std::vector<QString>(m_colWidths.size()));
    m_objects.resize(static_cast<size_t>(count), std::vector<void*>(m_colWidths.size(), nullptr));
    Row = std::min(Row, std::max(count - 1, 0));
    updateScrollBars();
    viewport()->update();
}

QString TStringGrid::Cell(int col, int row) const
{
    if (col < 0 || row < 0 || col >= ColCount() || row >= RowCount())
        return {};
    return m_cells[static_cast<size_t>(row)][static_cast<size_t>(col)];
}

void TStringGrid::SetCell(int col, int row, const QString& text)
{
    if (col < 0 || row < 0 || col >= ColCount() || row >= RowCount())
        return;
    m_cells[static_cast<size_t>(row)][static_cast<size_t>(col)] = text;
    viewport()->update();
}

void* TStringGrid::Object(int col, int row) const
{
    if (col < 0 || row < 0 || col >= ColCount() || row >= RowCount())
        return nullptr;
    return m_objects[static_cast<size_t>(row)][static_cast<size_t>(col)];
}

void TStringGrid::SetObject(int col, int row, void* object)
{
    if (col >= 0 && row >= 0 && col < ColCount() && row < RowCount())
        m_objects[static_cast<size_t>(row)][static_cast<size_t>(col)] = object;
}

void TStringGrid::SetColWidth(int col, int width)
{
    if (col < 0 || col >= ColCount())
        return;
    // A width of 0 hides the column: CellRect, VisibleSpans and ColBorderAt all pass over it.
    m_colWidths[static_cast<size_t>(col)] = std::max(width, 0);
    viewport()->update();
}

void TStringGrid::SetRowHeight(int row, int height)
{
    if (row < 0 || row >= RowCount())
        return;
    m_rowHeights[static_cast<size_t>(row)] = std::max(height, 0);
    viewport()->update();
}

void TStringGrid::MoveColumn(int from, int to)
{
    if (from == to || from < 0 || to < 0 || from >= ColCount() || to >= ColCount())
        return;
    // Widths, texts and objects must move together, or a column would show another one's data. The
    // handler runs after all three, so it sees the new order.
    moveItem(m_colWidths, from, to);
    for (auto& row : m_cells)
        moveItem(row, from, to);
    for (auto& row : m_objects)
        moveItem(row, from, to);
    if (OnColumnMoved)
        OnColumnMoved(from, to);
    viewport()->update();
}

void TStringGrid::MoveRow(int from, int to)
{
    if (from == to || from < 0 || to < 0 || from >= RowCount() || to >= RowCount())
        return;
    moveItem(m_rowHeights, from, to);
    // Cells are stored row by row, so a whole row moves as one element, unlike a column.
    moveItem(m_cells, from, to);
    moveItem(m_objects, from, to);
    if (OnRowMoved)
        OnRowMoved(from, to);
    viewport()->update();
}

int TStringGrid::ContentWidth() const
{
    int width = 0;
    for (int w : m_colWidths)
        width += w;
    return width;
}

int TStringGrid::ContentHeight() const
{
    int height = 0;
    for (int h : m_rowHeights)
        height += h;
    return height;
}

int TStringGrid::FixedWidth() const
{
    int width = 0;
    // FixedCols may exceed the number of columns, hence the limit.
    for (int col = 0; col < std::min(FixedCols, ColCount()); ++col)
        width += ColWidth(col);
    return width;
}

int TStringGrid::FixedHeight() const
{
    int height = 0;
    for (int row = 0; row < std::min(FixedRows, RowCount()); ++row)
        height += RowHeight(row);
    return height;
}

// Maps the bar's value to pixels so that its last position shows the end of the content. With 1000
// pixels of content in a 500 pixel view the span is 128, so value 64 gives 64 / 128 * 500 = 250.
// Content that fits has offset 0, whatever range was stored earlier.
int TStringGrid::ScrollOffset(const ScrollRange& range, const QScrollBar* bar, int content, int client) const
{
    const int span = range.maximum - range.page + 1;
    if (span <= 0 || content <= client || bar->maximum() <= 0)
        return 0;
    return static_cast<int>(std::lround(static_cast<double>(bar->value()) / span * (content - client)));
}

int TStringGrid::ColLeft(int col) const
{
    int x = 0;
    for (int c = 0; c < col; ++c)
        x += ColWidth(c);
    // Fixed columns keep their place; the others shift left by the scroll offset.
    if (col >= FixedCols)
        x -= ScrollOffset(m_horizontal, horizontalScrollBar(), ContentWidth(), viewport()->width());
    return x;
}

int TStringGrid::RowTop(int row) const
{
    int y = 0;
    for (int r = 0; r < row; ++r)
        y += RowHeight(r);
    if (row >= FixedRows)
        y -= ScrollOffset(m_vertical, verticalScrollBar(), ContentHeight(), viewport()->height());
    return y;
}

// Returns the visible part of a cell with respect to the fixed area, or an empty rectangle if it
// is hidden, out of range or fully covered. It is not cut at the far edges of the viewport.
QRect TStringGrid::CellRect(int col, int row) const
{
    if (col < 0 || row < 0 || col >= ColCount() || row >= RowCount() || !ColWidth(col) || !RowHeight(row))
        return {};
    QRect rect(ColLeft(col), RowTop(row), ColWidth(col), RowHeight(row));
    // Scrolling cells pass under the fixed ones.
    if (col >= FixedCols)
        rect.setLeft(std::max(rect.left(), FixedWidth()));
    if (row >= FixedRows)
        rect.setTop(std::max(rect.top(), FixedHeight()));
    return rect.isValid() ? rect : QRect();
}

// Leaves col and row untouched when no cell is hit. Since CellRect cuts off what lies under the
// fixed cells, a point there finds the fixed cell.
bool TStringGrid::MouseToCell(const QPoint& point, int& col, int& row) const
{
    for (int r = 0; r < RowCount(); ++r) {
        for (int c = 0; c < ColCount(); ++c) {
            if (CellRect(c, r).contains(point)) {
                col = c;
                row = r;
                return true;
            }
        }
    }
    return false;
}

// Returns index and half-open pixel range for each column or row in view. With five sizes of 64,
// one fixed, scroll 100 and client 200, item 0 gets 0 to 64, item 1 is covered, item 2 keeps 64 to
// 92, item 3 gets 92 to 156 and item 4 gets 156 to 220.
std::vector<std::pair<int, TStringGrid::Span>> TStringGrid::VisibleSpans(const std::vector<int>& sizes, int fixed,
                                                                           int scroll, int client) const
{
    // One pass over the edges: painting does not grow with what is out of sight.
    std::vector<std::pair<int, Span>> spans;
    int fixedEnd = 0;
    for (int i = 0; i < std::min(fixed, static_cast<int>(sizes.size())); ++i)
        fixedEnd += sizes[static_cast<size_t>(i)];
    int at = 0;
    for (int i = 0; i < static_cast<int>(sizes.size()); ++i) {
        const int size = sizes[static_cast<size_t>(i)];
        int start = at, end = at + size;
        // Counts unscrolled positions; the scroll is taken off start and end separately below.
        at += size;
        if (i >= fixed) {
            start = std::max(start - scroll, fixedEnd);
            end -= scroll;
            // Later items start no further left, so the search can stop here.
            if (start >= client)
                break;
        }
        if (size > 0 && end > start && start < client)
            spans.push_back({i, {start, end}});
    }
    return spans;
}

void TStringGrid::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    const QRect client = viewport()->rect();
    painter.fillRect(event->rect(), palette().base());
    const auto cols = VisibleSpans(m_colWidths, FixedCols,
                                   ScrollOffset(m_horizontal, horizontalScrollBar(), ContentWidth(), client.width()),
                                   client.width());
    const auto rows = VisibleSpans(m_rowHeights, FixedRows,
                                   ScrollOffset(m_vertical, verticalScrollBar(), ContentHeight(), client.height()),
                                   client.height());
    for (const auto& [row, vertical] : rows) {
        for (const auto& [col, horizontal] : cols) {
            // The spans exclude their end, while a QRect built from two points includes its
            // corner, hence the - 1.
            const QRect rect(QPoint(horizontal.start, vertical.start), QPoint(horizontal.end - 1, vertical.end - 1));
            if (!rect.intersects(event->rect()))
                continue;
            const bool fixed = col < FixedCols || row < FixedRows;
            // The handler learns of the selection even for a fixed cell; the default drawing below
            // keeps the fixed colours in that case.
            const int state = (fixed ? gdFixed : 0) | (col == Col && row == Row ? gdSelected | gdFocused : 0);
            painter.save();
            // Confines long text and custom drawing to this cell. The restore at the end undoes
            // the clip and any pen or font a handler has set.
            painter.setClipRect(rect);
            if (OnDrawCell) {
                OnDrawCell(painter, col, row, rect, state);
            } else {
                painter.fillRect(rect, fixed ? palette().button() : (state & gdSelected) ? palette().highlight()
                                                                                          : palette().base());
                painter.setPen((state & gdSelected) && !fixed ? palette().highlightedText().color()
                                                              : palette().text().color());
                painter.drawText(rect.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter, Cell(col, row));
            }
            // Grid lines come last, on top of whatever filled the cell.
            painter.setPen(palette().mid().color());
            painter.drawLine(rect.topRight(), rect.bottomRight());
            painter.drawLine(rect.bottomLeft(), rect.bottomRight());
            painter.restore();
        }
    }
}

// Finds the column whose right border is near x, or -1. When several are within reach, the lowest
// index wins.
int TStringGrid::ColBorderAt(int x) const
{
    for (int col = 0; col < ColCount(); ++col) {
        if (ColWidth(col) > 0 && std::abs(ColLeft(col) + ColWidth(col) - x) <= kBorderGrip)
            return col;
    }
    return -1;
}

int TStringGrid::RowBorderAt(int y) const
{
    for (int row = 0; row < RowCount(); ++row) {
        if (RowHeight(row) > 0 && std::abs(RowTop(row) + RowHeight(row) - y) <= kBorderGrip)
            return row;
    }
    return -1;
}

void TStringGrid::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    // Any press drops a drag in progress, including one with another button.
    m_drag = Drag::None;
    if (event->button() != Qt::LeftButton)
        return;
    const bool inFixedRow = p.y() < FixedHeight();
    const bool inFixedCol = p.x() < FixedWidth();
    // Sizing is tested before moving because the grip area overlaps the heading cells, where a
    // move would otherwise start.
    if ((Options & goColSizing) && inFixedRow && (m_dragIndex = ColBorderAt(p.x())) >= 0) {
        m_drag = Drag::ColSize;
        // Stores where the column's left edge would be, so that the width follows the pointer
        // without a jump. Pressed at 130 with width 64 this is 66, and moving to 150 gives a width
        // of 84.
        m_dragStart = p.x() - ColWidth(m_dragIndex);
        return;
    }
    if ((Options & goRowSizing) && inFixedCol && (m_dragIndex = RowBorderAt(p.y())) >= 0) {
        m_drag = Drag::RowSize;
        m_dragStart = p.y() - RowHeight(m_dragIndex);
        return;
    }
    int col = 0;
    int row = 0;
    if (!MouseToCell(p, col, row))
        return;
    // Columns are dragged by their fixed heading cells and rows by theirs; a press on an ordinary
    // cell selects it.
    if ((Options & goColMoving) && row < FixedRows && col >= FixedCols) {
        m_drag = Drag::ColMove;
        m_dragIndex = col;
    } else if ((Options & goRowMoving) && col < FixedCols && row >= FixedRows) {
        m_drag = Drag::RowMove;
        m_dragIndex = row;
    } else if (col >= FixedCols && row >= FixedRows) {
        Col = col;
        Row = row;
        if (OnSelectCell)
            OnSelectCell(col, row);
        viewport()->update();
    }
}

void TStringGrid::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    switch (m_drag) {
    case Drag::ColSize:
        SetColWidth(m_dragIndex, p.x() - m_dragStart);
        // SetColWidth only stores the width and repaints, so the scroll range is brought up to
        // date here.
        updateScrollBars();
        return;
    case Drag::RowSize:
        SetRowHeight(m_dragIndex, p.y() - m_dragStart);
        updateScrollBars();
        return;
    case Drag::None: {
        // The sizing cursors show over the borders that can be dragged.
        const bool col = (Options & goColSizing) && p.y() < FixedHeight() && ColBorderAt(p.x()) >= 0;
        const bool row = (Options & goRowSizing) && p.x() < FixedWidth() && RowBorderAt(p.y()) >= 0;
        viewport()->setCursor(col ? Qt::SplitHCursor : row ? Qt::SplitVCursor : Qt::ArrowCursor);
        return;
    }
    default:
        return;
    }
}

void TStringGrid::mouseReleaseEvent(QMouseEvent* event)
{
    const Drag drag = m_drag;
    // Cleared before anything moves, so the handlers called from MoveColumn and MoveRow find no
    // drag active.
    m_drag = Drag::None;
    int col = 0;
    int row = 0;
    if ((drag != Drag::ColMove && drag != Drag::RowMove) || !MouseToCell(event->position().toPoint(), col, row))
        return;
    // The item lands at the index of the cell under the pointer. Fixed columns are no target, and
    // a drop on the starting column does nothing because MoveColumn ignores equal indexes.
    if (drag == Drag::ColMove && col >= FixedCols)
        MoveColumn(m_dragIndex, col);
    else if (drag == Drag::RowMove && row >= FixedRows)
        MoveRow(m_dragIndex, row);
}

void TStringGrid::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

void TStringGrid::scrollContentsBy(int, int)
{
    // Repaints everything instead of shifting pixels: the fixed cells stay put, and the bar's
    // steps are not pixels.
    viewport()->update();
}

// Sets the bar and records in range the figures ScrollOffset needs. For a 500 pixel view of 1000
// pixels the page is floor(0.5 * 127) = 63, the maximum 190 and the bar runs from 0 to 128.
void TStringGrid::SetBar(QScrollBar* bar, ScrollRange& range, int content, int client)
{
    if (content <= 0)
        return;
    const double fraction = static_cast<double>(client) / content;
    if (fraction >= 1) {
        bar->setRange(0, 0);  // fits: the bar goes away
        return;
    }
    range.page = static_cast<int>(std::floor(fraction * kScrollUnits));
    range.maximum = range.page + kScrollUnits;
    // The thumb is page / (maximum + 1) of the track, as the range and page say.
    bar->setPageStep(std::max(range.page, 1));
    bar->setRange(0, range.maximum - range.page + 1);
}

void TStringGrid::updateScrollBars()
{
    SetBar(horizontalScrollBar(), m_horizontal, ContentWidth(), viewport()->width());
    SetBar(verticalScrollBar(), m_vertical, ContentHeight(), viewport()->height());
}
