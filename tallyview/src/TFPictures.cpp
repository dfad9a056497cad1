/*
 * Shows one test picture per viewer window, either a project's own or the reference one, with
 * zoom, panning, a navigable thumbnail and pixel-wise combination with another image. A choice of
 * test or project runs through ShowPicture, which loads the file and hands it to ApplyZoom for
 * sizing; CenterOn then sets the scroll position and UpdateFrame the thumbnail's frame. Viewers
 * register in g_windows, and those showing the same picture id follow each other's zoom and
 * position, which travel as fractions of the picture so that differing sizes still match. When a
 * database closes, its viewers must be released before its projects go.
 */
#include "TFPictures.h"

#include "ProjectImages.h"

#include "tv_data/CDatabase.h"
#include "tv_data/CProject.h"
#include "tv_data/FileNames.h"
#include "tv_data/MainFormSite.h"

#include "vcl/Prompts.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

// The zoomed picture inside its scroll area: only the exposed part is drawn, nearest neighbour.
class PictureView : public QAbstractScrollArea {
public:
    explicit PictureView(QWidget* parent) : QAbstractScrollArea(parent)
    {
        // The picture is painted alone, without its surroundings, so this dark fill is what shows
        // around one smaller than the viewport.
        viewport()->setAutoFillBackground(true);
        viewport()->setBackgroundRole(QPalette::Dark);
    }

    std::function<void()> scrolled;  // by dragging
    std::function<void()> released;  // after a drag

    const QImage& image() const { return m_image; }
    // Writable access for drawing into the picture in place; the caller must update the viewport
    // itself afterwards.
    QImage& image() { return m_image; }
    // Leaves the display size as it was, so a picture of other dimensions would be stretched to
    // the old size until setDisplaySize follows.
    void setImage(QImage image)
    {
        m_image = std::move(image);
        viewport()->update();
    }
    QSize displaySize() const { return m_size; }
    void setDisplaySize(QSize size)
    {
        m_size = size;
        updateScrollBars();
        viewport()->update();
    }
    QPoint position() const { return {horizontalScrollBar()->value(), verticalScrollBar()->value()}; }
    void scrollTo(QPoint position)
    {
        horizontalScrollBar()->setValue(position.x());
        verticalScrollBar()->setValue(position.y());
    }
    QSize clientSize() const { return viewport()->size(); }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        if (m_image.isNull() || m_size.isEmpty())
            return;
        QPainter painter(viewport());
        const QPoint offset = position();
        // The rectangle -offset/m_size is the whole zoomed picture in viewport coordinates; the
        // intersection leaves the part that is both dirty and covered by the picture.
        const QRect exposed = event->rect() & QRect(-offset, m_size);
        if (exposed.isEmpty())
            return;
        // Source pixels per screen pixel. At 200 % a 100 pixel wide image has m_size 200 and sx
        // 0.5, so viewport x 10 with scroll offset 30 reads from source x 20.
        const double sx = static_cast<double>(m_image.width()) / m_size.width();
        const double sy = static_cast<double>(m_image.height()) / m_size.height();
        const QRectF target(exposed);
        const QRectF source((exposed.x() + offset.x()) * sx, (exposed.y() + offset.y()) * sy, exposed.width() * sx,
                            exposed.height() * sy);
        painter.drawImage(target, m_image, source);
    }
    void resizeEvent(QResizeEvent*) override { updateScrollBars(); }
    // The content is painted from the scroll bar values, so a scroll needs no moving of pixels,
    // just a repaint.
    void scrollContentsBy(int, int) override { viewport()->update(); }
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        m_last = event->position().toPoint();
        m_dragging = true;
        viewport()->setCursor(Qt::ClosedHandCursor);
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (!m_dragging || !(event->buttons() & Qt::LeftButton))
            return;
        const QPoint now = event->position().toPoint();
        // The picture follows the pointer: a move from x 100 to 90 raises the scroll position by
        // 10. The scroll bars clamp the result, so dragging past an edge has no effect.
        scrollTo(position() + (m_last - now));
        m_last = now;
        if (scrolled)
            scrolled();
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton || !m_dragging)
            return;
        m_dragging = false;
        viewport()->unsetCursor();
        if (released)
            released();
    }

private:
    // The range is the part that does not fit: a picture 800 wide in a viewport of 300 scrolls
    // from 0 to 500. One that fits gets the range 0 to 0, which forces its position to 0. Must run
    // whenever the display size or the viewport changes.
    void updateScrollBars()
    {
        const QSize client = viewport()->size();
        horizontalScrollBar()->setRange(0, std::max(0, m_size.width() - client.width()));
        horizontalScrollBar()->setPageStep(client.width());
        verticalScrollBar()->setRange(0, std::max(0, m_size.height() - client.height()));
        verticalScrollBar()->setPageStep(client.height());
    }

    QImage m_image;
    QSize m_size;
    QPoint m_last;
    bool m_dragging = false;
};

// The thumbnail, centred, with the frame of the part the window shows.
class ThumbnailView : public QWidget {
public:
    explicit ThumbnailView(QWidget* parent) : QWidget(parent)
    {
        setFixedSize(88, 68);
        setToolTip("Click To Set Position");
    }

    std::function<void(QPoint)> pressed;

    void setThumbnail(QImage thumbnail)
    {
        m_thumbnail = std::move(thumbnail);
        update();
    }
    // The thumbnail's place in widget coordinates, the basis for both the frame and the clicks. An
    // 80 x 60 thumbnail in the 88 x 68 widget sits at (4, 4); without a thumbnail the rectangle is
    // empty, which callers test for.
    QRect thumbnailRect() const
    {
        if (m_thumbnail.isNull())
            return {};
        return {(width() - m_thumbnail.width()) / 2, (height() - m_thumbnail.height()) / 2, m_thumbnail.width(),
                m_thumbnail.height()};
    }
    void setFrame(QRect frame, bool visible)
    {
        m_frame = frame;
        m_frameVisible = visible;
        update();
    }
    bool frameVisible() const { return m_frameVisible; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        if (!m_thumbnail.isNull())
            painter.drawImage(thumbnailRect().topLeft(), m_thumbnail);
        if (m_frameVisible) {
            painter.setPen(QPen(Qt::yellow, 1));
            painter.setBrush(Qt::NoBrush);
            // With a one pixel pen drawRect covers one pixel more than the given width and height,
            // hence the adjustment to keep the line inside the frame.
            painter.drawRect(m_frame.adjusted(0, 0, -1, -1));
        }
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && pressed)
            pressed(event->position().toPoint());
    }
    // Holding the button down and moving acts like a run of clicks, so the point may lie outside
    // the thumbnail or even the widget.
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if ((event->buttons() & Qt::LeftButton) && pressed)
            pressed(event->position().toPoint());
    }

private:
    QImage m_thumbnail;
    QRect m_frame;
    bool m_frameVisible = false;
};

namespace {
// The open viewers in order of creation, not owned. The constructor adds a viewer; its destructor
// or Release removes it.
std::vector<TFPictures*> g_windows;

QString caption(const char* text)
{
    return QString::fromUtf8(text);
}

// Changes a selection without the change handler running. The zoom box reports programmatic
// changes too, so ApplyZoom would otherwise call itself through it. The earlier blocking state is
// put back rather than cleared, which lets calls nest.
template <class Widget>
void selectQuietly(Widget* widget, int index)
{
    const bool blocked = widget->blockSignals(true);
    widget->setCurrentIndex(index);
    widget->blockSignals(blocked);
}

// Each row carries its project pointer as an integer. The reference row holds 0 and so yields
// null, as does an index without an item.
CProject* comboProject(const QComboBox* combo, int index)
{
    return reinterpret_cast<CProject*>(combo->itemData(index).value<quintptr>());
}

// The primary screen without task bars and the like, whichever screen the viewers are on; the
// fixed size stands in when there is no screen.
QRect availableArea()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}
}

// The index into this table is also the row of the zoom box and of the Zoom menu. The factors must
// stay in ascending order, because ApplyZoom walks down the table until the picture is small
// enough.
const std::vector<TFPictures::ZoomStep>& TFPictures::ZoomSteps()
{
    static const std::vector<ZoomStep> steps = {{"25 %", 0.25}, {"50 %", 0.5},  {"75 %", 0.75}, {"100 %", 1.0},
                                                {"200 %", 2.0}, {"300 %", 3.0}, {"400 %", 4.0},  {"700 %", 7.0}};
    return steps;
}

TFPictures::TFPictures(QWidget* owner, int pictureId, CProject* project, CDatabase* database)
    : QMainWindow(owner, Qt::Window | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                             Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
{
    // Closing destroys the viewer, so a pointer to it must not be kept beyond that without
    // checking the list.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("Image Viewer");
    g_windows.push_back(this);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    Panel = new QWidget(central);
    auto* panelLayout = new QHBoxLayout(Panel);
    panelLayout->setContentsMargins(4, 2, 4, 2);
    auto* settings = new QGroupBox("Settings", Panel);
    auto* form = new QFormLayout(settings);
    form->setContentsMargins(6, 2, 6, 2);
    form->setVerticalSpacing(2);
    CbTest = new QComboBox(settings);
    CbProject = new QComboBox(settings);
    CbSize = new QComboBox(settings);
    form->addRow("Test:", CbTest);
    form->addRow("Project:", CbProject);
    form->addRow("Zoom:", CbSize);
    Thumbnail = new QGroupBox("Thumbnail", Panel);
    auto* thumbLayout = new QVBoxLayout(Thumbnail);
    thumbLayout->setContentsMargins(4, 2, 4, 2);
    RefImage = new ThumbnailView(Thumbnail);
    thumbLayout->addWidget(RefImage, 0, Qt::AlignCenter);
    panelLayout->addWidget(settings);
    panelLayout->addWidget(Thumbnail);
    panelLayout->addStretch();
    Scroll1 = new PictureView(central);
    layout->addWidget(Panel);
    layout->addWidget(Scroll1, 1);
    setCentralWidget(central);

    // During a drag just this viewer's frame moves along; the other viewers are brought into line
    // once, when the button is released.
    Scroll1->scrolled = [this] { UpdateFrame(); };
    Scroll1->released = [this] {
        SyncOthers();
        UpdateFrame();
    };
    RefImage->pressed = [this](QPoint position) { ThumbnailPressed(position); };

    CreateMenus();
    const auto& tests = PictureTests();
    for (const TPictureTest& test : tests)
        CbTest->addItem(caption(test.name));
    CbTest->setMaxVisibleItems(static_cast<int>(tests.size()));
    for (const ZoomStep& step : ZoomSteps())
        CbSize->addItem(caption(step.caption));
    selectQuietly(CbSize, kFirstZoom);
    m_pictureId = pictureId;
    m_project = project;
    m_database = database;
    selectQuietly(CbTest, PictureTestRow(pictureId));
    FillProjectCombo();
    // The viewer is already registered but still hidden here: its own position stays at the top
    // left, while viewers already showing the same picture take over its starting zoom and are
    // centred.
    ShowPicture();

    // The test and project boxes are connected to activated, which fires for user choices alone.
    // The zoom box uses currentIndexChanged because the Zoom menu works by setting its index.
    connect(CbTest, &QComboBox::activated, this, [this](int row) { SelectTest(row, true); });
    connect(CbProject, &QComboBox::activated, this, [this](int index) { SelectProjectItem(index); });
    connect(CbSize, &QComboBox::currentIndexChanged, this, [this](int index) { ApplyZoom(index); });
}

TFPictures::~TFPictures()
{
    // The children outlive this part of the window: their signals must not reach it.
    for (QComboBox* combo : {CbTest, CbProject, CbSize})
        combo->blockSignals(true);
    // After Release the viewer is no longer listed; the removal then finds nothing and does no
    // harm.
    g_windows.erase(std::remove(g_windows.begin(), g_windows.end(), this), g_windows.end());
}

void TFPictures::CreateMenus()
{
    // Handlers may take the checked state or no argument, since Qt drops signal arguments a slot
    // does not accept.
    auto add = [this](QMenu* menu, const QString& text, auto handler, const QKeySequence& key = {}) {
        QAction* action = menu->addAction(text);
        if (!key.isEmpty())
            action->setShortcut(key);
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    QMenu* file = menuBar()->addMenu("&File");
    QAction* saveAs = add(file, "Save &As..", [this] { SaveAs(); });
    QAction* open = add(file, "&Open in default viewer", [this] {
        OpenPictureFile(this, FindPicture(ImagesOf(m_project), m_pictureId));
    });
    add(file, "&Close", [this] { close(); });
    add(file, "Close All", [this] { CloseAll(); });
    // The items depend on what is displayed, so their state is worked out each time the menu
    // opens.
    connect(file, &QMenu::aboutToShow, this, [this, open, saveAs] {
        open->setEnabled(!Displayed().isNull());
        saveAs->setEnabled(!Displayed().isNull());
    });

    QMenu* edit = menuBar()->addMenu("&Edit");
    add(edit, "&Copy", [this] { CopyPicture(); }, QKeySequence("Ctrl+C"));
    QMenu* pasteSpecial = edit->addMenu("Paste Special ..");
    add(pasteSpecial, "Xor", [this] { Combine(QGuiApplication::clipboard()->image(), true); });
    add(pasteSpecial, "And", [this] { Combine(QGuiApplication::clipboard()->image(), false); });
    connect(edit, &QMenu::aboutToShow, this, [pasteSpecial] {
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        pasteSpecial->setEnabled(data && data->hasImage());
    });

    QMenu* view = menuBar()->addMenu("&View");
    // Hides the whole panel, with the settings boxes as well as the thumbnail.
    m_thumbnailAction = add(view, "Thumbnail", [this](bool checked) { Panel->setVisible(checked); });
    m_thumbnailAction->setCheckable(true);
    m_thumbnailAction->setChecked(true);
    m_swapAction = add(view, "Swap", [this] { Swap(); }, QKeySequence(Qt::Key_Space));
    connect(view, &QMenu::aboutToShow, this,
            [this] { m_swapAction->setEnabled(m_swapped || CbProject->currentIndex() > 0); });

    QMenu* compare = menuBar()->addMenu("&Compare");
    add(compare, "&Restore Image", [this] { RestoreImage(); }, QKeySequence(Qt::Key_F5));
    QAction* xorReference = add(compare, "&Xor to reference", [this] { CombineWithReference(true); },
                                QKeySequence(Qt::Key_F6));
    QAction* orReference = add(compare, "&And to reference", [this] { CombineWithReference(false); },
                               QKeySequence(Qt::Key_F7));
    connect(compare, &QMenu::aboutToShow, this, [this, xorReference, orReference] {
        xorReference->setEnabled(m_project != nullptr);
        orReference->setEnabled(m_project != nullptr);
    });

    m_projectMenu = menuBar()->addMenu("&Project");
    // Rebuilt on each opening, since projects can be added, renamed or hidden while the viewer is
    // open.
    connect(m_projectMenu, &QMenu::aboutToShow, this, [this] {
        m_projectMenu->clear();
        if (!m_database)
            return;
        for (CProject* project : m_database->Projects()) {
            if (project->hidden)
                continue;
            QAction* item = m_projectMenu->addAction(QString::fromStdString(project->GetName()));
            item->setCheckable(true);
            item->setChecked(project == m_project);
            // Menu positions and box rows need not agree, so the row is looked up by pointer, from
            // 1 to pass over the reference row. The captured pointer is merely compared, and a
            // project that has left the box selects nothing.
            connect(item, &QAction::triggered, this, [this, project] {
                for (int i = 1; i < CbProject->count(); ++i) {
                    if (comboProject(CbProject, i) == project)
                        SelectProjectItem(i);
                }
            });
        }
    });

    m_testMenu = menuBar()->addMenu("&Test");
    const auto& tests = PictureTests();
    for (size_t row = 0; row < tests.size(); ++row) {
        // The menu is filled in the order of PictureTests, as the test box is, so one row number
        // serves both.
        QAction* item = add(m_testMenu, caption(tests[row].name), [this, row] { SelectTest(static_cast<int>(row), true); });
        item->setCheckable(true);
    }
    connect(m_testMenu, &QMenu::aboutToShow, this, [this] {
        const QList<QAction*> items = m_testMenu->actions();
        for (int row = 0; row < items.size(); ++row)
            items[row]->setChecked(row == CbTest->currentIndex());
    });

    m_zoomMenu = menuBar()->addMenu("&Zoom");
    // The step items are kept apart because the menu also holds a separator and the two relative
    // commands, which must not be counted as zoom rows.
    QList<QAction*> steps;
    for (size_t index = 0; index < ZoomSteps().size(); ++index) {
        QAction* item = add(m_zoomMenu, caption(ZoomSteps()[index].caption),
                            [this, index] { CbSize->setCurrentIndex(static_cast<int>(index)); });
        item->setCheckable(true);
        steps << item;
    }
    m_zoomMenu->addSeparator();
    QAction* zoomIn = add(m_zoomMenu, "Zoom In", [this] {
        if (CbSize->currentIndex() < CbSize->count() - 1)
            CbSize->setCurrentIndex(CbSize->currentIndex() + 1);
    });
    // The plain equals key is the plus key without Shift on a US keyboard; the keypad key needs
    // its own entry.
    zoomIn->setShortcuts({QKeySequence(Qt::Key_Equal), QKeySequence(Qt::KeypadModifier | Qt::Key_Plus)});
    QAction* zoomOut = add(m_zoomMenu, "Zoom Out", [this] {
        if (CbSize->currentIndex() > 0)
            CbSize->setCurrentIndex(CbSize->currentIndex() - 1);
    });
    zoomOut->setShortcuts({QKeySequence(Qt::Key_Minus), QKeySequence(Qt::KeypadModifier | Qt::Key_Minus)});
    connect(m_zoomMenu, &QMenu::aboutToShow, this, [this, steps] {
        for (int index = 0; index < steps.size(); ++index)
            steps[index]->setChecked(index == CbSize->currentIndex());
    });

    m_windowMenu = menuBar()->addMenu("&Window");
    connect(m_windowMenu, &QMenu::aboutToShow, this, [this] {
        m_windowMenu->clear();
        for (TFPictures* viewer : g_windows) {
            QAction* item = m_windowMenu->addAction(viewer->windowTitle());
            item->setCheckable(true);
            item->setChecked(viewer == this);
            // The viewer itself is the connection's context, so the connection ends with it and
            // the handler cannot run on a deleted window.
            connect(item, &QAction::triggered, viewer, [viewer] {
                viewer->raise();
                viewer->activateWindow();
            });
        }
        m_windowMenu->addSeparator();
        m_windowMenu->addAction("&Cascade", this, [] { CascadePictureWindows(availableArea()); });
        m_windowMenu->addAction("&Tile", this, [] { TilePictureWindows(availableArea()); });
    });

    Scroll1->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* popupOpen = new QAction("Open", Scroll1);
    connect(popupOpen, &QAction::triggered, this,
            [this] { OpenPictureFile(this, FindPicture(ImagesOf(m_project), m_pictureId)); });
    auto* popupCopy = new QAction("Copy", Scroll1);
    connect(popupCopy, &QAction::triggered, this, [this] { CopyPicture(); });
    Scroll1->addActions({popupOpen, popupCopy});
}

int TFPictures::ZoomIndex() const
{
    return CbSize->currentIndex();
}

const QImage& TFPictures::Displayed() const
{
    return Scroll1->image();
}

QSize TFPictures::DisplayedSize() const
{
    return Scroll1->displaySize();
}

QPoint TFPictures::ScrollPosition() const
{
    return Scroll1->position();
}

bool TFPictures::FrameVisible() const
{
    return RefImage->frameVisible();
}

// Rebuilds the list from the projects that are not hidden and finds the shown one again by
// pointer, without reading through it. If it is gone, the viewer falls back to the reference
// picture.
void TFPictures::FillProjectCombo()
{
    CProject* before = m_project;
    CbProject->clear();
    CbProject->addItem("Reference Images", QVariant::fromValue<quintptr>(0));
    // -1 marks a shown project that has not been found yet; the reference picture is row 0 from
    // the start.
    int selected = m_project ? -1 : 0;
    if (m_database) {
        // The ids run over the count of projects, and one without a project is skipped.
        for (int id = 0; id < m_database->ProjectCount(); ++id) {
            CProject* project = m_database->FindProjectById(id);
            if (!project || project->hidden)
                continue;
            CbProject->addItem(QString::fromStdString(project->GetName()),
                               QVariant::fromValue(reinterpret_cast<quintptr>(project)));
            if (project == m_project)
                selected = CbProject->count() - 1;
        }
    }
    if (selected < 0) {
        m_project = nullptr;
        selected = 0;
    }
    selectQuietly(CbProject, selected);
    // Reloading just on a change matters, because this runs on each activation and a reload would
    // discard a combined image.
    if (m_project != before)
        ShowPicture();
}

// Loads the picture from its file again, which also undoes any combination drawn into the
// displayed copy.
void TFPictures::ShowPicture()
{
    const TThumbPicture* entry = FindPicture(ImagesOf(m_project), m_pictureId);
    QImage picture = entry ? LoadPicture(PicturePath(*entry)) : QImage();
    // With no entry or an unreadable file the viewer is emptied. The zero size also makes
    // VisibleCentre return the middle for the next picture.
    if (picture.isNull()) {
        RefImage->setThumbnail({});
        Scroll1->setImage({});
        Scroll1->setDisplaySize({0, 0});
        m_fullWidth = m_fullHeight = 0;
        RefImage->setFrame({}, false);
        UpdateCaption();
        return;
    }
    // Thumbnail and full size must be set before ApplyZoom: it computes the display size from the
    // one, and the frame is measured against the other.
    RefImage->setThumbnail(entry->picture);
    m_fullWidth = picture.width();
    m_fullHeight = picture.height();
    Scroll1->setImage(std::move(picture));
    ApplyZoom(ZoomIndex());
    UpdateCaption();
}

// Builds "project:test[resolution,colour depth]", or "Reference Image:test" without a project. The
// Window menu lists viewers by this title.
void TFPictures::UpdateCaption()
{
    std::string text = m_project ? m_project->GetName() : "Reference Image";
    text += ":";
    text += PictureTests()[static_cast<size_t>(PictureTestRow(m_pictureId))].name;
    if (m_project)
        text += "[" + m_project->ResolutionText() + "," + m_project->ColorDepthText(true) + "]";
    setWindowTitle(QString::fromStdString(text));
}

// The middle of the visible part as fractions of the picture. At position 200 with 300 visible out
// of 800, the result is 350 / 800 = 0.4375. An axis that fits completely gives 0.5.
std::pair<double, double> TFPictures::VisibleCentre() const
{
    const QSize size = DisplayedSize();
    const QSize client = Scroll1->clientSize();
    const QPoint position = ScrollPosition();
    double fx = 0.5;
    double fy = 0.5;
    if (size.width() > client.width())
        fx = (position.x() + client.width() / 2.0) / size.width();
    if (size.height() > client.height())
        fy = (position.y() + client.height() / 2.0) / size.height();
    return {fx, fy};
}

void TFPictures::ApplyZoom(int index)
{
    const auto& steps = ZoomSteps();
    if (index < 0 || index >= static_cast<int>(steps.size()))
        return;
    // Must be read before the scroll to the origin and the new size below, which destroy the old
    // position.
    const auto [fx, fy] = VisibleCentre();
    bool limited = false;
    // Keeps the zoomed width at 4095 pixels or less, down to the first step at the least. A
    // picture 1200 wide asked for 400 % would need 4800, so it gets 300 % and 3600. The height is
    // not limited.
    while (m_fullWidth * steps[static_cast<size_t>(index)].factor > 4095 && index > 0) {
        --index;
        limited = true;
    }
    const double factor = steps[static_cast<size_t>(index)].factor;
    selectQuietly(CbSize, index);
    Scroll1->scrollTo({0, 0});
    Scroll1->setDisplaySize({static_cast<int>(std::lround(m_fullWidth * factor)),
                             static_cast<int>(std::lround(m_fullHeight * factor))});
    // Called from CenterOn, which does the positioning itself. Going on would make the viewers
    // pass the zoom back and forth and repeat the message.
    if (m_zoomSync)
        return;
    CenterOn(fx, fy, index);
    for (TFPictures* other : g_windows) {
        if (other != this && other->m_pictureId == m_pictureId)
            other->CenterOn(fx, fy, index);
    }
    if (limited)
        ShowMessageFmt("Maximum zoom for this picture size is %s", steps[static_cast<size_t>(index)].caption);
}

// Brings a viewer to the given zoom and puts the given point in the middle. It does not inform
// other viewers, so it can be called on them without an echo.
void TFPictures::CenterOn(double fx, double fy, int index)
{
    if (index != ZoomIndex()) {
        m_zoomSync = true;
        ApplyZoom(index);
        m_zoomSync = false;
    }
    const QSize size = DisplayedSize();
    const QSize client = Scroll1->clientSize();
    // Half the viewport is taken off the wanted point and the result kept in range. With 800 shown
    // through 300, fraction 0.5 gives 400 - 150 = 250; 0.1 gives -70 and becomes 0; 0.95 gives 610
    // and becomes 500.
    const auto axis = [](int extent, int clientExtent, double fraction) {
        if (clientExtent >= extent)
            return 0;
        int position = std::max(0, static_cast<int>(std::floor(extent * fraction)) - clientExtent / 2);
        return std::min(position, extent - clientExtent);
    };
    QPoint position;
    // Before the first show the viewport has no final size, so a hidden viewer stays at the
    // origin.
    if (isVisible())
        position = {axis(size.width(), client.width(), fx), axis(size.height(), client.height(), fy)};
    Scroll1->scrollTo(position);
    if (isVisible())
        UpdateFrame();
}

void TFPictures::PanTo(const QPoint& topLeft)
{
    Scroll1->scrollTo(topLeft);
    UpdateFrame();
    SyncOthers();
}

void TFPictures::UpdateFrame()
{
    const QSize size = DisplayedSize();
    const QSize client = Scroll1->clientSize();
    const QRect thumbnail = RefImage->thumbnailRect();
    // No frame is drawn when the whole picture is visible, as it would just outline the thumbnail.
    if (thumbnail.isEmpty() || size.isEmpty() || (size.width() <= client.width() && size.height() <= client.height())) {
        RefImage->setFrame({}, false);
        return;
    }
    const QPoint position = ScrollPosition();
    // Scales the visible part down to the thumbnail, multiplying before the integer division to
    // keep precision. With an 80 wide thumbnail, 800 shown and 300 visible at 200, the frame
    // starts 20 in and is 30 wide.
    const int left = thumbnail.x() + thumbnail.width() * position.x() / size.width();
    const int top = thumbnail.y() + thumbnail.height() * position.y() / size.height();
    const int width = thumbnail.width() * std::min(client.width(), size.width()) / size.width();
    const int height = thumbnail.height() * std::min(client.height(), size.height()) / size.height();
    RefImage->setFrame({left, top, width, height}, left >= thumbnail.x() && top >= thumbnail.y());
}

void TFPictures::SyncOthers()
{
    const auto [fx, fy] = VisibleCentre();
    for (TFPictures* other : g_windows) {
        if (other != this && other->m_pictureId == m_pictureId)
            other->CenterOn(fx, fy, ZoomIndex());
    }
}

void TFPictures::ThumbnailPressed(QPoint position)
{
    const QRect thumbnail = RefImage->thumbnailRect();
    if (thumbnail.isEmpty())
        return;
    // A drag can leave the thumbnail and give fractions below 0 or above 1; CenterOn clamps the
    // resulting position.
    const double fx = static_cast<double>(position.x() - thumbnail.x()) / thumbnail.width();
    const double fy = static_cast<double>(position.y() - thumbnail.y()) / thumbnail.height();
    CenterOn(fx, fy, ZoomIndex());
    SyncOthers();
    Scroll1->viewport()->update();
}

void TFPictures::SelectTestRow(int row)
{
    SelectTest(row, true);
}

// Changes the test here and, with passOn, in the viewers that showed the same one before. They are
// called without passOn, which ends the chain after one step.
void TFPictures::SelectTest(int row, bool passOn)
{
    const auto& tests = PictureTests();
    if (row < 0 || row >= static_cast<int>(tests.size()))
        return;
    // Needed after the member has changed, to recognise the viewers that were on the same test.
    const int previous = m_pictureId;
    m_pictureId = tests[static_cast<size_t>(row)].id;
    selectQuietly(CbTest, row);
    ShowPicture();
    if (!passOn)
        return;
    // A copy: a viewer may close while the others follow.
    const std::vector<TFPictures*> windows = g_windows;
    for (TFPictures* other : windows) {
        if (other != this && other->m_pictureId == previous)
            other->SelectTest(row, false);
    }
}

void TFPictures::SelectProjectItem(int comboIndex)
{
    if (comboIndex < 0 || comboIndex >= CbProject->count())
        return;
    selectQuietly(CbProject, comboIndex);
    m_project = comboProject(CbProject, comboIndex);
    // Going through SelectTest with the unchanged row makes the other viewers on this test reload
    // as well, each with its own project.
    SelectTest(CbTest->currentIndex(), true);
}

// Toggles between the project's picture and the reference for the same test, remembering the
// project's row. The other viewers keep their pictures, as nothing is passed on except zoom and
// position.
void TFPictures::Swap()
{
    if (m_swapped) {
        // A remembered row beyond the end of a shortened list is ignored and the current row
        // stays.
        if (m_swapIndex < CbProject->count())
            selectQuietly(CbProject, m_swapIndex);
        m_swapped = false;
    } else {
        if (CbProject->currentIndex() <= 0)
            return;
        m_swapIndex = CbProject->currentIndex();
        selectQuietly(CbProject, 0);
        m_swapped = true;
    }
    m_project = comboProject(CbProject, CbProject->currentIndex());
    ShowPicture();
}

void TFPictures::RestoreImage()
{
    ShowPicture();
}

// Draws into the displayed copy, never into the file. With exclusive, equal pixels turn black and
// just the differences remain visible; a second pass with the same image brings the picture back.
void TFPictures::Combine(const QImage& other, bool exclusive)
{
    QImage& displayed = Scroll1->image();
    if (displayed.isNull() || other.isNull())
        return;
    QImage source = other.convertToFormat(QImage::Format_RGB32);
    if (source.size() != displayed.size()) {
        ShowMessage("Warning!Images are of different size.");
        // Fast scaling picks existing pixels, so no blended colours enter the comparison.
        source = source.scaled(displayed.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    }
    {
        // The inner block ends the painter before the repaint is requested.
        QPainter painter(&displayed);
        painter.setCompositionMode(exclusive ? QPainter::RasterOp_SourceXorDestination
                                             : QPainter::RasterOp_SourceOrDestination);
        painter.drawImage(0, 0, source);
    }
    Scroll1->viewport()->update();
}

void TFPictures::CombineWithReference(bool exclusive)
{
    // The shortcut keys get here without the Compare menu having been opened, so the condition is
    // tested again.
    if (!m_project)
        return;
    const TThumbPicture* reference = FindPicture(ReferenceImages(), m_pictureId);
    if (!reference)
        return;
    Combine(LoadPicture(PicturePath(*reference)), exclusive);
}

void TFPictures::SaveAs()
{
    if (Displayed().isNull())
        return;
    FileDialogRequest request;
    request.filter = "Bitmaps (*.bmp)|*.bmp";
    const FileDialogAnswer answer = Prompts().saveFile(this, request);
    if (!answer.accepted || answer.files.isEmpty())
        return;
    std::string path = answer.files.front().toStdString();
    // A name typed as "shot" becomes "shot.bmp", while one that has an extension is left alone.
    if (ExtractFileExt(path).empty())
        path += ".bmp";
    std::string reason;
    if (!SavePicture(Displayed(), path, reason))
        ShowMessageFmt("Cannot create file %s. %s", path.c_str(), reason.c_str());
}

// Copies the picture at full size with any combination applied, not the zoomed view.
void TFPictures::CopyPicture()
{
    if (!Displayed().isNull())
        QGuiApplication::clipboard()->setImage(Displayed());
}

void TFPictures::CloseAll()
{
    // Works on a copy, so the loop does not depend on when a closing viewer leaves the list; this
    // one goes last.
    const std::vector<TFPictures*> windows = g_windows;
    for (TFPictures* other : windows) {
        if (other != this)
            other->close();
    }
    close();
}

void TFPictures::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // Projects hidden in the meantime leave the list (and a hidden shown one falls back).
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FillProjectCombo();
}

void TFPictures::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Spontaneous events come from the window system, for instance on restoring a minimised
    // window, where size and position must stay as the user left them.
    if (event->spontaneous())
        return;
    Scroll1->scrollTo({0, 0});
    const QSize image = DisplayedSize();
    int height = Panel->sizeHint().height() + image.height();
    // Fits the window to panel and picture, within 105 to 429 pixels of height and at most 361 of
    // width, before the menu bar is counted. A 1024 x 768 picture at 100 % therefore opens at 361
    // x 429 and is scrolled.
    height = height > 100 ? height + 4 : 105;
    const int width = std::max(image.width() + 4, Thumbnail->geometry().right() + 8);
    const QSize client(std::min(width, 361), std::min(height, 429));
    // The menu bar cannot wrap to a second line here: the window is at least as wide as its items.
    resize(std::max(client.width(), menuBar()->sizeHint().width()), client.height() + menuBar()->sizeHint().height());
    UpdateFrame();
}

const std::vector<TFPictures*>& PictureWindows()
{
    return g_windows;
}

// The viewer belongs to itself and its owner window: the returned pointer is valid until the
// viewer closes.
TFPictures* OpenPicturesWindow(QWidget* owner, CProject* project, CDatabase* database, int pictureId)
{
    auto* viewer = new TFPictures(owner, pictureId, project, database);
    viewer->show();
    return viewer;
}

void PicturesDatabaseChanged(CDatabase& database)
{
    // Runs backwards because Release takes the current entry out of the list, which shifts just
    // the entries already visited.
    for (size_t i = g_windows.size(); i-- > 0;) {
        TFPictures* viewer = g_windows[i];
        if (viewer->Database() != &database)
            continue;
        if (database.closing) {
            // Gone from the list at once and forgetting the database: its projects go before
            // the window does.
            viewer->Release();
        } else {
            viewer->FillProjectCombo();
        }
    }
}

// The window is hidden now but deleted later from the event loop, so callers further up the stack
// can still finish with it.
void TFPictures::Release()
{
    g_windows.erase(std::remove(g_windows.begin(), g_windows.end(), this), g_windows.end());
    m_project = nullptr;
    m_database = nullptr;
    hide();
    deleteLater();
}

std::pair<int, int> TileGrid(int count)
{
    // An odd number of viewers is stacked in a single column, one row each.
    if (count % 2 == 1)
        return {1, count};
    int columns = 1;
    int rows = 1;
    for (int m = count; m > 1; m /= 4) {
        columns *= 2;
        if (m > 3)
            ++rows;
    }
    return {columns, rows};
}

// Places each viewer 20 pixels right of and below the one before, starting at (20, 20), and raises
// it so that the last one ends on top.
void CascadePictureWindows(const QRect& area)
{
    int step = 20;
    int top = 20;
    int wraps = 0;
    for (TFPictures* viewer : g_windows) {
        if (viewer->isMaximized())
            viewer->showNormal();
        const QSize size = viewer->frameGeometry().size();
        // A new run starts when the viewer would pass the right or bottom edge, but just if it is
        // smaller than the area by more than 40 pixels; a larger one would not fit anywhere else
        // either.
        const bool wrap = (size.width() + step > area.width() && size.width() < area.width() - 40) ||
                          (top + size.height() > area.height() && size.height() < area.height() - 40);
        int left = step;
        int y = top;
        if (wrap) {
            // Runs start at the top again, the first at 140 and the second at 260, so that they do
            // not cover each other's title bars.
            left = 140 + 120 * wraps++;
            y = 20;
            top = 40;
        } else {
            top += 20;
        }
        viewer->move(area.x() + left, area.y() + y);
        viewer->raise();
        step = left + 20;
    }
}

void TilePictureWindows(const QRect& area)
{
    const int count = static_cast<int>(g_windows.size());
    if (count == 0)
        return;
    const auto [columns, rows] = TileGrid(count);
    const int width = area.width() / columns;
    const int height = area.height() / rows;
    for (int i = 0; i < count; ++i) {
        TFPictures* viewer = g_windows[static_cast<size_t>(i)];
        // A maximised window has to be restored first so that the tile's geometry applies to its
        // normal state.
        if (viewer->isMaximized())
            viewer->showNormal();
        // Fills the grid row by row: with two columns, index 3 lands in column 1 of row 1.
        viewer->setGeometry(area.x() + (i % columns) * width, area.y() + (i / columns) * height, width, height);
    }
}
