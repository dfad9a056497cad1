// The string grid offscreen: geometry, the scroll bars' fraction, sizing and moving by the
// mouse, hidden columns and owner drawing (the drawn grid is saved as string_grid.png).
#include "vcl/StringGrid.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {
class Grid : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "vcl_tests";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QApplication(argc, argv);
    }
    Grid()
    {
        grid.SetColCount(4);
        grid.SetRowCount(3);
        grid.resize(400, 200);
        grid.show();
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 3; ++r)
                grid.SetCell(c, r, QString("%1,%2").arg(c).arg(r));
    }
    QWidget* view() { return grid.viewport(); }

    TStringGrid grid;
};
}

TEST_F(Grid, CellsUnderTheMouseSkipHiddenColumns)
{
    int col = -1;
    int row = -1;
    ASSERT_TRUE(grid.MouseToCell(QPoint(70, 30), col, row));
    EXPECT_EQ(col, 1);
    EXPECT_EQ(row, 1);
    grid.SetColWidth(1, 0);
    EXPECT_TRUE(grid.CellRect(1, 1).isEmpty());
    ASSERT_TRUE(grid.MouseToCell(QPoint(70, 30), col, row));
    EXPECT_EQ(col, 2);
    EXPECT_FALSE(grid.MouseToCell(QPoint(390, 190), col, row));
}

TEST_F(Grid, ScrollBarsShowTheVisibleFraction)
{
    grid.updateScrollBars();
    EXPECT_EQ(grid.horizontalScrollBar()->maximum(), 0);  // fits
    grid.SetColCount(4);
    for (int c = 0; c < 4; ++c)
        grid.SetColWidth(c, view()->width() / 2);
    grid.updateScrollBars();
    EXPECT_EQ(grid.HorizontalRange().page, 63);
    EXPECT_EQ(grid.HorizontalRange().maximum, 190);

    // Scrolled to the end, the last column lies against the right edge; the fixed one stays.
    grid.horizontalScrollBar()->setValue(grid.horizontalScrollBar()->maximum());
    EXPECT_EQ(grid.CellRect(3, 1).right(), view()->width() - 1);
    EXPECT_EQ(grid.CellRect(0, 1).left(), 0);
}

TEST_F(Grid, SizingAndMovingByTheMouse)
{
    grid.Options = TStringGrid::goColSizing | TStringGrid::goColMoving;
    std::vector<std::pair<int, int>> moves;
    grid.OnColumnMoved = [&](int from, int to) { moves.emplace_back(from, to); };

    // Column 1's right border at x = 128 in the fixed row: drag it 40 pixels on.
    QTest::mousePress(view(), Qt::LeftButton, {}, QPoint(128, 10));
    QTest::mouseMove(view(), QPoint(168, 10));
    QTest::mouseRelease(view(), Qt::LeftButton, {}, QPoint(168, 10));
    EXPECT_EQ(grid.ColWidth(1), 104);

    // The fixed row's cell of column 1 dropped over column 3 moves the column there.
    QTest::mousePress(view(), Qt::LeftButton, {}, QPoint(100, 10));
    QTest::mouseRelease(view(), Qt::LeftButton, {}, QPoint(240, 10));
    EXPECT_EQ(moves, (std::vector<std::pair<int, int>>{{1, 3}}));
    EXPECT_EQ(grid.Cell(3, 2), "1,2");
    EXPECT_EQ(grid.ColWidth(3), 104);

    // A click on a scrolling cell selects it.
    QTest::mouseClick(view(), Qt::LeftButton, {}, QPoint(80, 60));
    EXPECT_EQ(grid.Col, 1);
    EXPECT_EQ(grid.Row, 2);
}

TEST_F(Grid, OwnerDrawing)
{
    grid.OnDrawCell = [&](QPainter& painter, int col, int row, const QRect& rect, int state) {
        painter.fillRect(rect, (state & TStringGrid::gdFixed) ? QColor(223, 223, 223)
                               : (col + row) % 2               ? QColor(250, 228, 200)
                                                               : QColor(213, 228, 255));
        painter.drawText(rect, Qt::AlignCenter, grid.Cell(col, row));
    };
    const QImage image = view()->grab().toImage();
    image.save(QStringLiteral(QZ_TEST_OUTPUT_DIR "/string_grid.png"));
    EXPECT_EQ(image.pixelColor(5, 5), QColor(223, 223, 223));
    EXPECT_EQ(image.pixelColor(70, 30), QColor(213, 228, 255));  // (1,1)
    EXPECT_EQ(image.pixelColor(140, 30), QColor(250, 228, 200));  // (2,1)
}
