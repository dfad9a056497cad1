#pragma once
// The window of one results database: a chart of one result item over its shown projects (in
// the item's units or as percentages of a base project), a grid comparing every project, the
// project list, the image-quality grid and the database's properties. It shows single projects
// in one project window of its own and asks to save the database when it closes.

#include "TFMDIChildForm.h"

#include "tv_data/CommonTexts.h"

#include <QFont>
#include <QPoint>

class CDatabase;
class CProject;
class QButtonGroup;
class QComboBox;
class QHeaderView;
class QLabel;
class QLineEdit;
class QListView;
class QStackedWidget;
class QMenu;
class QScrollArea;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TChart;
class TFProject;
class TStringGrid;
struct TPictureTest;
struct TThumbPicture;

class TFDatabase : public TFMDIChildForm {
public:
    enum Pages { TabGraph, TabDetails, TabProjects, TabImages, TabProperties };

    TFDatabase(QMdiArea& area, CDatabase& database);
    ~TFDatabase() override;

    CDatabase* database = nullptr;
    TFProject* projectWindow = nullptr;
    CProject* percentageBase = nullptr;
    int listSortColumn = 0;  // +k ascending by column k (1-based), -k descending, 0 none

    // ChildWindow and the child-window hooks.
    void UpdateTitle(const void* sender) override;
    void RefreshView() override;
    bool ShowProject(CProject& project) override;
    void RefreshStatus() override;
    bool FormCloseQuery() override;
    void Release() override;
    // The project window is closing.
    void ProjectWindowGone(TFProject* window);

    // Results page.
    void RefreshChart();
    void SelectFirstResult();
    void StepResult(int step);
    void SortByChosenResult();
    // The list position of the bar-th shown project; 0 when there is none.
    int ProjectOfBar(int bar) const;
    void ChartClickSeries(int point, bool doubleClick);
    bool PercentageView() const;
    void SetPercentageView(bool percentage);
    // Details page.
    void FillDetails();
    void FitRow(int row);
    void DbGridDblClick(const QPoint& position);
    QString DbGridHint(const QPoint& position) const;
    // Image Quality page: rows from this one show the picture tests.
    static constexpr int kFirstPictureRow = 6;
    // The picture under the last mouse position in its grid; none elsewhere.
    TThumbPicture* PictureAtCell() const;
    TThumbPicture* PictureAt(int col, int row) const;
    // The picture under the last mouse position on the Image Quality page, to the clipboard.
    void CopyPictureAtCell() const;
    // The picture of the Image Quality grid's selected cell, to the clipboard.
    void CopyPictureAtSelection() const;
    // What stands for the window in the main window's commands: the chart of the Results page,
    // the grid of the Details or Image Quality page; none on the other pages.
    QWidget* PageSelection() const;
    // Projects page.
    void FillProjectList();
    void ProjectListColumnClick(int column);
    int ProjectListCompare(const QTreeWidgetItem& first, const QTreeWidgetItem& second) const;
    void SetSelectedHidden(bool hidden);
    // The projects of the list's selected items, in list order.
    std::vector<CProject*> SelectedProjects() const;
    // The list in its large-icon style, or as the report.
    void SetListIconStyle(bool icons);
    bool ListIconStyle() const;

    QTabWidget* PageControl1 = nullptr;
    QComboBox* CbTests = nullptr;
    QHeaderView* HeaderControl1 = nullptr;
    QScrollArea* ScrollBox = nullptr;
    TChart* chart = nullptr;
    QLabel* LNoneRun = nullptr;
    TStringGrid* DbGrid = nullptr;
    QTreeWidget* ProjectList = nullptr;
    QListView* ProjectIcons = nullptr;
    QStackedWidget* ListPages = nullptr;
    TStringGrid* ImageGrid = nullptr;
    QLineEdit* EDescription = nullptr;
    QButtonGroup* RbChartView = nullptr;
    QWidget* PStatus = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void FormShow();
    void PageControl1Changing(int leaving);
    void PageControl1Change();
    void FitHeaderRow(const CProject& project);
    void FillImageGrid(bool keepHeaderHeight);
    void ScrollBoxResize();
    void DbGridDrawCell(QPainter& painter, int col, int row, const QRect& rect, int state);
    const TPictureTest* PictureTestOfRow(int row) const;
    void PopupImageMenu(const QPoint& position);
    void MIViewClick();
    void ImageGridDrawCell(QPainter& painter, int col, int row, const QRect& rect, int state);
    void DbGridColumnMoved();
    void ChartMouseMove(const QPoint& position);
    void ChartPopup(const QPoint& position);
    void ListPopup(const QPoint& position);
    void StartListDrag();
    // A drag of projects over the project list; true when it is taken there.
    bool ProjectListDrop(QEvent* event);
    void PStatusPaint(QPainter& painter);
    void SetStatusText(const QString& text);
    int ChosenItemId() const;
    CProject* ProjectInColumn(const TStringGrid& grid, int col) const;

    bool m_moved = false;
    QPoint m_lastMouse;
    QPoint m_lastImageMouse;
    QFont m_headerFont;
    TStrings m_missingLines;
    int m_lastProjectCount = -1;
    int m_hoverPoint = -1;
    bool m_drawingChart = false;
    int m_currentPage = TabGraph;
};
