/*
 * Shows one database on five tabs: a chart of one result, a comparison grid, a project list, a
 * picture grid and properties. A project's id fixes its place: column id + 1 in Details, id + 2 in
 * Image Quality, item id in the list. Moving columns or sorting the list writes new ids. Cells and
 * items keep plain CProject pointers, so RefreshView refills the visible tab after a change and
 * PageControl1Change fills a tab when it opens. Chart bars skip hidden projects, so ProjectOfBar
 * turns a bar into a project index.
 */
#include "TFDatabase.h"

#include "CommonServices.h"
#include "ProjectImages.h"
#include "ResultCharts.h"
#include "TFPictures.h"
#include "TFMainForm.h"
#include "TFProject.h"

#include "tv_data/CDatabase.h"
#include "tv_data/CProject.h"
#include "tv_data/TProjectDrag.h"
#include "tv_data/TestLists.h"

#include "vcl/Chart.h"
#include "vcl/Clipboard.h"
#include "vcl/Prompts.h"
#include "vcl/StringGrid.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDropEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QToolTip>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {
constexpr int kDefaultColWidth = 110;
constexpr int kDefaultRowHeight = 24;
const QColor kLowestMark(239, 132, 0);
const QColor kHighestMark(16, 66, 140);
// The column order is shared with kListWidths, with the texts in FillProjectList and with the
// cases in ProjectListCompare, which count from 1: Date is index 7 here and case 8 there. A new
// column needs a change in each of these places.
const char* const kListColumns[] = {"Name",         "Platform",     "Resolution",       "Color Depth",
                                    "Frame Buffer", "Refresh Rate", "CPU Optimization", "Date"};
const int kListWidths[] = {100, 160, 100, 100, 90, 80, 100, 120};

// The Details grid's cell colours by colour group and row parity.
QColor CellColour(int group, int row)
{
    // Row 1 gives (1 + 1) % 2 = 0 and the lighter shade, row 2 gives 1 and the darker one. Group
    // 0, passed for rows that are not results, takes the grey and white pair.
    const int parity = (row + 1) % 2;
    switch (group) {
    case 1:
    case 3:
    case 5: return parity ? QColor(190, 213, 255) : QColor(213, 228, 255);
    case 2:
    case 4: return parity ? QColor(247, 213, 171) : QColor(250, 228, 200);
    default: return parity ? QColor(223, 223, 223) : QColor(255, 255, 255);
    }
}

void DrawMark(QPainter& painter, const QPoint& a, const QPoint& b, const QPoint& c, const QColor& fill)
{
    // Save and restore give the caller its pen and brush back, so a mark can be drawn in the
    // middle of other cell painting.
    painter.save();
    painter.setPen(Qt::black);
    painter.setBrush(fill);
    painter.drawPolygon(QPolygon({a, b, c}));
    painter.restore();
}

// A cell's frame: raised, or etched when it is the selected one.
void DrawFrame(QPainter& painter, const QRect& rect, bool selected)
{
    const QRect r = rect.adjusted(0, 0, -1, -1);
    painter.setPen(selected ? QColor(128, 128, 128) : QColor(255, 255, 255));
    painter.drawLine(r.topLeft(), r.topRight());
    painter.drawLine(r.topLeft(), r.bottomLeft());
    painter.setPen(selected ? QColor(255, 255, 255) : QColor(128, 128, 128));
    painter.drawLine(r.bottomLeft(), r.bottomRight());
    painter.drawLine(r.topRight(), r.bottomRight());
}

// Text painted word-wrapped and centred into a cell, as the off-screen static text does.
void PaintCapText(QPainter& painter, const QRect& cell, const QString& text)
{
    painter.setPen(Qt::black);
    painter.drawText(QRect(cell.left() + 2, cell.top() + 2, cell.width() - 3, cell.height() - 3),
                     Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, text);
}

// A project's value or setting in a comparison cell: the platform's name wrapped, the rest on a line.
void PaintComparisonCell(QPainter& painter, const QRect& cell, const TTestEntry& entry, const CProject& project)
{
    const QString text = QString::fromStdString(ComparisonCellText(entry, project));
    if (entry.kind == srRenderingPlatform) {
        PaintCapText(painter, cell, text);
    } else {
        painter.setPen(Qt::black);
        painter.drawText(cell.adjusted(3, 5, -2, 0), Qt::AlignLeft | Qt::AlignTop, text);
    }
}

int WrappedHeight(const QFontMetrics& metrics, int width, const QString& text)
{
    // Callers take margins off the column width, so a column of width 0 arrives negative and is
    // raised to 1. The 10000 is just room for the wrapped lines to grow into.
    return metrics.boundingRect(QRect(0, 0, std::max(width, 1), 10000), Qt::AlignLeft | Qt::TextWordWrap, text)
        .height();
}

// The project travels as an untyped pointer in the user data of column 0. A null item, or one
// whose data was never set, gives null, which callers have to test.
CProject* ProjectOfItem(const QTreeWidgetItem* item)
{
    return item ? static_cast<CProject*>(item->data(0, Qt::UserRole).value<void*>()) : nullptr;
}

QString DateKey(const CProject& project)
{
    return QString::number(project.File().project.runDate, 'g', 15);
}

// The list's picture of a project: a result sheet.
const QIcon& ProjectIcon()
{
    // Built at the first call, not at program start, because a QPixmap needs the running
    // application object. The three bars are 14, 10 and 6 pixels wide, at heights 7, 14 and 21.
    static const QIcon icon = [] {
        QPixmap pixmap(32, 32);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setPen(QColor(40, 40, 60));
        painter.setBrush(QColor(247, 213, 171));
        painter.drawRect(6, 2, 20, 27);
        painter.setBrush(QColor(16, 66, 140));
        for (int i = 0; i < 3; ++i)
            painter.drawRect(9, 7 + 7 * i, 14 - 4 * i, 4);
        return QIcon(pixmap);
    }();
    return icon;
}

// The small pictures of the status panel: projects, hidden ones, failed ones.
void DrawStatusImage(QPainter& painter, const QPoint& at, int image)
{
    // The image number indexes this table without a check, so it must be 0, 1 or 2; PStatusPaint
    // passes its loop counter.
    const QColor colours[] = {{247, 213, 171}, {223, 223, 223}, {220, 60, 60}};
    painter.setPen(QColor(40, 40, 60));
    painter.setBrush(colours[image]);
    painter.drawRect(at.x() + 3, at.y() + 1, 9, 13);
}
}

// Builds the tabs and ties the form and the database together. The order of the addTab calls has
// to match the Tab constants, because currentIndex is compared with them throughout.
TFDatabase::TFDatabase(QMdiArea& area, CDatabase& shown) : TFMDIChildForm(area), database(&shown)
{
    database->SetForm(this);
    auto* layout = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    layout->addWidget(PageControl1);

    // Results.
    auto* graph = new QWidget(PageControl1);
    auto* graphLayout = new QVBoxLayout(graph);
    auto* panel = new QHBoxLayout;
    CbTests = new QComboBox(graph);
    CbTests->setMinimumWidth(260);
    auto* back = new QPushButton("< &Back", graph);
    back->setToolTip("Go to previous test");
    auto* next = new QPushButton("&Next >", graph);
    next->setToolTip("Go to next test");
    auto* sort = new QPushButton("&Sort", graph);
    sort->setToolTip("Sort projects by current test results");
    panel->addWidget(CbTests);
    panel->addWidget(back);
    panel->addWidget(next);
    panel->addWidget(sort);
    panel->addStretch();
    graphLayout->addLayout(panel);
    HeaderControl1 = new QHeaderView(Qt::Horizontal, graph);
    // The model has no rows: the header serves as a draggable ruler whose first section sets the
    // width of the chart's label column.
    auto* headerModel = new QStandardItemModel(0, 2, HeaderControl1);
    headerModel->setHorizontalHeaderLabels({"Project Name", "Chart"});
    headerModel->horizontalHeaderItem(0)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    HeaderControl1->setModel(headerModel);
    HeaderControl1->resizeSection(0, 250);
    HeaderControl1->resizeSection(1, 2000);
    HeaderControl1->setFixedHeight(HeaderControl1->sizeHint().height());
    graphLayout->addWidget(HeaderControl1);
    ScrollBox = new QScrollArea(graph);
    chart = new TChart;
    chart->setContextMenuPolicy(Qt::CustomContextMenu);
    chart->setFocusPolicy(Qt::ClickFocus);
    ScrollBox->setWidget(chart);
    // The chart's size is set by ScrollBoxResize, which makes it taller than the view when there
    // are many projects; a resizable widget would be forced to the view's size instead.
    ScrollBox->setWidgetResizable(false);
    ScrollBox->viewport()->installEventFilter(this);
    graphLayout->addWidget(ScrollBox, 1);
    LNoneRun = new QLabel("No tests were run in this category", graph);
    QFont italic = LNoneRun->font();
    italic.setItalic(true);
    LNoneRun->setFont(italic);
    LNoneRun->setAlignment(Qt::AlignCenter);
    LNoneRun->hide();
    graphLayout->addWidget(LNoneRun, 1);
    PageControl1->addTab(graph, "Results");
    connect(back, &QPushButton::clicked, this, [this] { StepResult(-1); });
    connect(next, &QPushButton::clicked, this, [this] { StepResult(1); });
    connect(sort, &QPushButton::clicked, this, [this] { SortByChosenResult(); });
    // The activated signal comes from the user's choice and not from setCurrentIndex, so
    // StepResult and SelectFirstResult redraw the chart themselves.
    connect(CbTests, &QComboBox::activated, this, [this] { RefreshChart(); });
    // RefreshChart resizes this section too and would call itself through the signal;
    // m_drawingChart stops that.
    connect(HeaderControl1, &QHeaderView::sectionResized, this, [this] { RefreshChart(); });
    chart->onClickSeries = [this](int, int point, bool doubleClick) { ChartClickSeries(point, doubleClick); };
    chart->onMouseMove = [this](const QPoint& position) { ChartMouseMove(position); };
    connect(chart, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) { ChartPopup(at); });

    // Details.
    DbGrid = new TStringGrid(PageControl1);
    DbGrid->DefaultColWidth = kDefaultColWidth;
    DbGrid->DefaultRowHeight = kDefaultRowHeight;
    DbGrid->Options = TStringGrid::goColSizing | TStringGrid::goRowSizing | TStringGrid::goColMoving
                      | TStringGrid::goRowMoving;
    // Made again at the window's own default sizes.
    DbGrid->SetColCount(0);
    DbGrid->SetRowCount(0);
    DbGrid->SetColCount(2);
    DbGrid->SetRowCount(2);
    DbGrid->OnDrawCell = [this](QPainter& p, int c, int r, const QRect& rect, int state) {
        DbGridDrawCell(p, c, r, rect, state);
    };
    DbGrid->OnColumnMoved = [this](int, int) { DbGridColumnMoved(); };
    DbGrid->OnRowMoved = [this](int, int) { m_moved = true; };
    DbGrid->viewport()->installEventFilter(this);
    // Tracking delivers mouse moves without a pressed button, which the hints set in eventFilter
    // depend on.
    DbGrid->viewport()->setMouseTracking(true);
    DbGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DbGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        menu.addAction("Copy", this, [this] { CopyGridToClipboard(*DbGrid); })
            ->setStatusTip("Copy Details to spreadsheet to wordprosessing program");
        menu.exec(DbGrid->mapToGlobal(at));
    });
    PageControl1->addTab(DbGrid, "Details");

    // Projects.
    ProjectList = new QTreeWidget(PageControl1);
    ProjectList->setRootIsDecorated(false);
    ProjectList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ProjectList->setSelectionBehavior(QAbstractItemView::SelectRows);
    ProjectList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ProjectList->setColumnCount(static_cast<int>(std::size(kListColumns)));
    QStringList titles;
    for (const char* title : kListColumns)
        titles << title;
    ProjectList->setHeaderLabels(titles);
    for (int i = 0; i < static_cast<int>(std::size(kListWidths)); ++i)
        ProjectList->setColumnWidth(i, kListWidths[i]);
    ProjectList->header()->setSectionsClickable(true);
    ProjectList->header()->setSortIndicatorShown(false);
    ProjectList->setContextMenuPolicy(Qt::CustomContextMenu);
    ProjectList->viewport()->installEventFilter(this);
    connect(ProjectList->header(), &QHeaderView::sectionClicked, this,
            [this](int column) { ProjectListColumnClick(column); });
    connect(ProjectList, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        if (CProject* project = ProjectOfItem(item))
            ShowProject(*project);
    });
    connect(ProjectList, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) { ListPopup(at); });
    // The icon styles show the same items and selection.
    ProjectIcons = new QListView(PageControl1);
    // With the model and the selection shared, a row number in the icon view is also the item's
    // number in ProjectList, and actions on the selection work the same in both styles.
    ProjectIcons->setModel(ProjectList->model());
    ProjectIcons->setSelectionModel(ProjectList->selectionModel());
    ProjectIcons->setViewMode(QListView::IconMode);
    ProjectIcons->setIconSize(QSize(32, 32));
    ProjectIcons->setGridSize(QSize(110, 72));
    ProjectIcons->setMovement(QListView::Static);
    ProjectIcons->setResizeMode(QListView::Adjust);
    ProjectIcons->setWordWrap(true);
    ProjectIcons->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ProjectIcons->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ProjectIcons->setContextMenuPolicy(Qt::CustomContextMenu);
    // Projects dropped on the list join the database.
    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(ProjectList), static_cast<QAbstractItemView*>(ProjectIcons)})
        view->viewport()->setAcceptDrops(true);
    ProjectIcons->viewport()->installEventFilter(this);
    connect(ProjectIcons, &QListView::doubleClicked, this, [this](const QModelIndex& index) {
        if (CProject* project = ProjectOfItem(ProjectList->topLevelItem(index.row())))
            ShowProject(*project);
    });
    // ListPopup expects a position in the viewport of ProjectList, so the point is carried over
    // through screen coordinates.
    connect(ProjectIcons, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { ListPopup(ProjectList->viewport()->mapFromGlobal(ProjectIcons->viewport()->mapToGlobal(at))); });
    ListPages = new QStackedWidget(PageControl1);
    ListPages->addWidget(ProjectList);
    ListPages->addWidget(ProjectIcons);
    PageControl1->addTab(ListPages, "Projects");

    // Image Quality.
    ImageGrid = new TStringGrid(PageControl1);
    ImageGrid->Tag = 26;
    ImageGrid->DefaultColWidth = 100;
    ImageGrid->DefaultRowHeight = 80;
    ImageGrid->SetColCount(0);
    ImageGrid->SetRowCount(0);
    ImageGrid->SetColCount(2);
    // Row 0 holds the names, the rows below kFirstPictureRow hold settings, and each picture test
    // has one row from there on. Column 1 is the reference image, so projects start at column 2.
    ImageGrid->SetRowCount(kFirstPictureRow + static_cast<int>(PictureTests().size()));
    for (int row = 1; row < kFirstPictureRow; ++row)
        ImageGrid->SetRowHeight(row, 26);
    // The cells keep the addresses of the elements, so PictureTests() has to keep its storage for
    // as long as the grid lives. The const_cast is there because the grid stores plain pointers;
    // they are read back as const.
    for (size_t i = 0; i < PictureTests().size(); ++i)
        ImageGrid->SetObject(0, kFirstPictureRow + static_cast<int>(i), const_cast<TPictureTest*>(&PictureTests()[i]));
    ImageGrid->viewport()->installEventFilter(this);
    ImageGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ImageGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) { PopupImageMenu(at); });
    ImageGrid->OnDrawCell = [this](QPainter& p, int c, int r, const QRect& rect, int state) {
        ImageGridDrawCell(p, c, r, rect, state);
    };
    PageControl1->addTab(ImageGrid, "Image Quality");

    // Properties.
    auto* properties = new QWidget(PageControl1);
    auto* propertiesLayout = new QVBoxLayout(properties);
    auto* info = new QGroupBox("Info", properties);
    auto* infoLayout = new QFormLayout(info);
    EDescription = new QLineEdit(info);
    infoLayout->addRow("Database name:", EDescription);
    propertiesLayout->addWidget(info);
    auto* chartView = new QGroupBox("Chart", properties);
    auto* chartViewLayout = new QVBoxLayout(chartView);
    RbChartView = new QButtonGroup(chartView);
    const char* const views[] = {"Show results in relevant units", "Show results as percentage of base-line result "};
    // The button ids carry the meaning: PercentageView compares the checked id with 1.
    for (int i = 0; i < 2; ++i) {
        auto* button = new QRadioButton(views[i], chartView);
        RbChartView->addButton(button, i);
        chartViewLayout->addWidget(button);
    }
    RbChartView->button(0)->setChecked(true);
    propertiesLayout->addWidget(chartView);
    auto* version = new QLabel(properties);
    version->setObjectName("Lversion");
    propertiesLayout->addWidget(version);
    // A small widget that hands its painting to a function. The function must be set before the
    // first paint event, since calling an empty std::function throws; it is assigned right after
    // the widget is made.
    struct StatusPanel : QWidget {
        std::function<void(QPainter&)> paint;
        using QWidget::QWidget;
        void paintEvent(QPaintEvent*) override
        {
            QPainter painter(this);
            paint(painter);
        }
    };
    auto* status = new StatusPanel(properties);
    status->paint = [this](QPainter& painter) { PStatusPaint(painter); };
    status->setMinimumHeight(64);
    PStatus = status;
    propertiesLayout->addWidget(PStatus);
    propertiesLayout->addStretch();
    PageControl1->addTab(properties, "Properties");
    connect(RbChartView, &QButtonGroup::idClicked, this, [this] { RefreshChart(); });
    LimitToTextField(EDescription);
    // textEdited does not fire for setText, so UpdateTitle can fill the field without naming the
    // database again.
    connect(EDescription, &QLineEdit::textEdited, this, [this] {
        if (database)
            database->SetName(EDescription->text().toStdString(), EDescription);
    });

    PageControl1->setCurrentIndex(TabGraph);
    // The signal comes after the switch, so the page being left is taken from m_currentPage. Its
    // order has to be written to the ids first, because filling the new page looks projects up by
    // id.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int page) {
        PageControl1Changing(m_currentPage);
        m_currentPage = page;
        PageControl1Change();
    });
    m_headerFont = DbGrid->font();
    m_headerFont.setPointSize(15);
    FormShow();
    // Activation redraws the chart: another window may have changed what it shows.
    connect(SubWindow(), &QMdiSubWindow::aboutToActivate, this, [this] { RefreshChart(); });
    SubWindow()->resize(area.size());
    SubWindow()->showMaximized();
}

// Cuts both ties of the form. The pointers between this form and its project window are cleared
// before that window is released, so neither side is left with a pointer to the other.
TFDatabase::~TFDatabase()
{
    if (projectWindow) {
        TFProject* window = projectWindow;
        projectWindow = nullptr;
        window->databaseWindow = nullptr;
        if (window->project)
            window->project->FormClosed(window);
        window->Release();
    }
    // The form deletes its database unless Release has cleared the pointer or the database is
    // already closing. Both pointers are cleared before the delete, so the dying database finds no
    // form to call and the form no database.
    if (database && !database->closing) {
        CDatabase* closed = database;
        database = nullptr;
        closed->SetForm(nullptr);
        delete closed;
    }
}

// Clearing the pointer first makes the destructor leave the database alive: this is the way to
// drop the window and keep the data.
void TFDatabase::Release()
{
    database = nullptr;
    TFMDIChildForm::Release();
}

// Another window's farewell is ignored, so a late call cannot clear the pointer to the current
// project window.
void TFDatabase::ProjectWindowGone(TFProject* window)
{
    if (projectWindow == window)
        projectWindow = nullptr;
}

// Fills the fixed parts: the row titles of both grids and the list of results. It goes through the
// catalogue twice, first to count rows, then to fill them. The constructor calls it once; a second
// run would add the results to CbTests again.
void TFDatabase::FormShow()
{
    const TTestList& catalogue = *TestCatalogue;
    int rows = 1;
    for (int i = 0; i < catalogue.Count(); ++i)
        rows += IsListedRow(catalogue[i]) ? 1 : 0;
    // With 20 listed entries, rows is 21 with the header counted, and the grid gets 22 rows: 0 for
    // names, 1 to 20 for entries and 21 for the missing features. The last row has no entry
    // object, so drawing finds it by its number.
    DbGrid->SetRowCount(rows + 1);
    int row = 1;
    int widest = 0;
    const QFontMetrics metrics(DbGrid->font());
    for (int i = 0; i < catalogue.Count(); ++i) {
        const TTestEntry& entry = catalogue[i];
        if (!IsListedRow(entry))
            continue;
        const QString title = QString::fromStdString(ComparisonRowTitle(entry, 0));
        DbGrid->SetObject(0, row, const_cast<TTestEntry*>(&entry));
        DbGrid->SetCell(0, row, title);
        widest = std::max(widest, metrics.horizontalAdvance(title));
        if (entry.kind == srResult)
            CbTests->addItem(title, QVariant::fromValue(static_cast<void*>(const_cast<TTestEntry*>(&entry))));
        ++row;
    }
    DbGrid->SetCell(0, row, "Missing features");
    DbGrid->SetRowHeight(0, 70);
    DbGrid->SetRowHeight(row, 80);
    DbGrid->SetColWidth(0, std::max(widest, metrics.horizontalAdvance("Missing features")) + 16);
    // The image grid's setting rows: platform, resolution, colour depth, frame buffer, CPU.
    const int settings[] = {srRenderingPlatform, srResolution, srColorDepth, srFrameBuffer, srCpuOptimization};
    // Setting i goes to row i + 1, so the platform is in row 1 and the CPU in row 5, and
    // kFirstPictureRow must lie beyond them. FillImageGrid relies on the platform being in row 1
    // when it fits that row's height.
    for (int i = 0; i < 5; ++i) {
        for (int e = 0; e < catalogue.Count(); ++e) {
            if (catalogue[e].kind == settings[i])
                ImageGrid->SetObject(0, i + 1, const_cast<TTestEntry*>(&catalogue[e]));
        }
    }
    ImageGrid->SetColWidth(0, 120);
    SelectFirstResult();
}

// The sender decides what is renewed. If its address is that of a project in the database, the
// project's list item and column header follow its new name; any other sender means the database's
// own name and the window title.
void TFDatabase::UpdateTitle(const void* sender)
{
    if (!database)
        return;
    for (CProject* project : database->Projects()) {
        if (project != sender)
            continue;
        for (int i = 0; i < ProjectList->topLevelItemCount(); ++i) {
            if (ProjectOfItem(ProjectList->topLevelItem(i)) == project)
                ProjectList->topLevelItem(i)->setText(0, QString::fromStdString(project->GetName()));
        }
        FitHeaderRow(*project);
        DbGrid->viewport()->update();
        return;
    }
    // The field is not rewritten while it is the sender itself, which would move the cursor under
    // the user's typing.
    if (sender != EDescription)
        EDescription->setText(QString::fromStdString(database->GetName()));
    SubWindow()->setWindowTitle("Database:" + QString::fromStdString(database->GetCaption()));
}

// Brings the form in line with the database after a change. The columns are filled before the
// header heights are fitted, since FitHeaderRow looks for the project among the columns and
// measures with their widths.
void TFDatabase::RefreshView()
{
    if (!database)
        return;
    UpdateTitle(this);
    findChild<QLabel*>("Lversion")->setText(QString::fromStdString(database->GetVersionText()));
    // A base that left the database is a base no longer.
    if (percentageBase && !database->Contains(percentageBase))
        percentageBase = nullptr;
    const int count = database->ProjectCount();
    // Taken before the grid is resized and refilled, which would wipe out the old state. With 3
    // projects the grid has 4 columns, so a fourth gives 4 > 3. An empty database also has 2
    // columns, so its first project gives 1 > 1, which is false, and is noticed by the empty
    // object in column 1.
    const bool joined = count > DbGrid->ColCount() - 1 || (count > 0 && DbGrid->Object(1, 0) == nullptr);
    DbGrid->SetColCount(std::max(count, 1) + 1);
    FillDetails();
    for (CProject* project : database->Projects())
        FitHeaderRow(*project);
    // A joined project may have values for other tests, so the choice starts again at the first
    // result the base project has. SelectFirstResult redraws the chart itself.
    if (joined)
        SelectFirstResult();
    else
        RefreshChart();
    // Just the visible page is brought up to date; PageControl1Change fills the others when they
    // are opened.
    switch (PageControl1->currentIndex()) {
    case TabDetails: DbGrid->updateScrollBars(); break;
    case TabProjects: FillProjectList(); break;
    case TabImages: FillImageGrid(true); break;
    default: break;
    }
    DbGrid->viewport()->update();
}

// Puts the project with id n into column n + 1. The columns hold pointers, so this has to run
// after a change of ids or projects and before the next drawing.
void TFDatabase::FillDetails()
{
    const int count = database->ProjectCount();
    DbGrid->SetColCount(std::max(count, 1) + 1);
    // An empty database keeps one column of width 0 with no project, so the grid still has a
    // column beside the titles.
    if (count == 0) {
        DbGrid->SetObject(1, 0, nullptr);
        DbGrid->SetColWidth(1, 0);
    }
    for (int id = 0; id < count; ++id) {
        CProject* project = database->FindProjectById(id);
        DbGrid->SetObject(id + 1, 0, project);
        // A hidden project keeps its column at width 0, so column numbers still follow the ids. A
        // shown project found below 3 pixels was hidden before and gets the default width; wider
        // columns keep the width the user gave them.
        if (!project || project->hidden)
            DbGrid->SetColWidth(id + 1, 0);
        else if (DbGrid->ColWidth(id + 1) < 3)
            DbGrid->SetColWidth(id + 1, kDefaultColWidth);
    }
    FitRow(1);
    DbGrid->updateScrollBars();
    DbGrid->viewport()->update();
}

// A column's project is the object of its row 0 cell, in both grids. Columns outside the grid give
// null, as does a column without a project.
CProject* TFDatabase::ProjectInColumn(const TStringGrid& grid, int col) const
{
    return col >= 0 && col < grid.ColCount() ? static_cast<CProject*>(grid.Object(col, 0)) : nullptr;
}

// Raises the name row until the project's wrapped name fits. It does not lower the row, so a long
// name in another column, or a height set by dragging, stays visible.
void TFDatabase::FitHeaderRow(const CProject& project)
{
    for (int col = 1; col < DbGrid->ColCount(); ++col) {
        if (ProjectInColumn(*DbGrid, col) != &project)
            continue;
        const int height =
            WrappedHeight(QFontMetrics(DbGrid->font()), DbGrid->ColWidth(col) - 4, QString::fromStdString(project.GetName()))
            + 4;
        if (DbGrid->RowHeight(0) < height)
            DbGrid->SetRowHeight(0, height);
    }
}

// Sets a row to the height its contents need. Just the platform row wraps its text and is measured
// over the columns; other rows return to the default height, which is also what a double click on
// their border does.
void TFDatabase::FitRow(int row)
{
    if (row < 1 || row >= DbGrid->RowCount())
        return;
    const auto* entry = static_cast<const TTestEntry*>(DbGrid->Object(0, row));
    int height = kDefaultRowHeight;
    if (entry && entry->kind == srRenderingPlatform) {
        const QFontMetrics metrics(DbGrid->font());
        for (int col = 1; col < DbGrid->ColCount(); ++col) {
            const CProject* project = ProjectInColumn(*DbGrid, col);
            // A hidden column has width 0 and would wrap the name at almost every letter, making
            // the row far too high.
            if (!project || DbGrid->ColWidth(col) <= 4)
                continue;
            const QString name = QString::fromStdString(project->AcceleratorRecord().acceleratorName);
            height = std::max(height, WrappedHeight(metrics, DbGrid->ColWidth(col) - 3, name) + 6);
        }
    }
    DbGrid->SetRowHeight(row, height);
}

// Paints one cell out of four areas: the corner with the legend, the titles in column 0, the
// project names in row 0 and the values. Row objects give the test and row 0 objects the project,
// so a cell holds no text of its own except in column 0.
void TFDatabase::DbGridDrawCell(QPainter& painter, int col, int row, const QRect& rect, int state)
{
    const QPalette& palette = DbGrid->palette();
    const auto* entry = static_cast<const TTestEntry*>(DbGrid->Object(0, row));
    const bool lastRow = row == DbGrid->RowCount() - 1;
    if (col == 0 && row == 0) {
        painter.fillRect(rect, palette.button());
        painter.setPen(Qt::black);
        painter.setFont(m_headerFont);
        painter.drawText(QPoint(rect.left() + 3, rect.top() + 5 + QFontMetrics(m_headerFont).ascent()), "Test");
        // The large font is for the word in the corner alone; the grid's own font is set back
        // before the legend lines are drawn.
        painter.setFont(DbGrid->font());
        const int ascent = QFontMetrics(DbGrid->font()).ascent();
        painter.drawText(QPoint(rect.left() + 12, rect.top() + 31 + ascent), "Lowest Score");
        painter.drawText(QPoint(rect.left() + 12, rect.top() + 47 + ascent), "Higest Score");
        DrawMark(painter, {rect.left() + 8, rect.top() + 31}, {rect.left() + 3, rect.top() + 31},
                 {rect.left() + 8, rect.top() + 36}, kLowestMark);
        DrawMark(painter, {rect.left() + 8, rect.top() + 47}, {rect.left() + 3, rect.top() + 47},
                 {rect.left() + 8, rect.top() + 52}, kHighestMark);
    } else if (col == 0) {
        painter.fillRect(rect, palette.button());
        painter.setPen(Qt::black);
        painter.drawText(rect.adjusted(3, 3, -2, -2), Qt::AlignLeft | Qt::AlignTop, DbGrid->Cell(0, row));
    } else if (row == 0) {
        painter.fillRect(rect, palette.button());
        const CProject* project = ProjectInColumn(*DbGrid, col);
        if (project)
            PaintCapText(painter, rect, QString::fromStdString(project->GetName()));
    } else {
        const int group = entry && entry->kind == srResult ? entry->record.category : 0;
        painter.fillRect(rect, CellColour(group, row));
        CProject* project = ProjectInColumn(*DbGrid, col);
        // The last row has no test entry and would stay empty in the branch below, so it is told
        // by its number and filled from the project's list of missing features.
        if (project && lastRow) {
            TStrings lines;
            project->MissingFeatureLines(lines);
            QStringList text;
            for (const std::string& line : lines)
                text << QString::fromStdString(line);
            PaintCapText(painter, rect, text.join('\n'));
        } else if (project && entry) {
            PaintComparisonCell(painter, rect, *entry, *project);
            if (entry->kind == srResult) {
                const TTestValue* value = FindTestValue(project->Values(), entry->record.id);
                const QPoint tr(rect.right(), rect.top());
                // A project may have no value for this test, hence the null check. A value flagged
                // both ways is marked as the lowest, and DbGridHint tests in the same order, so
                // hint and colour agree.
                if (value && (value->lowest || value->highest))
                    DrawMark(painter, {tr.x() - 3, tr.y() + 1}, {tr.x() - 8, tr.y() + 1}, {tr.x() - 3, tr.y() + 6},
                             value->lowest ? kLowestMark : kHighestMark);
            }
        }
    }
    DrawFrame(painter, rect, (state & TStringGrid::gdSelected) && col > 0 && row > 0);
}

QString TFDatabase::DbGridHint(const QPoint& position) const
{
    int col = 0, row = 0;
    if (!DbGrid->MouseToCell(position, col, row))
        return {};
    if (col == 0 && row >= 1)
        return "Double click to sort the graphs according to this test";
    const auto* entry = static_cast<const TTestEntry*>(DbGrid->Object(0, row));
    CProject* project = ProjectInColumn(*DbGrid, col);
    if (row < 1 || !entry || entry->kind != srResult || !project)
        return {};
    const TTestValue* value = FindTestValue(project->Values(), entry->record.id);
    if (value && value->lowest)
        return "Lowest Score";
    if (value && value->highest)
        return "Higest Score";
    return {};
}

// Handles a double click by what lies under it. Near a border the cursor's shape decides and the
// column or row is fitted; otherwise a project name opens the project and a title in column 0
// sorts the database.
void TFDatabase::DbGridDblClick(const QPoint& position)
{
    int col = 0, row = 0;
    const Qt::CursorShape cursor = DbGrid->viewport()->cursor().shape();
    if (cursor == Qt::SplitHCursor) {
        // A border may be grabbed a few pixels on either side. Stepping back 5 pixels lands in the
        // column to its left, the one the border resizes.
        if (DbGrid->MouseToCell(position - QPoint(5, 0), col, row)) {
            if (const CProject* project = ProjectInColumn(*DbGrid, col)) {
                // The name should fit on one line, with the default as the least: a name of 150
                // pixels gives 158, one of 60 gives 68 and so 110. The platform row is fitted
                // afterwards, as its text wraps by the new width.
                const int width = QFontMetrics(DbGrid->font()).horizontalAdvance(QString::fromStdString(project->GetName())) + 8;
                DbGrid->SetColWidth(col, std::max(width, kDefaultColWidth));
            }
            DbGrid->updateScrollBars();
            FitRow(1);
        }
        return;
    }
    if (cursor == Qt::SplitVCursor) {
        if (DbGrid->MouseToCell(position - QPoint(0, 5), col, row))
            FitRow(row);
        return;
    }
    if (!DbGrid->MouseToCell(position, col, row))
        return;
    if (row == 0 && col >= 1) {
        if (CProject* project = ProjectInColumn(*DbGrid, col))
            ShowProject(*project);
        return;
    }
    const auto* entry = static_cast<const TTestEntry*>(DbGrid->Object(0, row));
    if (col != 0 || row < 1 || !entry)
        return;
    // Rows with no sort order of their own leave without a change. After a sort the ids may
    // differ, so the columns are filled again below.
    switch (entry->kind) {
    case srResult: database->SortByResult(entry->record.id); break;
    case srResolution: database->SortByResolution(); break;
    case srColorDepth: database->SortByColourDepth(); break;
    case srCpuOptimization: database->SortByOptimisation(); break;
    case srRenderingPlatform: database->SortByAccelerator(); break;
    case srRefreshRate: database->SortByRefreshRate(); break;
    case srFrameBuffer: database->SortByFrameBuffer(); break;
    default: return;
    }
    FillDetails();
}

// The column objects have moved along with their columns, so the new ids can be read from the
// positions: dragging the third project to the front gives it id 0 and makes the former 0 and 1
// into 1 and 2. m_moved lets eventFilter renew the scroll bars when the mouse button is released.
void TFDatabase::DbGridColumnMoved()
{
    m_moved = true;
    for (int col = 1; col < DbGrid->ColCount(); ++col) {
        if (CProject* project = ProjectInColumn(*DbGrid, col))
            project->id = col - 1;
    }
    database->Refresh();
}

// Matches the list to the ids, item n showing the project with id n. Items are reused and not made
// anew, and surplus ones are cut from the end; takeTopLevelItem hands over ownership, so they are
// deleted here.
void TFDatabase::FillProjectList()
{
    const int count = database->ProjectCount();
    while (ProjectList->topLevelItemCount() > count)
        delete ProjectList->takeTopLevelItem(ProjectList->topLevelItemCount() - 1);
    for (int id = 0; id < count; ++id) {
        QTreeWidgetItem* item = ProjectList->topLevelItem(id);
        if (!item)
            item = new QTreeWidgetItem(ProjectList);
        CProject* project = database->FindProjectById(id);
        // Set even when no project has this id, so that a reused item does not keep a pointer to
        // its former project.
        item->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(project)));
        if (!project)
            continue;
        const QStringList texts = {QString::fromStdString(project->GetName()),
                                   QString::fromStdString(project->AcceleratorRecord().acceleratorName),
                                   QString::fromStdString(project->ResolutionText()),
                                   QString::fromStdString(project->ColorDepthText(false)),
                                   QString::fromStdString(project->FrameBufferText(true)),
                                   QString::fromStdString(project->RefreshRateText()),
                                   QString::fromStdString(project->CpuOptimizationText()),
                                   QString::fromStdString(project->DateTimeText())};
        item->setIcon(0, ProjectIcon());
        for (int column = 0; column < texts.size(); ++column) {
            item->setText(column, texts[column]);
            // The empty brush puts back the normal text colour on an item that was grey for a
            // hidden project.
            item->setForeground(column, project->hidden ? QBrush(QColor(150, 150, 150)) : QBrush());
        }
    }
}

// Orders two items by the column in listSortColumn, whose sign is the direction. Columns count
// from 1, as 0 could not carry a sign. Items without a project count as equal to all others.
int TFDatabase::ProjectListCompare(const QTreeWidgetItem& first, const QTreeWidgetItem& second) const
{
    const CProject* a = ProjectOfItem(&first);
    const CProject* b = ProjectOfItem(&second);
    if (!a || !b)
        return 0;
    const auto text = [](const QString& x, const QString& y) { return x.compare(y, Qt::CaseInsensitive); };
    const auto& sa = a->File().templateFile.settings;
    const auto& sb = b->File().templateFile.settings;
    int r = 0;
    switch (std::abs(listSortColumn)) {
    case 1: r = text(first.text(0), second.text(0)); break;
    case 2: r = text(first.text(1), second.text(1)); break;
    case 3: r = text(first.text(2), second.text(2)); break;
    case 4: r = text(first.text(3), second.text(3)); break;
    // These three columns compare the stored settings and not the shown text, so a refresh rate of
    // 75 sorts before 100, which a text comparison would reverse. The casts keep the differences
    // signed.
    case 5: r = static_cast<int>(sa.frameBuffers) - static_cast<int>(sb.frameBuffers); break;
    case 6: r = static_cast<int>(sa.refreshRate) - static_cast<int>(sb.refreshRate); break;
    case 7: r = static_cast<int>(sa.cpuOptimization) - static_cast<int>(sb.cpuOptimization); break;
    case 8: r = text(DateKey(*a), DateKey(*b)); break;
    default: break;
    }
    return listSortColumn < 0 ? -r : r;
}

void TFDatabase::ProjectListColumnClick(int column)
{
    // A click on a new column sorts upwards and the next click on it reverses: for column 2 the
    // value goes to 3, then -3, then 3 again.
    listSortColumn = listSortColumn == column + 1 ? -(column + 1) : column + 1;
    std::vector<QTreeWidgetItem*> items;
    while (ProjectList->topLevelItemCount() > 0)
        items.push_back(ProjectList->takeTopLevelItem(0));
    // The stable sort keeps equal items in their former order, in both directions, so sorting by
    // date and then by platform leaves each platform's projects in date order.
    std::stable_sort(items.begin(), items.end(), [this](const QTreeWidgetItem* x, const QTreeWidgetItem* y) {
        return ProjectListCompare(*x, *y) < 0;
    });
    for (size_t i = 0; i < items.size(); ++i) {
        ProjectList->addTopLevelItem(items[i]);
        if (CProject* project = ProjectOfItem(items[i]))
            project->id = static_cast<int>(i);
    }
}

// Sets the state for the whole selection and greys or restores the items, then refreshes the
// database once, after the loop, so the other views follow in one step.
void TFDatabase::SetSelectedHidden(bool hidden)
{
    for (QTreeWidgetItem* item : ProjectList->selectedItems()) {
        if (CProject* project = ProjectOfItem(item)) {
            project->SetHidden(hidden);
            for (int column = 0; column < item->columnCount(); ++column)
                item->setForeground(column, hidden ? QBrush(QColor(150, 150, 150)) : QBrush());
        }
    }
    database->Refresh();
}

void TFDatabase::ListPopup(const QPoint& position)
{
    QMenu menu(this);
    const QList<QTreeWidgetItem*> selected = ProjectList->selectedItems();
    QAction* largeIcons = menu.addAction("Lar&ge Icons", this, [this] { SetListIconStyle(true); });
    menu.addAction("S&mall Icons")->setVisible(false);
    menu.addAction("&List")->setVisible(false);
    QAction* details = menu.addAction("&Details", this, [this] { SetListIconStyle(false); });
    largeIcons->setCheckable(true);
    details->setCheckable(true);
    largeIcons->setChecked(ListPages->currentWidget() == ProjectIcons);
    details->setChecked(ListPages->currentWidget() == ProjectList);
    if (!selected.isEmpty()) {
        menu.addSeparator();
        QAction* hidden = menu.addAction("Hidden");
        hidden->setCheckable(true);
        // One tick stands for the whole selection and shows the state of its first item. Choosing
        // it gives all selected projects the opposite of that state, even if they were mixed.
        const CProject* first = ProjectOfItem(selected.front());
        hidden->setChecked(first && first->hidden);
        connect(hidden, &QAction::triggered, this, [this](bool checked) { SetSelectedHidden(checked); });
    }
    menu.exec(ProjectList->viewport()->mapToGlobal(position));
}

void TFDatabase::SetListIconStyle(bool icons)
{
    ListPages->setCurrentWidget(icons ? static_cast<QWidget*>(ProjectIcons) : ProjectList);
}

bool TFDatabase::ListIconStyle() const
{
    return ListPages->currentWidget() == ProjectIcons;
}

// Goes through the items from top to bottom, so the result has the order seen in the list and not
// the order in which the items were selected.
std::vector<CProject*> TFDatabase::SelectedProjects() const
{
    std::vector<CProject*> projects;
    for (int i = 0; i < ProjectList->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = ProjectList->topLevelItem(i);
        if (CProject* project = ProjectOfItem(item); project && item->isSelected())
            projects.push_back(project);
    }
    return projects;
}

// Answers enter, move and drop alike. The projects come from the main window's carrier and not
// from the event's data, so with no carrier the drag is refused. It returns true in each case,
// which keeps the view's own drop handling out.
bool TFDatabase::ProjectListDrop(QEvent* event)
{
    auto* mainForm = dynamic_cast<TFMainForm*>(window());
    TProjectDrag* carrier = mainForm ? mainForm->DraggedProjects() : nullptr;
    // Valid for the three event types eventFilter passes, because Qt derives the enter and move
    // events from QDropEvent.
    auto* drag = static_cast<QDropEvent*>(event);
    // Projects of another build cannot join.
    if (!carrier || !carrier->FirstProject() || !database || database->CheckProject(carrier->FirstProject()) == 2) {
        drag->ignore();
        return true;
    }
    if (event->type() == QEvent::Drop) {
        carrier->Finished({TDropKind::DatabaseList, database}, true);
        // The carrier has done the work by now, so the drag source is told that there is nothing
        // left for it to move or remove.
        drag->setDropAction(Qt::IgnoreAction);
    } else {
        drag->acceptProposedAction();
    }
    drag->accept();
    return true;
}

void TFDatabase::StartListDrag()
{
    const QList<QTreeWidgetItem*> selected = ProjectList->selectedItems();
    if (selected.isEmpty() || !ProjectOfItem(ProjectList->currentItem()))
        return;
    // The current item leads the carrier, which makes it the one FirstProject and the
    // compatibility check look at; the other selected ones follow in list order. The loop skips
    // the current item so that it is not carried twice.
    auto carrier = std::make_unique<TProjectDrag>(ProjectOfItem(ProjectList->currentItem()));
    for (int i = 0; i < ProjectList->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = ProjectList->topLevelItem(i);
        if (item->isSelected() && item != ProjectList->currentItem())
            carrier->AddProject(ProjectOfItem(item));
    }
    if (auto* mainForm = dynamic_cast<TFMainForm*>(window()))
        mainForm->DragProjects(std::move(carrier), ProjectList);
}

// One project window serves the whole database form and is reused. Its former project is told that
// the form is gone before the window points to the new one, otherwise two projects would claim it.
// A new window needs the MDI area; without one the result is false.
bool TFDatabase::ShowProject(CProject& project)
{
    if (projectWindow) {
        if (projectWindow->project && projectWindow->project != &project)
            projectWindow->project->FormClosed(projectWindow);
        projectWindow->project = &project;
        project.SetForm(projectWindow);
        projectWindow->PostRefreshView();
    } else if (QMdiArea* area = SubWindow()->mdiArea()) {
        projectWindow = new TFProject(*area, &project);
        projectWindow->databaseWindow = this;
    }
    if (projectWindow)
        projectWindow->ShowWindow();
    return projectWindow != nullptr;
}

// The counts are made just while the Properties tab is open, and before the repaint, because
// PStatusPaint reads hiddenCount and failedCount without working them out.
void TFDatabase::RefreshStatus()
{
    if (database && PageControl1->currentIndex() == TabProperties) {
        database->CountProjects();
        PStatus->update();
    }
}

void TFDatabase::PStatusPaint(QPainter& painter)
{
    if (!database)
        return;
    const QString texts[] = {"Projects : " + QString::number(database->ProjectCount()),
                             "Hidden : " + QString::number(database->hiddenCount),
                             "Failed : " + QString::number(database->failedCount)};
    // The lines start at 2, 22 and 42, and the last picture ends near 56, inside the panel's
    // minimum height of 64. The loop counter picks both the picture and the text, so the two have
    // to stay in the same order.
    for (int i = 0; i < 3; ++i) {
        DrawStatusImage(painter, QPoint(2, 2 + 20 * i), i);
        painter.setPen(Qt::black);
        painter.drawText(QPoint(22, 2 + 20 * i + painter.fontMetrics().ascent()), texts[i]);
    }
}

// Closing goes ahead without a question when there is no database, as after Release, or no main
// window to ask through. Otherwise the answer of QuerySaveDatabase decides.
bool TFDatabase::FormCloseQuery()
{
    auto* mainForm = dynamic_cast<TFMainForm*>(window());
    return !database || !mainForm || mainForm->QuerySaveDatabase(*database);
}

// Writes the order seen on the page being left into the project ids, so that the next page is
// filled in the same order.
void TFDatabase::PageControl1Changing(int leaving)
{
    if (!database)
        return;
    if (leaving == TabProjects) {
        bool changed = false;
        for (int i = 0; i < ProjectList->topLevelItemCount(); ++i) {
            if (CProject* project = ProjectOfItem(ProjectList->topLevelItem(i))) {
                // The comparison has to come before the assignment, which would hide the
                // difference.
                changed |= project->id != i;
                project->id = i;
            }
        }
        if (changed)
            database->SortTree();
    } else if (leaving == TabDetails) {
        for (int col = 1; col < DbGrid->ColCount(); ++col) {
            if (CProject* project = ProjectInColumn(*DbGrid, col))
                project->id = col - 1;
        }
    }
}

void TFDatabase::PageControl1Change()
{
    if (!database)
        return;
    switch (PageControl1->currentIndex()) {
    case TabGraph: RefreshChart(); break;
    case TabProjects: FillProjectList(); break;
    case TabDetails:
        FillDetails();
        // A selected cell from an earlier visit could now belong to another project, so the
        // selection starts empty.
        DbGrid->Col = DbGrid->Row = -1;
        DbGrid->setFocus();
        break;
    case TabImages:
        FillImageGrid(false);
        ImageGrid->setFocus();
        break;
    case TabProperties: RefreshStatus(); break;
    default: break;
    }
}

// Fills the picture grid's project columns. With keepHeaderHeight set it acts as a refresh: it
// does nothing further while the grid is out of sight and leaves row 0 as high as it is. On
// opening the tab, row 0 takes its height from the Details grid, where it was fitted to the
// project names.
void TFDatabase::FillImageGrid(bool keepHeaderHeight)
{
    ImageGrid->Col = ImageGrid->Row = -1;
    if (keepHeaderHeight && !ImageGrid->isVisible())
        return;
    const int count = database->ProjectCount();
    // The two extra columns are the titles and the reference images, so the project with id 0 is
    // in column 2.
    ImageGrid->SetColCount(count + 2);
    for (int id = 0; id < count; ++id) {
        CProject* project = database->FindProjectById(id);
        ImageGrid->SetObject(id + 2, 0, project);
        ImageGrid->SetColWidth(id + 2, !project || project->hidden ? 0 : ImageGrid->DefaultColWidth);
    }
    if (!keepHeaderHeight)
        ImageGrid->SetRowHeight(0, DbGrid->RowHeight(0));
    int height = 24;
    const QFontMetrics metrics(ImageGrid->font());
    for (int col = 2; col < ImageGrid->ColCount(); ++col) {
        const CProject* project = ProjectInColumn(*ImageGrid, col);
        if (project && ImageGrid->ColWidth(col) > 4)
            height = std::max(height, WrappedHeight(metrics, ImageGrid->ColWidth(col) - 3,
                                                    QString::fromStdString(project->AcceleratorRecord().acceleratorName))
                                          + 6);
    }
    ImageGrid->SetRowHeight(1, height);
    ImageGrid->updateScrollBars();
    ImageGrid->viewport()->update();
}

// Gives null for the name row, the setting rows and the -1 of an empty selection, so callers can
// pass a row without testing it first.
const TPictureTest* TFDatabase::PictureTestOfRow(int row) const
{
    return row >= kFirstPictureRow && row < ImageGrid->RowCount()
               ? static_cast<const TPictureTest*>(ImageGrid->Object(0, row))
               : nullptr;
}

// Looks under the last mouse position over the grid, not under the pointer's present place, so a
// menu action still finds the picture the menu was opened on.
TThumbPicture* TFDatabase::PictureAtCell() const
{
    int col = 0, row = 0;
    return ImageGrid->MouseToCell(m_lastImageMouse, col, row) ? PictureAt(col, row) : nullptr;
}

// Column 1 has no project, so ImagesOf gets null there and stands for the reference images. Column
// 0 and an empty selection give null before a lookup is made.
TThumbPicture* TFDatabase::PictureAt(int col, int row) const
{
    const TPictureTest* test = col >= 1 ? PictureTestOfRow(row) : nullptr;
    return test ? FindPicture(ImagesOf(ProjectInColumn(*ImageGrid, col)), test->id) : nullptr;
}

QWidget* TFDatabase::PageSelection() const
{
    switch (PageControl1->currentIndex()) {
    case TabGraph: return chart;
    case TabDetails: return DbGrid;
    case TabImages: return ImageGrid;
    default: return nullptr;
    }
}

void TFDatabase::PopupImageMenu(const QPoint& position)
{
    // The menu's point is relative to the grid, while MouseToCell works with viewport coordinates,
    // so the viewport's offset is taken off.
    m_lastImageMouse = position - ImageGrid->viewport()->pos();
    TThumbPicture* picture = PictureAtCell();
    QMenu menu(this);
    menu.addAction("View", this, [this] { MIViewClick(); })->setEnabled(picture);
    menu.addAction("Open", this, [this] { OpenPictureFile(this, PictureAtCell()); })->setEnabled(picture);
    menu.addSeparator();
    menu.addAction("Copy", this, [this] { CopyPictureAtCell(); })->setEnabled(picture);
    menu.exec(ImageGrid->mapToGlobal(position));
}

namespace {
void CopyPicture(const TThumbPicture* entry)
{
    if (entry) {
        // Loads the picture from its file instead of using the small one in the grid. If it cannot
        // be read, the clipboard keeps what it had.
        const QImage image = LoadPicture(PicturePath(*entry));
        if (!image.isNull())
            SetClipboardImage(image);
    }
}
}

void TFDatabase::CopyPictureAtCell() const
{
    CopyPicture(PictureAtCell());
}

void TFDatabase::CopyPictureAtSelection() const
{
    CopyPicture(PictureAt(ImageGrid->Col, ImageGrid->Row));
}

void TFDatabase::MIViewClick()
{
    int col = 0, row = 0;
    // A picture at the cell implies a picture test in its row, so the id can be read below without
    // another check. In column 1 the project passed on is null.
    if (!ImageGrid->MouseToCell(m_lastImageMouse, col, row) || col == 0 || !PictureAtCell())
        return;
    WarnLowColorDepth();
    OpenPicturesWindow(window(), ProjectInColumn(*ImageGrid, col), database, PictureTestOfRow(row)->id);
}

void TFDatabase::ImageGridDrawCell(QPainter& painter, int col, int row, const QRect& rect, int)
{
    const QPalette& palette = ImageGrid->palette();
    // A row gives either a setting or a picture test, not both, since the two ranges meet at
    // kFirstPictureRow. The branches below depend on that.
    const auto* entry =
        row >= 1 && row < kFirstPictureRow ? static_cast<const TTestEntry*>(ImageGrid->Object(0, row)) : nullptr;
    const TPictureTest* test = PictureTestOfRow(row);
    if (col == 0 || row == 0) {
        painter.fillRect(rect, palette.button());
        if (col == 0 && entry)
            PaintCapText(painter, rect, QString::fromStdString(ComparisonRowTitle(*entry, 0)));
        else if (col == 0 && test)
            PaintCapText(painter, rect,
                         "Image Quality Test " + QString::number(test->id) + ":\n" + QString::fromUtf8(test->name));
        else if (row == 0 && col == 1)
            PaintCapText(painter, rect, "Quarzel Reference Image");
        else if (row == 0 && col >= 2)
            if (const CProject* project = ProjectInColumn(*ImageGrid, col))
                PaintCapText(painter, rect, QString::fromStdString(project->GetName()));
    } else if (entry) {
        painter.fillRect(rect, CellColour(0, row));
        // Column 1 has no project, so the setting cells of the reference image stay blank.
        if (const CProject* project = ProjectInColumn(*ImageGrid, col))
            PaintComparisonCell(painter, rect, *entry, *project);
    } else if (test) {
        painter.fillRect(rect, palette.base());
        const CProject* project = ProjectInColumn(*ImageGrid, col);
        // A project column without a project must not reach ImagesOf with null, which would put
        // the reference picture there; it shows N/A instead.
        const TThumbPicture* picture = col == 1 || project ? FindPicture(ImagesOf(project), test->id) : nullptr;
        if (!picture || picture->picture.isNull()) {
            painter.setPen(Qt::black);
            const QFontMetrics metrics = painter.fontMetrics();
            painter.drawText(QPoint(rect.left() + rect.width() / 2 - 10, rect.top() + rect.height() / 2 - 6 + metrics.ascent()),
                             "N/A");
        } else {
            const QSize size = picture->picture.size();
            // Centres the picture: one 64 pixels wide in a cell of 100 starts at 18. A picture
            // larger than the cell would give a negative offset and is drawn from the top left
            // corner instead.
            const QPoint offset(std::max(0, (rect.width() - size.width()) / 2),
                                std::max(0, (rect.height() - size.height()) / 2));
            painter.drawImage(rect.topLeft() + offset, picture->picture);
        }
    }
    DrawFrame(painter, rect, false);
}

int TFDatabase::ChosenItemId() const
{
    const auto* entry = static_cast<const TTestEntry*>(CbTests->currentData().value<void*>());
    // Zero stands for no chosen result, and SortByChosenResult does nothing with it.
    return entry ? entry->record.id : 0;
}

bool TFDatabase::PercentageView() const
{
    return RbChartView->checkedId() == 1;
}

void TFDatabase::SetPercentageView(bool percentage)
{
    // setChecked does not fire idClicked, so the chart is redrawn here and not through the button
    // group.
    RbChartView->button(percentage ? 1 : 0)->setChecked(true);
    RefreshChart();
}

// Draws the chosen result for the projects shown. It leaves at once on another tab, as
// PageControl1Change calls it again when this tab opens, and during its own run, which resizing
// the header would start anew.
void TFDatabase::RefreshChart()
{
    if (!database || m_drawingChart || PageControl1->currentIndex() != TabGraph)
        return;
    m_drawingChart = true;
    const int id = ChosenItemId();
    float scale = 1;
    bool drawn = false;
    const auto valueOf = [id](CProject* project) {
        const TTestValue* value = FindTestValue(project->Values(), id);
        return value ? value->value : 0.0;
    };
    CProject* base = nullptr;
    if (PercentageView()) {
        // A base without a value above 0 for this item cannot be 100 %: the first shown project
        // that has one stands in for it in this drawing.
        if (percentageBase && valueOf(percentageBase) > 0)
            base = percentageBase;
        for (size_t i = 0; !base && i < database->Projects().size(); ++i) {
            CProject* candidate = database->Projects()[i];
            if (!candidate->hidden && valueOf(candidate) > 0)
                base = candidate;
        }
        if (base)
            scale = static_cast<float>(valueOf(base) / 100);
    }
    if (!PercentageView() || base) {
        // A changed number of projects brings new labels, so the label section starts again at 300
        // pixels; otherwise the present width is the room the labels are given.
        if (database->ProjectCount() != m_lastProjectCount) {
            m_lastProjectCount = database->ProjectCount();
            HeaderControl1->resizeSection(0, 300);
        }
        // The chart gets its size for the present number of projects before the bars are set up.
        ScrollBoxResize();
        chart->marginLeft = 2;  // the labels are fitted against the chart's own margin
        drawn = SetUpResultChart(*chart, database, nullptr, id, scale, false, HeaderControl1->sectionSize(0) - 4);
        // The section never hides its own title.
        const int titleWidth = HeaderControl1->fontMetrics().horizontalAdvance("Project Name") + 16;
        // A widest label of 150 pixels gives a section of 180, if the title needs no more, and
        // then a left margin of 180 - 150 - 14 = 16.
        if (WidestChartLabel > 0)
            HeaderControl1->resizeSection(0, std::max(WidestChartLabel + 30, titleWidth));
        // The chart's label column lines up with the header's first section.
        chart->marginLeft = std::max(2, HeaderControl1->sectionSize(0) - WidestChartLabel - 14);
    } else {
        // A percentage view in which no shown project has a value above 0 has nothing to measure
        // against, so the note takes the chart's place.
        chart->hide();
    }
    ScrollBox->setVisible(drawn);
    LNoneRun->setVisible(!drawn);
    m_drawingChart = false;
}

void TFDatabase::ScrollBoxResize()
{
    if (!database || database->closing)
        return;
    const QSize client = ScrollBox->viewport()->size();
    // The chart fills the view but needs 35 pixels for each shown project and 60 besides: 10
    // projects ask for 410, and a lower view then scrolls. Hidden projects have no bar and are not
    // counted.
    chart->resize(std::max(client.width(), 200), std::max(client.height(), 35 * database->ShownProjectCount() + 60));
    for (int s = 0; s < chart->SeriesCount(); ++s) {
        TChartSeries& series = chart->Series(s);
        // The check for points prevents a division by zero. With 10 points and a height of 410 the
        // arrow width is 350 / 50 = 7 and its height 7 * 2 / 3 = 4, in whole numbers.
        if (series.kind == TChartSeries::Kind::Arrow && !series.points.empty()) {
            series.arrowWidth = (chart->ClientHeight() - 60) / (static_cast<int>(series.points.size()) * 5);
            series.arrowHeight = series.arrowWidth * 2 / 3;
        }
    }
}

// Chooses the first test for which the base project has a value, so the chart does not open on an
// empty result. If it has none the first item is taken, and without a base project the choice
// stays as it was.
void TFDatabase::SelectFirstResult()
{
    CProject* base = database ? database->BaseProject() : nullptr;
    if (!base)
        return;
    int chosen = 0;
    for (int i = 0; i < CbTests->count(); ++i) {
        const auto* entry = static_cast<const TTestEntry*>(CbTests->itemData(i).value<void*>());
        const TTestValue* value = entry ? FindTestValue(base->Values(), entry->record.id) : nullptr;
        if (value && value->present) {
            chosen = i;
            break;
        }
    }
    CbTests->setCurrentIndex(chosen);
    RefreshChart();
}

void TFDatabase::StepResult(int step)
{
    const int count = CbTests->count();
    if (count == 0)
        return;
    // Adding count before the remainder keeps the sum from going negative: with 12 results, a step
    // back from 0 gives 11, and a step forward from 11 gives 0.
    CbTests->setCurrentIndex((CbTests->currentIndex() + step + count) % count);
    RefreshChart();
}

void TFDatabase::SortByChosenResult()
{
    if (const int id = ChosenItemId())
        database->SortByResult(id);
}

// Counts past the hidden projects, which have no bar. With four projects and the second one
// hidden, bar 1 is the project at index 2. A bar that does not exist gives 0, so callers need a
// database with at least one project.
int TFDatabase::ProjectOfBar(int bar) const
{
    int shown = 0;
    const auto& projects = database->Projects();
    for (size_t i = 0; i < projects.size(); ++i) {
        if (projects[i]->hidden)
            continue;
        if (shown++ == bar)
            return static_cast<int>(i);
    }
    return 0;
}

// A double click opens the project in either view. A single click has an effect in the percentage
// view alone, where the project becomes the 100 % the others are measured against.
void TFDatabase::ChartClickSeries(int point, bool doubleClick)
{
    if (!database || database->ProjectCount() == 0)
        return;
    CProject* project = database->GetProject(ProjectOfBar(point));
    if (doubleClick) {
        ShowProject(*project);
    } else if (PercentageView()) {
        percentageBase = project;
        RefreshChart();
    }
}

void TFDatabase::ChartMouseMove(const QPoint& position)
{
    int series = 0, point = 0;
    if (chart->HitTest(position, series, point)) {
        // The status text is set when the bar changes and not at each mouse move. m_hoverPoint is
        // -1 while no bar is under the mouse, so the text is cleared once on leaving.
        if (point != m_hoverPoint) {
            m_hoverPoint = point;
            SetStatusText(QString::fromStdString(database->GetProject(ProjectOfBar(point))->GetName()));
        }
    } else if (m_hoverPoint >= 0) {
        m_hoverPoint = -1;
        SetStatusText(QString());
    }
}

void TFDatabase::SetStatusText(const QString& text)
{
    if (auto* mainForm = dynamic_cast<TFMainForm*>(window()))
        mainForm->SetStatusText(3, text);
}

void TFDatabase::ChartPopup(const QPoint& position)
{
    QMenu menu(this);
    menu.addAction("Copy", this, [this] { SetClipboardImage(chart->ToImage()); });
    QMenu* sort = menu.addMenu("Sort Projects");
    sort->addAction("By Results", this, [this] { SortByChosenResult(); });
    menu.addSeparator();
    QAction* units = menu.addAction("Show results in relevant units", this, [this] { SetPercentageView(false); });
    QAction* percentage =
        menu.addAction("Show results in percentage of base result", this, [this] { SetPercentageView(true); });
    units->setCheckable(true);
    percentage->setCheckable(true);
    // Both ticks come from the one radio group on the Properties tab, so menu and tab show the
    // same choice.
    units->setChecked(!PercentageView());
    percentage->setChecked(PercentageView());
    menu.exec(chart->mapToGlobal(position));
}

void TFDatabase::resizeEvent(QResizeEvent* event)
{
    TFMDIChildForm::resizeEvent(event);
    DbGrid->updateScrollBars();
    ImageGrid->updateScrollBars();
}

// Sees the viewports' events before the widgets do. Returning true ends an event here, as for
// handled double clicks, drops and a started drag; the rest goes on to the base class and then to
// the widget, so normal selection and scrolling still work.
bool TFDatabase::eventFilter(QObject* watched, QEvent* event)
{
    // Filters are installed while the form is still being built.
    if (!ProjectList || !ImageGrid)
        return TFMDIChildForm::eventFilter(watched, event);
    if (watched == ScrollBox->viewport() && event->type() == QEvent::Resize) {
        ScrollBoxResize();
    } else if (watched == DbGrid->viewport()) {
        auto* mouse = dynamic_cast<QMouseEvent*>(event);
        // Stored in viewport coordinates, as MouseToCell needs them. The same member holds the
        // press position in the project list, where a drag is measured from it.
        if (mouse)
            m_lastMouse = mouse->position().toPoint();
        if (event->type() == QEvent::MouseButtonDblClick) {
            DbGridDblClick(m_lastMouse);
            return true;
        }
        if (event->type() == QEvent::MouseMove)
            DbGrid->viewport()->setToolTip(DbGridHint(m_lastMouse));
        // Set by a moved row or column; the scroll bars are renewed once the button is up and not
        // during the move.
        if (event->type() == QEvent::MouseButtonRelease && m_moved) {
            m_moved = false;
            DbGrid->updateScrollBars();
        }
    } else if (watched == ImageGrid->viewport()) {
        if (auto* mouse = dynamic_cast<QMouseEvent*>(event))
            m_lastImageMouse = mouse->position().toPoint();
        if (event->type() == QEvent::MouseButtonDblClick) {
            MIViewClick();
            return true;
        }
        if (event->type() == QEvent::MouseMove) {
            int col = 0, row = 0;
            // The reference column counts as well, but the setting rows and the name row have no
            // picture test and get no hint.
            const bool overPicture = ImageGrid->MouseToCell(m_lastImageMouse, col, row) && col >= 1
                                     && PictureTestOfRow(row);
            ImageGrid->viewport()->setToolTip(overPicture ? "Double click to View Image" : QString());
        }
    } else if ((watched == ProjectList->viewport() || watched == ProjectIcons->viewport())
               && (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove
                   || event->type() == QEvent::Drop)) {
        // This branch has to stand before the next one, which takes the remaining events of
        // ProjectList's viewport and would swallow its drops.
        return ProjectListDrop(event);
    } else if (watched == ProjectList->viewport()) {
        auto* mouse = dynamic_cast<QMouseEvent*>(event);
        if (event->type() == QEvent::MouseButtonPress)
            m_lastMouse = mouse->position().toPoint();
        // The drag starts once the pointer is the system's drag distance away from the press, so a
        // slightly shaky click still selects. Returning true keeps the list from extending the
        // selection with the same movement.
        if (event->type() == QEvent::MouseMove && (mouse->buttons() & Qt::LeftButton)
            && (mouse->position().toPoint() - m_lastMouse).manhattanLength() >= QApplication::startDragDistance()
            && !ProjectList->selectedItems().isEmpty()) {
            StartListDrag();
            return true;
        }
    }
    return TFMDIChildForm::eventFilter(watched, event);
}
