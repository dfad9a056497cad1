#pragma once
// The class library's string grid, drawn by itself on a scroll area: columns and rows of text
// cells with an object each, fixed leading rows and columns that do not scroll, per-column
// widths and per-row heights (0 hides one), sizing and moving by the mouse on the fixed cells,
// and an owner-draw hook. Its scroll bars show the visible fraction of the grid (SetScrollRange).

#include <QAbstractScrollArea>
#include <QRect>
#include <QString>

#include <functional>
#include <utility>
#include <vector>

class TStringGrid : public QAbstractScrollArea {
public:
    enum Option { goColSizing = 1, goRowSizing = 2, goColMoving = 4, goRowMoving = 8 };
    enum DrawState { gdSelected = 1, gdFocused = 2, gdFixed = 4 };

    explicit TStringGrid(QWidget* parent = nullptr);

    int ColCount() const { return static_cast<int>(m_colWidths.size()); }
    int RowCount() const { return static_cast<int>(m_rowHeights.size()); }
    void SetColCount(int count);
    void SetRowCount(int count);
    int FixedCols = 1;
    int FixedRows = 1;
    int Options = 0;
    int Tag = 0;
    int DefaultColWidth = 64;
    int DefaultRowHeight = 24;

    QString Cell(int col, int row) const;
    void SetCell(int col, int row, const QString& text);
    void* Object(int col, int row) const;
    void SetObject(int col, int row, void* object);
    int ColWidth(int col) const { return m_colWidths[static_cast<size_t>(col)]; }
    int RowHeight(int row) const { return m_rowHeights[static_cast<size_t>(row)]; }
    void SetColWidth(int col, int width);
    void SetRowHeight(int row, int height);
    void MoveColumn(int from, int to);
    void MoveRow(int from, int to);

    // The cell under a point of the viewport; false outside every cell.
    bool MouseToCell(const QPoint& point, int& col, int& row) const;
    // The cell's rectangle in the viewport (empty when hidden or scrolled out of the fixed part).
    QRect CellRect(int col, int row) const;
    int Col = 1;  // the selected cell
    int Row = 1;

    // Owner draw: called for every visible cell; without it the text is drawn plainly.
    std::function<void(QPainter& painter, int col, int row, const QRect& rect, int state)> OnDrawCell;
    std::function<void(int from, int to)> OnColumnMoved;
    std::function<void(int from, int to)> OnRowMoved;
    std::function<void(int col, int row)> OnSelectCell;

    // The scroll bars show the visible fraction f of the grid's width (height): range 0 to
    // floor(f * 127) + 127, page floor(f * 127); a bar whose content fits is left as it is.
    void updateScrollBars();
    struct ScrollRange {
        int maximum = 0;
        int page = 0;
    };
    ScrollRange HorizontalRange() const { return m_horizontal; }
    ScrollRange VerticalRange() const { return m_vertical; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    enum class Drag { None, ColSize, RowSize, ColMove, RowMove };
    int ContentWidth() const;
    int ContentHeight() const;
    int FixedWidth() const;
    int FixedHeight() const;
    // Viewport position of a column's left edge (a row's top edge), scrolling applied.
    int ColLeft(int col) const;
    int RowTop(int row) const;
    int ScrollOffset(const ScrollRange& range, const class QScrollBar* bar, int content, int client) const;
    // The column whose right border (row whose bottom border) lies within a few pixels.
    int ColBorderAt(int x) const;
    int RowBorderAt(int y) const;
    void SetBar(class QScrollBar* bar, ScrollRange& range, int content, int client);
    // The columns (rows) that show, with their extent in the viewport.
    struct Span {
        int start, end;
    };
    std::vector<std::pair<int, Span>> VisibleSpans(const std::vector<int>& sizes, int fixed, int scroll,
                                                   int client) const;

    std::vector<int> m_colWidths;
    std::vector<int> m_rowHeights;
    std::vector<std::vector<QString>> m_cells;  // [row][col]
    std::vector<std::vector<void*>> m_objects;
    ScrollRange m_horizontal;
    ScrollRange m_vertical;
    Drag m_drag = Drag::None;
    int m_dragIndex = -1;
    int m_dragStart = 0;
};
